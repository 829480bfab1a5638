#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/ScriptedBoard.h"
#include "tests/support/TestConsole.h"

#include <QTest>

namespace {

constexpr int SettingTab = 2;

void ConnectFast(TestConsole &console)
{
    console.SetLine(QStringLiteral("115200"), QStringLiteral("3"));
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
}

// The warning mark in the connection status line.
const QAction *LostLineMark(const Form1 &form)
{
    return Ui(form).connectionStatus->findChild<QAction *>(QStringLiteral("LostLineMark"));
}

// The Setting tab entered with a board that answers every query: the tab then
// holds what the board holds, and Apply is disabled.
void ReadTheBoard(TestConsole &console)
{
    ScriptedBoard board(console.board);
    for (const char *query : {"C0050000", "C0051000", "C0052000", "C0053000", "C0102000"})
        board.Reply(query, "1;");
    board.Reply("C0100000", "07;");
    board.Reply("C0101000", "45;");
    board.Reply("d0000000", "21/12/24;.");
    board.Reply("t0000000", "08:30:15;.");
    board.Start();
    Ui(console.Form()).tabs->setCurrentIndex(SettingTab);
    QTRY_VERIFY(board.Received().endsWith("C0071000"));
    QCOMPARE(Ui(console.Form()).timeSecond->text(), QStringLiteral("15"));
}

}  // namespace

// What the window shows of a line that hung up and is waited for: the status line's
// mark and tooltip until the line is back, connected or disconnected, and an Apply
// button that the reconnect leaves as it was before the loss.
class LostLineTest : public QObject {
    Q_OBJECT
private slots:
    void ApplyIsAsBeforeTheLoss_data();
    void ApplyIsAsBeforeTheLoss();
    void MarkedWhileWaitedFor_data();
    void MarkedWhileWaitedFor();
};

void LostLineTest::ApplyIsAsBeforeTheLoss_data()
{
    QTest::addColumn<bool>("readBoard");  // the board's settings read before the loss
    QTest::addColumn<bool>("editWhileLost");  // a field edited while the line is lost
    QTest::addColumn<bool>("applyAfter");

    QTest::newRow("enabled by Connect") << false << false << true;
    QTest::newRow("disabled by the read-back of the board's settings") << true << false << false;
    QTest::newRow("edited while the line was lost") << true << true << true;
}

void LostLineTest::ApplyIsAsBeforeTheLoss()
{
    QFETCH(bool, readBoard);
    QFETCH(bool, editWhileLost);
    QFETCH(bool, applyAfter);

    TestConsole console;
    Form1 &form = console.Form();
    ConnectFast(console);
    if (readBoard)
        ReadTheBoard(console);
    QCOMPARE(Ui(form).applyButton->isEnabled(), !readBoard);

    console.board.HangUp();
    QTRY_VERIFY(LostLineMark(form)->isVisible());
    QVERIFY(!Ui(form).applyButton->isEnabled());
    if (editWhileLost)
        Ui(form).timeSecond->setText(QStringLiteral("16"));

    PtyPeer back;
    QVERIFY(console.links.Link(1, back.DevicePath()));
    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"), 4000);
    // The greeting alone: no read-back, no Apply.
    QCOMPARE(back.Receive(8), QByteArray("X0000000"));
    QCOMPARE(back.ReceiveAll(), QByteArray());
    QCOMPARE(Ui(form).applyButton->isEnabled(), applyAfter);
    QVERIFY(console.boxes.seen.isEmpty());
}

void LostLineTest::MarkedWhileWaitedFor_data()
{
    QTest::addColumn<QString>("end");  // how the wait ends

    QTest::newRow("the adapter comes back at another number") << "back";
    QTest::newRow("Connect reaches the port now at the number") << "connect";
    QTest::newRow("Disconnect stops waiting") << "disconnect";
}

// Comm1 is the machine's USB adapter with the built-in port behind it; the adapter
// is unplugged.
void LostLineTest::MarkedWhileWaitedFor()
{
    QFETCH(QString, end);

    TestConsole console;
    Form1 &form = console.Form();
    FakeMachine &machine = console.links.machine;
    PtyPeer builtIn;
    QVERIFY(console.links.Unlink(1));
    QVERIFY(machine.AddTtys({"ttyUSB0 usb=1-2 serial=A12345", "ttyS0 type=4"}));
    QVERIFY(machine.AddNode(QStringLiteral("ttyUSB0"), console.board.DevicePath()));
    QVERIFY(machine.AddNode(QStringLiteral("ttyS0"), builtIn.DevicePath()));
    ConnectFast(console);
    QVERIFY(!LostLineMark(form)->isVisible());

    console.board.HangUp();
    QVERIFY(machine.RemoveTty(QStringLiteral("ttyUSB0")));
    QTRY_VERIFY(LostLineMark(form)->isVisible());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    const QString awaited
        = QStringLiteral("Waiting for the USB adapter FTDI FT232R USB UART serial A12345 (was %1/ttyUSB0) "
                         "to come back")
              .arg(machine.DevFolder());
    QVERIFY2(Ui(form).connectionStatus->toolTip().contains(awaited),
             qPrintable(Ui(form).connectionStatus->toolTip()));
    QCOMPARE(LostLineMark(form)->toolTip(), Ui(form).connectionStatus->toolTip());

    QString status = QStringLiteral(" Comm1 : Connected");
    QByteArray toBuiltIn;
    PtyPeer back;
    if (end == QLatin1String("back")) {
        QVERIFY(machine.AddTtys({"ttyUSB1 usb=1-2 serial=A12345"}));
        QVERIFY(machine.AddNode(QStringLiteral("ttyUSB1"), back.DevicePath()));
        QTRY_COMPARE_WITH_TIMEOUT(Ui(form).connectionStatus->text(), status, 4000);
        QCOMPARE(back.Receive(8), QByteArray("X0000000"));
    } else if (end == QLatin1String("connect")) {
        // The operator's Connect is a Connect: to what the number reaches now.
        Ui(form).connectAction->trigger();
        toBuiltIn = "X0000000";
    } else {
        Ui(form).disconnectAction->trigger();
        status = QStringLiteral(" Comm1 : Disconnected");
    }
    QCOMPARE(Ui(form).connectionStatus->text(), status);
    QVERIFY(!LostLineMark(form)->isVisible());
    QCOMPARE(Ui(form).connectionStatus->toolTip(), QString());
    QCOMPARE(builtIn.ReceiveAll(), toBuiltIn);
    QVERIFY(console.boxes.seen.isEmpty());
}

QTEST_MAIN(LostLineTest)
#include "tst_lost_line.moc"
