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
    void tooltipShowsTheAddressAndTheServer();
    void lostServerIsReconnected();
    void noServerIsSaidAtConnect();
};

namespace {

QString PortTooltip(Form1 &form)
{
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), Ui(form).Combo2->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(Ui(form).Combo2, &event);
    return Ui(form).Combo2->toolTip();
}

} // namespace

void NetworkConsoleTest::tooltipShowsTheAddressAndTheServer()
{
    TestConsole console;
    Ser2net server(console.board.devicePath());
    QVERIFY(WritePortAddress(console.links.folder(), 1, server.address()));
    QCOMPARE(PortTooltip(console.form()),
             QStringLiteral("Comm1 reaches %1 (the file com1); the server answers").arg(server.address()));
    QCOMPARE(console.board.receiveAll(100), QByteArray());  // asking sent the board nothing

    server.stop();
    QCOMPARE(PortTooltip(console.form()),
             QStringLiteral("Comm1 reaches %1 (the file com1); it cannot be opened now: 127.0.0.1:%2: connection refused")
                 .arg(server.address())
                 .arg(server.port()));
}

void NetworkConsoleTest::lostServerIsReconnected()
{
    TestConsole console;
    Form1 &form = console.form();
    Ser2net server(console.board.devicePath());
    QVERIFY(WritePortAddress(console.links.folder(), 1, server.address()));
    console.setLine(QStringLiteral("115200"), QStringLiteral("1"));
    Ui(form).Connect->trigger();
    QCOMPARE(console.board.receive(8), QByteArray("X0000000"));
    QCOMPARE(Ui(form).Text2->text(), QStringLiteral(" Comm1 : Connected"));
    QVERIFY(console.board.send("last words"));
    console.ticks(100);

    server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).Text2->text(), QStringLiteral(" Comm1 : Disconnected"), 3000);
    QVERIFY(!form.MSComm1().PortOpen());
    QVERIFY(!Ui(form).Command1->isEnabled());
    QVERIFY(Ui(form).Text5->text().endsWith("last words"));
    QVERIFY2(Ui(form).Text2->toolTip().contains(server.address()), qPrintable(Ui(form).Text2->toolTip()));

    QVERIFY(server.start());
    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).Text2->text(), QStringLiteral(" Comm1 : Connected"), 4000);
    QCOMPARE(console.board.receive(8), QByteArray("X0000000"));
    QVERIFY(Ui(form).Command1->isEnabled());
    QVERIFY(console.boxes.seen.isEmpty());
}

void NetworkConsoleTest::noServerIsSaidAtConnect()
{
    TestConsole console;
    const int free = FreeLoopbackPort();
    QVERIFY(WritePortAddress(console.links.folder(), 1, QStringLiteral("rfc2217://127.0.0.1:%1").arg(free)));
    Ui(console.form()).Connect->trigger();
    QCOMPARE(console.boxes.texts(),
             QStringList{QStringLiteral("Could not open Comm1 (127.0.0.1:%1: connection refused)").arg(free)});
    QCOMPARE(Ui(console.form()).Text2->text(), QStringLiteral(" Comm1 : Disconnected"));
}

QTEST_MAIN(NetworkConsoleTest)
#include "tst_network_console.moc"
