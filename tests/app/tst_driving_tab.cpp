/*
 * Checks that entering the Driving tab and pressing a motion button each open the port if needed
 * and send one eight-byte frame, while moving the speed slider sends nothing. The tests act on the
 * widgets and read the frames at the board's end; a ReceiveAll after the expected frame shows that
 * no second one followed. Opening this way must stay apart from Connect: no X0000000 goes out and
 * Apply keeps its state. The failure rows run both ways of opening through the same checks, and
 * the last test scripts the board's answers to see when they reach the log.
 */
#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/FormControls.h"
#include "tests/support/ScriptedBoard.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

// The "Driving" tab and the five motion buttons, with a pseudo-terminal as the board.
class MotionControlTest : public QObject {
    Q_OBJECT
private slots:
    void DrivingTabOpensOnDemandAndSendsEachTime();
    void MotionButtons_data();
    void MotionButtons();
    void OpenFailures_data();
    void OpenFailures();
    void SliderAloneSendsNothing();
    void AnswersReachTheLogAfterTheReaction();

private:
    // Positions in the window's tab widget, so they have to follow its tab order. The second one
    // serves only as somewhere to go when leaving Driving.
    static constexpr int DrivingTab = 1;
    static constexpr int Rs232Tab = 3;
    static QPushButton *Button(const Form1 &form, const QString &name);
};

// The data rows are built before a form exists, so they carry a button's name and the test looks
// the widget up here. An unknown name gives nullptr, which the caller has to check before the
// click.
QPushButton *MotionControlTest::Button(const Form1 &form, const QString &name)
{
    const QList<QPair<QString, QPushButton *>> buttons
        = {{QStringLiteral("forwardButton"), Ui(form).forwardButton},
           {QStringLiteral("rightButton"), Ui(form).rightButton},
           {QStringLiteral("leftButton"), Ui(form).leftButton},
           {QStringLiteral("stopButton"), Ui(form).stopButton},
           {QStringLiteral("backButton"), Ui(form).backButton}};
    for (const auto &[buttonName, widget] : buttons) {
        if (buttonName == name)
            return widget;
    }
    return nullptr;
}

void MotionControlTest::DrivingTabOpensOnDemandAndSendsEachTime()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    QVERIFY(!form.MSComm1().PortOpen());

    Ui(form).tabs->setCurrentIndex(DrivingTab);
    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    // Entering the tab sends this frame and not the greeting: the port was opened on demand,
    // without Connect.
    QCOMPARE(console.board.Receive(8), QByteArray("M6000000"));

    // Leaving the tab sends nothing; coming back sends the frame again on the open line.
    Ui(form).tabs->setCurrentIndex(Rs232Tab);
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    // Emptied so that the status compared after the return must have been written again, although
    // the port was open all along.
    Ui(form).connectionStatus->clear();
    // QTabWidget reports a change only when the index differs, so the detour over another tab is
    // what makes this a second entry.
    Ui(form).tabs->setCurrentIndex(DrivingTab);
    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    QCOMPARE(console.board.Receive(8), QByteArray("M6000000"));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());

    // Opening on demand is not a Connect: no connect frame, Apply untouched, no message.
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QVERIFY(console.boxes.seen.isEmpty());
}

// A frame is the button's letter, the slider's digit and six zeros: forward at speed 5 gives
// F5000000. The rows mix closed and open ports because the frame must be the same in both cases.
void MotionControlTest::MotionButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("F at 5 opens the closed port") << "forwardButton" << 5 << false << QByteArray("F5000000");
    QTest::newRow("S at 0") << "stopButton" << 0 << false << QByteArray("S0000000");
    QTest::newRow("B at 3 on the open port") << "backButton" << 3 << true << QByteArray("B3000000");
    QTest::newRow("L at 1") << "leftButton" << 1 << false << QByteArray("L1000000");
    QTest::newRow("R at 4 on the open port") << "rightButton" << 4 << true << QByteArray("R4000000");
}

void MotionControlTest::MotionButtons()
{
    QFETCH(QString, button);
    QFETCH(int, speed);
    QFETCH(bool, connectFirst);
    QFETCH(QByteArray, frame);

    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    if (connectFirst) {
        Ui(form).connectAction->trigger();
        // The greeting is read away here; otherwise the Receive after the click would return it in
        // place of the motion frame.
        QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
        Ui(form).connectionStatus->clear();
    }
    Ui(form).speedSlider->setValue(speed);
    // A slider clamps what it is given to its range. This makes sure the row's speed was taken as
    // it is, so a wrong digit in the frame cannot come from the set-up.
    QCOMPARE(Ui(form).speedSlider->value(), speed);
    // Enabled after a Connect and disabled without one, so the click is checked against the state
    // before it and not against a fixed value.
    const bool applyBefore = Ui(form).applyButton->isEnabled();

    QPushButton *pressed = MotionControlTest::Button(form, button);
    // Stops the test at a misspelt name in a row, before the null pointer is used.
    QVERIFY(pressed);
    pressed->click();

    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    QCOMPARE(console.board.Receive(int(frame.size())), frame);
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
    QCOMPARE(Ui(form).applyButton->isEnabled(), applyBefore);
}

// Two causes, each met by both ways of opening: data bits of "4", which the line refuses, and
// Comm2, which has no device.
void MotionControlTest::OpenFailures_data()
{
    QTest::addColumn<bool>("drivingTab");  // else the F button
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("message");

    // Connect reports the same refused data bits with another text, so the two expectations cannot
    // be shared.
    const QString refused
        = QStringLiteral("Il sistema non supporta alcune impostazioni, comunicazione bloccata");
    QTest::newRow("F with settings the line refuses") << false << "Comm1"
                                                      << "4" << refused;
    // Ends in a blank because a path that changes from run to run follows; only this beginning is
    // compared.
    const QString missing = QStringLiteral("Could not open Comm2 (no device: the link com2 points to ");
    QTest::newRow("F on a port that does not exist says so") << false << "Comm2"
                                                             << "8" << missing;
    QTest::newRow("Driving tab with settings the line refuses") << true << "Comm1"
                                                                << "4" << refused;
    QTest::newRow("Driving tab on a port that does not exist") << true << "Comm2"
                                                               << "8" << missing;
}

void MotionControlTest::OpenFailures()
{
    QFETCH(bool, drivingTab);
    QFETCH(QString, portText);
    QFETCH(QString, dataBits);
    QFETCH(QString, message);

    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Ui(form).portField->setEditText(portText);
    Ui(form).formatField->setEditText(dataBits);
    // Set before the failing attempt and not touched again: the press at the end relies on it for
    // the 5 in F5000000.
    Ui(form).speedSlider->setValue(5);
    const QString statusBefore = Ui(form).connectionStatus->text();
    console.boxes.Reset();

    // Either branch is the one attempt under test; the checks after it hold for both.
    if (drivingTab)
        Ui(form).tabs->setCurrentIndex(DrivingTab);
    else
        Ui(form).forwardButton->click();

    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), statusBefore);
    // A frame whose port could not be opened is not sent.
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(!Ui(form).applyButton->isEnabled());
    // A message ending in a blank names a path of the test's own after it.
    QCOMPARE(console.boxes.seen.size(), 1);
    if (message.endsWith(QLatin1Char(' ')))
        QVERIFY2(console.boxes.Texts().first().startsWith(message),
                 qPrintable(console.boxes.Texts().first()));
    else
        QCOMPARE(console.boxes.Texts(), QStringList{message});
    for (const auto &seen : console.boxes.seen) {
        QCOMPARE(seen.title, QStringLiteral("Problemi"));
        QVERIFY(seen.informationIcon);
    }

    // The console goes on: with the line fixed, the same press gets through.
    Ui(form).portField->setEditText(QStringLiteral("Comm1"));
    Ui(form).formatField->setEditText(QStringLiteral("8"));
    // In the Driving tab rows the failed attempt was for M6000000. Reading F5000000 first shows
    // that the earlier frame was dropped and not kept for the next opening.
    Ui(form).forwardButton->click();
    QCOMPARE(console.board.Receive(8), QByteArray("F5000000"));
}

void MotionControlTest::SliderAloneSendsNothing()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));

    // Starting from the minimum leaves room to move up, so the steps below change the value and
    // are not lost at the end of the range.
    Ui(form).speedSlider->setValue(Ui(form).speedSlider->minimum());
    Ui(form).speedSlider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Ui(form).speedSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // With the port closed, slider moves must not open it either, unlike a button press.
    QVERIFY(!form.MSComm1().PortOpen());

    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    // The same again on an open line, where a frame could go out at once. From the maximum the
    // single step goes down, so it is a real change too.
    Ui(form).speedSlider->setValue(Ui(form).speedSlider->maximum());
    Ui(form).speedSlider->triggerAction(QAbstractSlider::SliderSingleStepSub);
    console.RunFor();  // a span in which nothing may go out
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

// While a button's reaction runs, its pause included, the poll must not put the board's answers
// into the log; they appear once the event loop runs again.
void MotionControlTest::AnswersReachTheLogAfterTheReaction()
{
    TestConsole console;
    Form1 &form = console.Form();
    // A pause long enough for the board's answers to arrive while it runs.
    console.SetLine(QStringLiteral("115200"), QStringLiteral("5"));
    ScriptedBoard board(console.board);
    board.Reply("F2000000", "fwd;");
    board.Reply("B2000000", "back;");
    board.Start();
    // Has to match the scripted frames: at speed 2 the two buttons send F2000000 and B2000000, the
    // only ones given an answer here.
    Ui(form).speedSlider->setValue(2);

    Ui(form).forwardButton->click();
    // click() returns after the reaction has ended, so an empty log here means that nothing was
    // read during the pause.
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray());
    // Pressed without going back to the event loop in between, so the first answer is still
    // waiting when the second frame goes out.
    Ui(form).backButton->click();
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray());

    // QTRY_COMPARE runs the event loop, which lets the poll work. The answers come in the order of
    // the frames, and the first was not lost to the second press.
    QTRY_COMPARE(Ui(form).receiveLog->Text(), QByteArray("fwd;back;"));
    QCOMPARE(board.Received(), QByteArray("F2000000B2000000"));
}

QTEST_MAIN(MotionControlTest)
#include "tst_driving_tab.moc"
