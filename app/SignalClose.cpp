#include "app/SignalClose.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int WakePipe[2] = {-1, -1};
bool SignalClosing = false;

// Runs in the signal's context: only writes one byte for the event loop to see.
void OnSignal(int number)
{
    const char byte = char(number);
    const int saved = errno;
    (void)!::write(WakePipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool ClosingOnSignal()
{
    return SignalClosing;
}

void CloseWindowsOnSignals()
{
    if (WakePipe[0] >= 0 || ::pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(WakePipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char bytes[16];
        while (::read(WakePipe[0], bytes, sizeof bytes) > 0) { }
        // The same closing as the close box: each window's own closing runs, with
        // nobody there to answer a message box.
        SignalClosing = true;
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
}
