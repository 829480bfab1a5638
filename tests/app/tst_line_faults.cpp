#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// What real serial hardware does to a console: the device vanishing (an adapter
// pulled), the port held by another program, a device the user may not open.
class LineFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void DeviceVanishesWhileIdle();
    void DeviceVanishesDuringALongCommand();
    void PortInUseByAnotherProcess();
    void PortNotPermitted();
};

void LineFaultsTest::DeviceVanishesWhileIdle()
{
    TestConsole console;
    Form1 &form = console.Form();
    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    QVERIFY(console.board.Send("last words"));
    QTRY_COMPARE(Ui(form).receiveLog->Text(), QByteArray("last words"));

    // The console notices the dead line and closes it, quietly.
    console.board.HangUp();
    QTRY_VERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray("last words"));
    QVERIFY(console.boxes.seen.isEmpty());

    // Typing now says the line is closed; Disconnect stops waiting for the device.
    Ui(form).commandEntry->setText(QStringLiteral("status"));
    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Return);
    QCOMPARE(console.boxes.Texts(), QStringList{"You have to open a Connection!"});
    console.boxes.Reset();
    Ui(form).disconnectAction->trigger();
    QVERIFY(console.boxes.seen.isEmpty());
    QVERIFY(!form.MSComm1().PortOpen());

    // The device comes back (under the same name): Connect works and greets it.
    PtyPeer returned;
    QVERIFY(console.links.Link(1, returned.DevicePath()));
    Ui(form).connectAction->trigger();
    QVERIFY(console.boxes.seen.isEmpty());
    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(returned.Receive(8), QByteArray("X0000000"));
}

void LineFaultsTest::DeviceVanishesDuringALongCommand()
{
    TestConsole console;
    Form1 &form = console.Form();
    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    // Far more than the line buffers: the write waits for the board, which takes a
    // little and then goes away.
    Ui(form).commandEntry->setText(QString(512 * 1024, QLatin1Char('a')));
    std::thread board([&console] {
        console.board.Receive(2048, 500);
        console.board.HangUp();
    });
    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Return);
    board.join();

    QVERIFY(console.boxes.seen.isEmpty());
    Ui(form).disconnectAction->trigger();
    QVERIFY(!form.MSComm1().PortOpen());
    QVERIFY(console.boxes.seen.isEmpty());
}

void LineFaultsTest::PortInUseByAnotherProcess()
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        QSKIP("flock(1) is not installed");
    TestConsole console;
    Form1 &form = console.Form();
    QProcess holder;
    holder.start(flock,
                 {QStringLiteral("--exclusive"), QStringLiteral("--no-fork"), console.board.DevicePath(),
                  QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 30")});
    QVERIFY(holder.waitForReadyRead(5000));

    Ui(form).connectAction->trigger();

    // Not a code with words of its own: the open says what it found.
    QCOMPARE(console.boxes.Texts(),
             QStringList{QStringLiteral("Could not open Comm1 (%1 is in use by another program)")
                             .arg(console.board.DevicePath())});
    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QCOMPARE(console.board.ReceiveAll(), QByteArray());

    holder.kill();
    holder.waitForFinished();
    Ui(form).connectAction->trigger();
    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
}

void LineFaultsTest::PortNotPermitted()
{
    if (geteuid() == 0)
        QSKIP("permissions do not bind root");
    TestConsole console;
    Form1 &form = console.Form();
    const QByteArray device = console.board.DevicePath().toLocal8Bit();
    QVERIFY(::chmod(device.constData(), 0) == 0);

    Ui(form).connectAction->trigger();

    // The operator is told why: no group to join would help a device whose mode
    // lets nobody in, so the owner and the mode are named.
    QCOMPARE(console.boxes.seen.size(), 1);
    const QString text = console.boxes.Texts().first();
    QVERIFY2(text.startsWith(QStringLiteral("Could not open Comm1 (%1: permission denied; owned by ")
                                 .arg(console.board.DevicePath()))
                 && text.endsWith(" with mode 0000: only root can open it)"),
             qPrintable(text));
    QVERIFY(!form.MSComm1().PortOpen());
    QVERIFY(!Ui(form).applyButton->isEnabled());
    ::chmod(device.constData(), 0620);
}

QTEST_MAIN(LineFaultsTest)
#include "tst_line_faults.moc"
