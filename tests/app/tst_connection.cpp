/*
 * Checks how the port is opened and closed, from the menu actions and from a direct EnsurePortOpen
 * call. After each step the tests compare the port state, the status text, the Apply button, the
 * message boxes and the bytes at the board, because a refused action must leave all but the
 * message as it was. Only a successful Connect sends the greeting X0000000 and enables Apply;
 * opening on demand does neither. Several tests first put Apply or the status text into a state
 * the console would not have by itself, so that an unwanted or a missing write shows.
 */
#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Connect, Disconnect and the open-on-demand step against a pseudo-terminal board.
class ConnectionControlTest : public QObject {
    Q_OBJECT
private slots:
    void ConnectThenDisconnect();
    void ConnectFailures_data();
    void ConnectFailures();
    void DisconnectWhenClosed();
    void EnsurePortOpenLeavesApplyAndSendsNothing();
    void UnmappedPortTextKeepsPortInForce();
};

void ConnectionControlTest::ConnectThenDisconnect()
{
    TestConsole console;
    Form1 &form = console.Form();
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));

    Ui(form).connectAction->trigger();
    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    QVERIFY(Ui(form).applyButton->isEnabled());
    // Read here so that the ReceiveAll after Disconnect shows that closing the port sends nothing.
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));

    Ui(form).disconnectAction->trigger();
    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

// Each row is one refused Connect. openFirst makes a successful Connect beforehand, and openAfter
// is the port state expected at the end: true only in the row where the port was open already,
// since a refusal must not close it.
void ConnectionControlTest::ConnectFailures_data()
{
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<bool>("openFirst");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("openAfter");

    QTest::newRow("port already open") << "Comm1"
                                       << "8" << true << "The selected port is already open" << true;
    QTest::newRow("settings no line can take")
        << "Comm1"
        << "4" << false << "The system can't support one or more USART setting, comunication aborted"
        << false;
    // The expected text stops at a blank because the real message goes on with a path that differs
    // from run to run; the test then compares only the beginning.
    QTest::newRow("port that does not exist says so and points at its link")
        << "Comm2"
        << "8" << false << "Could not open Comm2 (no device: the link com2 points to " << false;
}

void ConnectionControlTest::ConnectFailures()
{
    QFETCH(QString, portText);
    QFETCH(QString, dataBits);
    QFETCH(bool, openFirst);
    QFETCH(QString, message);
    QFETCH(bool, openAfter);

    TestConsole console;
    Form1 &form = console.Form();
    Ui(form).portField->setEditText(portText);
    Ui(form).formatField->setEditText(dataBits);
    if (openFirst) {
        Ui(form).connectAction->trigger();
        QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
        // The first Connect enabled Apply. Switching it off by hand lets the check at the end show
        // that a refused Connect does not enable it again.
        Ui(form).applyButton->setEnabled(false);
    }
    const QString statusBefore = Ui(form).connectionStatus->text();
    // Taken after any first Connect, so the status and the boxes compared below belong to the
    // refused one alone.
    console.boxes.Reset();

    Ui(form).connectAction->trigger();

    // A message ending in a blank names a path of the test's own after it.
    QCOMPARE(console.boxes.seen.size(), message.isEmpty() ? 0 : 1);
    if (message.endsWith(QLatin1Char(' ')))
        QVERIFY2(console.boxes.Texts().first().startsWith(message),
                 qPrintable(console.boxes.Texts().first()));
    else
        QCOMPARE(console.boxes.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
    for (const auto &seen : console.boxes.seen) {
        QCOMPARE(seen.title, QStringLiteral("Problemi"));
        QVERIFY(seen.informationIcon);
    }
    QCOMPARE(form.MSComm1().PortOpen(), openAfter);
    // In the "port already open" row this is still the connected text; in the others it is the
    // text from before the attempt.
    QCOMPARE(Ui(form).connectionStatus->text(), statusBefore);
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
}

void ConnectionControlTest::DisconnectWhenClosed()
{
    TestConsole console;
    Form1 &form = console.Form();
    // Apply is off while the port is closed. Turned on by hand, it would show a refused Disconnect
    // that still switches it off.
    Ui(form).applyButton->setEnabled(true);
    const QString statusBefore = Ui(form).connectionStatus->text();

    Ui(form).disconnectAction->trigger();

    QCOMPARE(console.boxes.Texts(), QStringList{QStringLiteral("The selected port is already closed")});
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Problemi"));
    QCOMPARE(Ui(form).connectionStatus->text(), statusBefore);
    QVERIFY(Ui(form).applyButton->isEnabled());
}

// Opening on demand is idempotent: the first call opens the port, the second finds it open and
// also returns Ok. Connect is stricter and reports an open port as a problem, whoever opened it.
void ConnectionControlTest::EnsurePortOpenLeavesApplyAndSendsNothing()
{
    TestConsole console;
    Form1 &form = console.Form();

    QCOMPARE(form.EnsurePortOpen(), SerialCode::Ok);
    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    // Emptied so that the text compared after the second call must have been written by that call.
    Ui(form).connectionStatus->clear();
    QCOMPARE(form.EnsurePortOpen(), SerialCode::Ok);  // already open: no failure
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    QVERIFY(!Ui(form).applyButton->isEnabled());

    // That opening was not a Connect: Connect now finds the port open.
    Ui(form).connectAction->trigger();
    QCOMPARE(console.boxes.Texts(), QStringList{QStringLiteral("The selected port is already open")});
    QVERIFY(!Ui(form).applyButton->isEnabled());
    // Covers all three steps: neither the two calls nor the refused Connect sent the greeting.
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
}

// A port text that names no known port is no error: port 1 stays in force and is opened, while the
// status line shows the text as typed.
void ConnectionControlTest::UnmappedPortTextKeepsPortInForce()
{
    TestConsole console;
    Form1 &form = console.Form();
    Ui(form).portField->setEditText(QStringLiteral("my board"));

    Ui(form).connectAction->trigger();

    QCOMPARE(form.MSComm1().CommPort(), std::int16_t(1));
    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" my board : Connected"));
    // The greeting arriving at this board shows that the line opened is really the one behind port
    // 1, not just that some port reports open.
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
}

QTEST_MAIN(ConnectionControlTest)
#include "tst_connection.moc"
