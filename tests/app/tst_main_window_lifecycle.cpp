/*
 * Each test builds its own TestConsole, takes the main window from it and works the controls that
 * Ui() hands out, so every test starts from a fresh console. Results are read back from the same
 * controls, from the board's end of the line, from the message boxes seen or from the settings
 * file. Windows that close are destroyed through deferred delete events, so those tests deliver
 * the events themselves and watch the object through a QPointer. Checks on keyboard focus first
 * wait until the window concerned is active.
 */
#include "app/AboutBox.h"
#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"
#include "tests/support/WidgetCaption.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// The main window in use: what choosing a tab does, closing it (the settings are
// saved) and the About box beside it. That the program runs on with the box alone
// and ends with it is the About-box process test.
class MainWindowLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void SelectingRs232ChangesNothingElse();
    void SelectingCommandsFocusesTheEntry();
    void ClosingSavesTheSettings_data();
    void ClosingSavesTheSettings();
    void AboutBoxIsOneAndLeavesTheWindowUsable();
};

namespace {

// Counts visible boxes only, so one that is closed but not yet deleted is left out. The pointers
// are borrowed: they dangle once a box is destroyed.
QList<Form2 *> OpenAboutBoxes()
{
    QList<Form2 *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<Form2 *>(w); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

}  // namespace

void MainWindowLifecycleTest::SelectingRs232ChangesNothingElse()
{
    TestConsole console;
    Form1 &form = console.Form();
    // Puts the controls into states that a reset on changing tabs would undo, so that such a reset
    // shows in the snapshot.
    Ui(form).commandEntry->setText(QStringLiteral("typed"));
    Ui(form).modalityFlag->setChecked(true);
    Ui(form).applyButton->setEnabled(true);

    // Flattens the window into strings that can be compared: each named widget gives its name,
    // caption and, if it is off, " disabled". Widgets without a name are skipped.
    auto snapshot = [&form] {
        QStringList state;
        for (QWidget *w : form.findChildren<QWidget *>()) {
            if (!w->objectName().isEmpty())
                state << w->objectName() + QLatin1Char('=') + Caption(w)
                             + (w->isEnabled() ? QString() : QStringLiteral(" disabled"));
        }
        for (QCheckBox *box : {Ui(form).explorerFlag, Ui(form).lampFlag, Ui(form).modalityFlag,
                               Ui(form).crashFlag, Ui(form).alarmOnFlag})
            state << QString::number(box->isChecked());
        // Sorting makes the comparison independent of the order in which the children are found.
        // The log is added afterwards and so stays last.
        state.sort();
        state << QString::fromLatin1(Ui(form).receiveLog->Text());
        return state;
    };
    const QStringList before = snapshot();
    Ui(form).tabs->setCurrentIndex(3);

    QCOMPARE(Ui(form).tabs->currentIndex(), 3);
    QCOMPARE(snapshot(), before);
    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

void MainWindowLifecycleTest::SelectingCommandsFocusesTheEntry()
{
    TestConsole console;
    Form1 &form = console.Form();
    // QApplication::focusWidget() reports a widget only while its window is active, so the focus
    // checks below depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The delay field can take the focus only while its page is showing. Starting there also means
    // the click has to move both the tab and the focus.
    Ui(form).tabs->setCurrentIndex(3);
    Ui(form).delayField->setFocus();
    QCOMPARE(QApplication::focusWidget(), Ui(form).delayField);

    QTabBar *tabs = Ui(form).tabs->tabBar();
    // A mouse click in the middle of the first tab goes through the tab bar as the operator's
    // would; setCurrentIndex would bypass the mouse handling.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(Ui(form).tabs->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), Ui(form).commandEntry);
}

void MainWindowLifecycleTest::ClosingSavesTheSettings_data()
{
    QTest::addColumn<bool>("viaExit");
    QTest::newRow("Exit") << true;
    QTest::newRow("close box") << false;
}

void MainWindowLifecycleTest::ClosingSavesTheSettings()
{
    QFETCH(bool, viaExit);

    TestConsole console;
    const QString file = QDir(console.WorkingDirectory()).filePath(QStringLiteral("Setting.ini"));
    // The line is opened first, so the window is closed with its port still in use.
    Ui(console.Form()).connectAction->trigger();
    QVERIFY(console.Form().MSComm1().PortOpen());
    // The file must start below 768 bytes, or the final size would not prove that closing wrote
    // it. A missing file counts as size 0 and passes.
    QVERIFY(QFileInfo(file).size() < 6 * 128);

    QPointer<Form1> form = &console.Form();
    if (viaExit)
        Ui(*form).exitAction->trigger();
    else
        form->close();
    // Deferred deletes wait for an event loop, and none runs at this point, so they are delivered
    // by hand. Without this the window would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(form.isNull());  // the window went with its serial component
    QCOMPARE(QFileInfo(file).size(), qint64(6 * 128));
}

void MainWindowLifecycleTest::AboutBoxIsOneAndLeavesTheWindowUsable()
{
    TestConsole console;
    Form1 &form = console.Form();
    Ui(form).receiveLog->setFocus();

    // Two choices in a row, with no wait between them, must still give a single box.
    Ui(form).aboutAction->trigger();
    Ui(form).aboutAction->trigger();
    const QList<Form2 *> boxes = OpenAboutBoxes();
    QCOMPARE(boxes.size(), 1);
    Form2 *box = boxes.first();
    QVERIFY(QTest::qWaitForWindowActive(box));
    QCOMPARE(box->windowTitle(), QStringLiteral("About"));
    // Having no parent, the box is not destroyed along with the main window.
    QVERIFY(!box->parent());
    QVERIFY(box->windowIcon().isNull());
    // The divisions are exact: the box is 377 by 242, and its contents, without the window frame,
    // start at (342, 205).
    QCOMPARE(box->size(), QSize(5655 / 15, 3630 / 15));
    // Equal minimum and maximum sizes mean the operator cannot resize it.
    QCOMPARE(box->minimumSize(), box->maximumSize());
    QCOMPARE(box->geometry().topLeft(), QPoint(5130 / 15, 3075 / 15));

    // Only OK takes the focus, and it has it.
    auto *ok = box->findChild<QPushButton *>(QStringLiteral("Command1"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QCOMPARE(QApplication::focusWidget(), ok);
    for (QWidget *w : box->findChildren<QWidget *>())
        QVERIFY2(w == ok || w->focusPolicy() == Qt::NoFocus, qPrintable(w->objectName()));

    // The main window still takes input while the box is open.
    QVERIFY(!QApplication::activeModalWidget());
    Ui(form).tabs->setCurrentIndex(3);
    Ui(form).tabs->setCurrentIndex(0);
    Ui(form).clearLogAction->trigger();
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray());

    // Coming back to the main window puts the caret in the command entry.
    Ui(form).receiveLog->setFocus();
    // The log holds the window's focus beforehand, so finding the entry focused shows that
    // activation moved it; the tab changes above could already have put it there.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), Ui(form).commandEntry);

    // A second choice brings the same box back to the front.
    Ui(form).aboutAction->trigger();
    QVERIFY(QTest::qWaitForWindowActive(box));
    // Compares the pointer as well as the count, so a replacement box would fail.
    QCOMPARE(OpenAboutBoxes(), QList<Form2 *>{box});

    // Clicking OK destroys the box, after which only the QPointer may be consulted.
    QPointer<Form2> watched = box;
    QTest::mouseClick(ok, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watched.isNull());
    QVERIFY(OpenAboutBoxes().isEmpty());
}

QTEST_MAIN(MainWindowLifecycleTest)
#include "tst_main_window_lifecycle.moc"
