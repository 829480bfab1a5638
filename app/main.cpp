#include "app/CaretRest.h"
#include "app/CommandLine.h"
#include "app/SignalClose.h"
#include "app/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (const auto status = AnswerInfoArguments(argc, argv))
        return *status;
    // Qt's own event loop rather than GLib's: the console wakes a hundred times a
    // second while the board streams, and each GLib wake-up costs about as much
    // again as the work it wakes for. Someone who sets the variable keeps theirs.
    const bool ownLoop = !qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (ownLoop)
        qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    if (ownLoop)
        qunsetenv("QT_NO_GLIB");
    if (const auto status = RefuseLeftoverArguments(argc, argv))
        return *status;
    QApplication::setApplicationName(QStringLiteral("Vantrelo"));
    QApplication::setApplicationVersion(QStringLiteral(VANTRELO_VERSION));
    // The program ends with its last window, so an open About box keeps it running
    // after the main window has closed.
    QApplication::setQuitOnLastWindowClosed(true);
    CloseWindowsOnSignals();
    RestCaretWhenIdle();
    StartConsole();
    return app.exec();
}
