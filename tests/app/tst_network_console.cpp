#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The console on a board behind ser2net, as the operator sees it: the port field's
// tooltip, what a failed open says, a server that goes away and comes back.
class NetworkConsoleTest : public QObject {
    Q_OBJECT
private slots:
    void TooltipShowsTheAddressAndTheServer();
    void LostServerIsReconnected();
    void NoServerIsSaidAtConnect();
};

namespace {

QString PortTooltip(Form1 &form)
{
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), Ui(form).portField->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(Ui(form).portField, &event);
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
