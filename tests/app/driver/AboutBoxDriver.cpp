// Loaded into the real console with LD_PRELOAD by the About-box process test: it
// plays the operator from inside the unchanged program. Once the event loop runs it
// opens the About box through the Help menu's item and closes the main window, then
// answers lines on standard input:
//   "state"  prints the titles of the windows still shown, as "shown: <titles>";
//   "ok"     presses OK in the About box.
// Everything else the process does is the program's own.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

QStringList ShownWindowTitles()
{
    QStringList titles;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            titles << w->windowTitle();
    }
    titles.sort();
    return titles;
}

void Say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void PressAboutOk()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->objectName() != QLatin1String("Form2"))
            continue;
        if (auto *ok = w->findChild<QAbstractButton *>(QStringLiteral("Command1")))
            ok->click();
    }
}

void Answer()
{
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0)
        return;
    for (const QByteArray &command : QByteArray(buffer, n).split('\n')) {
        if (command == "state")
            Say(QStringLiteral("shown: ") + ShownWindowTitles().join(QLatin1Char(',')));
        else if (command == "ok")
            PressAboutOk();
    }
}

void Drive()
{
    QMainWindow *main = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<QMainWindow *>(w))
            main = window;
    }
    QAction *about = main ? main->findChild<QAction *>(QStringLiteral("About")) : nullptr;
    if (!about) {
        Say(QStringLiteral("no main window with an About item"));
        return;
    }
    about->trigger();
    main->close();
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp, &Answer);
    Say(QStringLiteral("main window closed"));
}

void Install()
{
    QTimer::singleShot(0, qApp, &Drive);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
