// Pictures of the console for looking at its layout on a real display.
//   vantrelo-screenshots FOLDER            the four tabs and the About box, then the
//                                          window grown, its log in text and in hex
//   vantrelo-screenshots --with-board FOLDER  the four tabs during a session with the
//                                          simulated board
// The console runs in a working directory and port map of its own (com1 a
// pseudo-terminal, no port of the machine), so nothing of the user's is touched.

#include "app/AboutBox.h"
#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "settings/SettingsRecords.h"
#include "tests/support/FormControls.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/TestConsole.h"
#include "tests/tools/screenshots/SessionWalk.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>

namespace {

const char *const Pages[] = {"commands", "driving", "setting", "rs232"};

bool Save(QWidget *window, const QString &file)
{
    if (window->grab().save(file))
        return true;
    std::fprintf(stderr, "vantrelo-screenshots: Could not write %s\n", qPrintable(file));
    return false;
}

Form2 *OpenAboutBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<Form2 *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Each tab as choosing it leaves it, then the About box.
bool PlainPictures(const QDir &folder)
{
    TestConsole console;
    Form1 &form = console.Form();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    for (int index = 0; index < 4; ++index) {
        Ui(form).tabs->setCurrentIndex(index);
        QTest::qWait(100);
        if (!Save(&form, folder.filePath(
                             QStringLiteral("tab%1-%2.png").arg(index).arg(QLatin1String(Pages[index])))))
            return false;
    }
    // The window made larger: the tabs and the log take the room.
    form.resize(form.size() + QSize(400, 250));
    QByteArray received;
    for (int i = 0; i < 30; ++i)
        received += "line " + QByteArray::number(i) + " of what the board sent, long enough to wrap\r\n";
    form.Commands().Log()->Append(received);
    const QString grown = QStringLiteral("grown-%1.png");
    for (const auto &[index, name] : {std::pair{3, "rs232"}, std::pair{0, "commands"}}) {
        Ui(form).tabs->setCurrentIndex(index);
        QTest::qWait(100);
        if (!Save(&form, folder.filePath(grown.arg(QLatin1String(name)))))
            return false;
    }
    form.Commands().Log()->SetHexView(true);
    QTest::qWait(100);
    if (!Save(&form, folder.filePath(grown.arg(QLatin1String("hex")))))
        return false;

    ShowAboutBox();
    Form2 *box = OpenAboutBox();
    if (!box || !QTest::qWaitForWindowExposed(box))
        return false;
    QTest::qWait(100);
    const bool saved = Save(box, folder.filePath(QStringLiteral("about.png")));
    box->close();
    return saved;
}

// A session with the simulated board, linked as com2 in the console's port map.
bool SessionPictures(const QDir &folder)
{
    using namespace SettingsRecords;
    const QByteArray settings = EncodeNumber(2) + *EncodeText("9600") + *EncodeText("None") + *EncodeText("8")
                                + *EncodeText("1") + EncodeInt32(1);
    TestConsole console(settings, TestConsole::Start::Later);
    const SimulatedBoard board(console.links, 2);
    if (!board.IsValid()) {
        std::fprintf(stderr, "vantrelo-screenshots: the simulated board did not start\n");
        return false;
    }
    console.Launch();
    Form1 &form = console.Form();
    bool ok = QTest::qWaitForWindowExposed(&form);
    if (const QString failed = WalkSession(console); !failed.isEmpty()) {
        std::fprintf(stderr, "vantrelo-screenshots: %s\n", qPrintable(failed));
        ok = false;
    }
    for (int index : {1, 2, 3, 0}) {
        if (!ok)
            break;
        // Selecting a tab talks to the board; show the pages without that.
        Ui(form).tabs->blockSignals(true);
        Ui(form).tabs->setCurrentIndex(index);
        Ui(form).tabs->blockSignals(false);
        QTest::qWait(300);
        ok = Save(&form, folder.filePath(QStringLiteral("session-%1.png").arg(QLatin1String(Pages[index]))));
    }
    console.Close();
    return ok;
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool session = args.removeAll(QStringLiteral("--with-board")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: vantrelo-screenshots [--with-board] FOLDER\n");
        return 2;
    }
    const QDir folder(QDir(args.first()).absolutePath());
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "vantrelo-screenshots: Could not create %s\n", qPrintable(folder.path()));
        return 1;
    }
    return (session ? SessionPictures(folder) : PlainPictures(folder)) ? 0 : 1;
}
