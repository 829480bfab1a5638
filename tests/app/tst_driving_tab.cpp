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
    static constexpr int DrivingTab = 1;
    static constexpr int Rs232Tab = 3;
    static QPushButton *Button(const Form1 &form, const QString &name);
};

QPushButton *MotionControlTest::Button(const Form1 &form, const QString &name)
{
    const QList<QPair<QString, QPushButton *>> buttons = {{QStringLiteral("Command2"), Ui(form).Command2},
                                                          {QStringLiteral("Command4"), Ui(form).Command4},
                                                          {QStringLiteral("Command5"), Ui(form).Command5},
                                                          {QStringLiteral("Command6"), Ui(form).Command6},
                                                          {QStringLiteral("Command7"), Ui(form).Command7}};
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

    Ui(form).SSTab1->setCurrentIndex(DrivingTab);
    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).Text2->text(), QStringLiteral(" Comm1 : Connected"));
    QCOMPARE(console.board.Receive(8), QByteArray("M6000000"));

    // Leaving the tab sends nothing; coming back sends the frame again on the open line.
    Ui(form).SSTab1->setCurrentIndex(Rs232Tab);
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    Ui(form).Text2->clear();
    Ui(form).SSTab1->setCurrentIndex(DrivingTab);
    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).Text2->text(), QStringLiteral(" Comm1 : Connected"));
    QCOMPARE(console.board.Receive(8), QByteArray("M6000000"));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());

    // Opening on demand is not a Connect: no connect frame, Apply untouched, no message.
    QVERIFY(!Ui(form).Command1->isEnabled());
    QVERIFY(console.boxes.seen.isEmpty());
}

void MotionControlTest::MotionButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("F at 5 opens the closed port") << "Command2" << 5 << false << QByteArray("F5000000");
    QTest::newRow("S at 0") << "Command6" << 0 << false << QByteArray("S0000000");
    QTest::newRow("B at 3 on the open port") << "Command7" << 3 << true << QByteArray("B3000000");
    QTest::newRow("L at 1") << "Command5" << 1 << false << QByteArray("L1000000");
    QTest::newRow("R at 4 on the open port") << "Command4" << 4 << true << QByteArray("R4000000");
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
        Ui(form).Connect->trigger();
        QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
        Ui(form).Text2->clear();
    }
    Ui(form).Slider1->setValue(speed);
    QCOMPARE(Ui(form).Slider1->value(), speed);
    const bool applyBefore = Ui(form).Command1->isEnabled();

    QPushButton *pressed = MotionControlTest::Button(form, button);
    QVERIFY(pressed);
    pressed->click();

    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).Text2->text(), QStringLiteral(" Comm1 : Connected"));
    QCOMPARE(console.board.Receive(int(frame.size())), frame);
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
    QCOMPARE(Ui(form).Command1->isEnabled(), applyBefore);
}

void MotionControlTest::OpenFailures_data()
{
    QTest::addColumn<bool>("drivingTab");  // else the F button
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("message");

    const QString refused
        = QStringLiteral("Il sistema non supporta alcune impostazioni, comunicazione bloccata");
    QTest::newRow("F with settings the line refuses") << false << "Comm1"
                                                      << "4" << refused;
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
    Ui(form).Combo2->setEditText(portText);
    Ui(form).Combo3->setEditText(dataBits);
    Ui(form).Slider1->setValue(5);
    const QString statusBefore = Ui(form).Text2->text();
    console.boxes.Reset();

    if (drivingTab)
        Ui(form).SSTab1->setCurrentIndex(DrivingTab);
    else
        Ui(form).Command2->click();

    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).Text2->text(), statusBefore);
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(!Ui(form).Command1->isEnabled());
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
    Ui(form).Combo2->setEditText(QStringLiteral("Comm1"));
    Ui(form).Combo3->setEditText(QStringLiteral("8"));
    Ui(form).Command2->click();
    QCOMPARE(console.board.Receive(8), QByteArray("F5000000"));
}

void MotionControlTest::SliderAloneSendsNothing()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));

    Ui(form).Slider1->setValue(Ui(form).Slider1->minimum());
    Ui(form).Slider1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Ui(form).Slider1->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QVERIFY(!form.MSComm1().PortOpen());

    Ui(form).Connect->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    Ui(form).Slider1->setValue(Ui(form).Slider1->maximum());
    Ui(form).Slider1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    console.Ticks();
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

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
    Ui(form).Slider1->setValue(2);

    Ui(form).Command2->click();
    QCOMPARE(Ui(form).Text5->Text(), QByteArray());
    Ui(form).Command7->click();
    QCOMPARE(Ui(form).Text5->Text(), QByteArray());

    QTRY_COMPARE(Ui(form).Text5->Text(), QByteArray("fwd;back;"));
    QCOMPARE(board.Received(), QByteArray("F2000000B2000000"));
}

QTEST_MAIN(MotionControlTest)
#include "tst_driving_tab.moc"
