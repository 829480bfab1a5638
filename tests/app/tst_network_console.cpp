#include "app/Form1.h"
#include "device/BoardController.h"
#include "tests/support/FormControls.h"
#include "tests/support/FullListener.h"
#include "tests/support/PauseBounds.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The console on a board behind ser2net, as the operator sees it: the port field's
// tooltip, what a failed open says, a server that goes away and comes back.
class NetworkConsoleTest : public QObject {
    Q_OBJECT
private slots:
    void TooltipShowsTheAddressAndTheServer();
    void TooltipNeverTakesTheSessionOver();
    void TooltipDoesNotWaitForTheServer();
    void LostServerIsReconnected();
    void NoServerIsSaidAtConnect();
};

namespace {

const QString Looking = QStringLiteral("looking\u2026");

// The tooltip as the pointer resting on the port field asks for it, at once.
QString AskPortTooltip(Form1 &form)
{
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), Ui(form).portField->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(Ui(form).portField, &event);
    return Ui(form).portField->toolTip();
}

// The same, once the look at the server has answered.
QString PortTooltip(Form1 &form)
{
    AskPortTooltip(form);
    // A look that never answers leaves "looking" for the caller's comparison to show.
    (void)QTest::qWaitFor([&] { return !Ui(form).portField->toolTip().contains(Looking); }, 10000);
    return Ui(form).portField->toolTip();
}

}  // namespace

void NetworkConsoleTest::TooltipShowsTheAddressAndTheServer()
{
    TestConsole console;
    Ser2net server(console.board.DevicePath());
    QVERIFY(WritePortAddress(console.links.Folder(), 1, server.Address()));
    QCOMPARE(PortTooltip(console.Form()),
             QStringLiteral("Comm1 reaches %1 (the file com1); the server answers").arg(server.Address()));
    QCOMPARE(console.board.ReceiveAll(100), QByteArray());  // asking sent the board nothing

    server.Stop();
    QCOMPARE(
        PortTooltip(console.Form()),
        QStringLiteral(
            "Comm1 reaches %1 (the file com1); it cannot be opened now: 127.0.0.1:%2: connection refused")
            .arg(server.Address())
            .arg(server.Port()));
}

void NetworkConsoleTest::TooltipNeverTakesTheSessionOver()
{
    // A server that hands the line to its newest client would drop the console's
    // session for a connection the tooltip made: none is made while the line is open,
    // and one under way when Connect is pressed ends before the console connects.
    TestConsole console;
    Form1 &form = console.Form();
    Ser2net server(console.board.DevicePath(), Ser2net::Option::ComPort, Ser2net::Clients::NewestTakesOver);
    QVERIFY2(server.IsListening(), qPrintable(server.Log()));
    QVERIFY(WritePortAddress(console.links.Folder(), 1, server.Address()));
    QSignalSpy states(&form.Controller(), &BoardController::LineStateChanged);

    QVERIFY(AskPortTooltip(form).contains(Looking));
    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(AskPortTooltip(form),
                 QStringLiteral("Comm1 reaches %1 (the file com1), open here").arg(server.Address()));
        console.RunFor(200);
    }
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    QCOMPARE(console.board.ReceiveAll(500), QByteArray());  // no second greeting
    QCOMPARE(states.count(), 1);  // Connected, and nothing since
    QVERIFY(console.boxes.seen.isEmpty());
}

void NetworkConsoleTest::TooltipDoesNotWaitForTheServer()
{
    TestConsole console;
    FullListener silent;
    QVERIFY2(silent.Port(), "the listener's backlog could not be filled");
    const QString address = QStringLiteral("rfc2217://127.0.0.1:%1").arg(silent.Port());
    QVERIFY(WritePortAddress(console.links.Folder(), 1, address));

    QString asked;
    const auto took = Timed([&] { asked = AskPortTooltip(console.Form()); });
    QCOMPARE(asked, QStringLiteral("Comm1 reaches %1 (the file com1); ").arg(address) + Looking);
    QVERIFY2(took < PauseSlack, qPrintable(QString::number(took.count() / 1000000.0)));
    QTRY_COMPARE_WITH_TIMEOUT(
        Ui(console.Form()).portField->toolTip(),
        QStringLiteral("Comm1 reaches %1 (the file com1); it cannot be opened now: 127.0.0.1:%2: no answer "
                       "within 3 s")
            .arg(address)
            .arg(silent.Port()),
        10000);
}

void NetworkConsoleTest::LostServerIsReconnected()
{
    TestConsole console;
    Form1 &form = console.Form();
    Ser2net server(console.board.DevicePath());
    QVERIFY(WritePortAddress(console.links.Folder(), 1, server.Address()));
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    QVERIFY(console.board.Send("last words"));
    QTRY_VERIFY(Ui(form).receiveLog->Text().endsWith("last words"));

    server.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"),
                              3000);
    QVERIFY(!form.MSComm1().PortOpen());
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QVERIFY(Ui(form).receiveLog->Text().endsWith("last words"));
    QVERIFY2(Ui(form).connectionStatus->toolTip().contains(server.Address()),
             qPrintable(Ui(form).connectionStatus->toolTip()));

    QVERIFY(server.Start());
    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"), 4000);
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    QVERIFY(Ui(form).applyButton->isEnabled());
    QVERIFY(console.boxes.seen.isEmpty());
}

void NetworkConsoleTest::NoServerIsSaidAtConnect()
{
    TestConsole console;
    const int free = FreeLoopbackPort();
    QVERIFY(WritePortAddress(console.links.Folder(), 1, QStringLiteral("rfc2217://127.0.0.1:%1").arg(free)));
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(
        console.boxes.Texts(),
        QStringList{QStringLiteral("Could not open Comm1 (127.0.0.1:%1: connection refused)").arg(free)});
    QCOMPARE(Ui(console.Form()).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
}

QTEST_MAIN(NetworkConsoleTest)
#include "tst_network_console.moc"
