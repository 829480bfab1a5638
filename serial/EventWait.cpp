/*
 * Runs a nested Qt event loop until a steady-clock deadline or a Quit. Run publishes its
 * stack-held loop through m_loop, so that Quit, called by a handler running inside it, can end it.
 */
#include "serial/EventWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

// The code our own ends give the loop; any other end (the program quitting)
// is not ours.
constexpr int OwnEnd = 1;

}  // namespace

struct EventWait::Loop {
    QEventLoop loop;
};

bool EventWait::Usable(const QObject *context)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QThread *thread = context ? context->thread() : app->thread();
    return thread == QThread::currentThread();
}

bool EventWait::Run(Clock::time_point deadline)
{
    Loop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop.loop, [&loop] { loop.loop.exit(OwnEnd); });
    m_loop = &loop;
    m_quit = false;
    bool ran = true;
    while (!m_quit) {
        // Rounded up: 0.4 ms left starts a 1 ms timer, where truncation would give 0 and end the
        // wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        timer.start(left);
        // After OwnEnd the loop conditions decide: m_quit means Quit, time left means the timer
        // fired early.
        if (loop.loop.exec() != OwnEnd) {
            ran = false;
            break;
        }
    }
    timer.stop();
    m_loop = nullptr;
    return ran;
}

void EventWait::Quit()
{
    m_quit = true;
    if (m_loop)
        m_loop->loop.exit(OwnEnd);
}
