#include "app/CaretRest.h"
#include "app/SignalClose.h"
#include "app/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrelo"));
    QApplication::setApplicationVersion(QStringLiteral("1.1"));
    // The program ends with its last window, so an open About box keeps it running
    // after the main window has closed.
    QApplication::setQuitOnLastWindowClosed(true);
    CloseWindowsOnSignals();
    RestCaretWhenIdle();
    StartConsole();
    return app.exec();
}
