/*
 * Starts the tool as a child process on a pseudo-terminal and compares the bytes crossing that
 * terminal, the tool's output, its standard error and its exit code with exact expectations. A
 * test builds a PeerLine first, then starts the tool with options naming that line, and plays the
 * board through `peer`. For the monitor the order matters: wait until it has the line open, send,
 * wait until the output has arrived, and only then stop it or hang up.
 */
#include "tests/cli/CliRun.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/SerialLine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// vantrelo-cli as a process against a pseudo-terminal the test holds: the exact
// bytes drive and send write, and everything monitor receives, byte for byte.
class CliLineTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a `_data` slot first and then the slot of the same name once for each row it
    // added.
    void DriveWritesTwoFrames_data();
    void DriveWritesTwoFrames();
    void SendWritesTheTextExactly();
    void MonitorPassesEveryByte_data();
    void MonitorPassesEveryByte();
    void MonitorForms_data();
    void MonitorForms();
    void MonitorEndsWhenTheLineHangsUp();
};

namespace {

// The members are built in this order, so `peer` has its device path by the time the constructor
// links port 1 to it. Tests declare a QProcess after their PeerLine, so it is destroyed first and
// its child has ended before the terminal and the work directory go.
struct PeerLine {
    PortLinks links;
    PtyPeer peer;
    QTemporaryDir work;
    PeerLine() { links.Link(1, peer.DevicePath()); }
};

// Waits until the file holds `size` bytes (or a minute has passed).
qint64 WaitForFileSize(const QString &path, qint64 size)
{
    QElapsedTimer clock;
    clock.start();
    qint64 now = 0;
    // A new QFileInfo on each pass reads the size afresh, and a file not yet created counts as 0.
    // The last size seen is returned even when it is short or too large, so callers must compare
    // it themselves.
    while ((now = QFileInfo(path).size()) < size && clock.elapsed() < 60000)
        QTest::qWait(10);
    return now;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts the monitor with `options`, its output going to `out`, and waits until it
// has the line open: it drops what waited before it opened.
bool StartMonitor(QProcess &monitor, const PeerLine &line, const QStringList &options, const QString &out)
{
    // The peer reading 115200 baud is the sign that the tool has set up the line, so FastLine has
    // to select that speed.
    StartCli(monitor, QStringList{"monitor"} + options + FastLine, line.work.path(), out);
    return monitor.waitForStarted() && QTest::qWaitFor([&] { return line.peer.BaudRate() == 115200; }, 5000);
}

// Stops a monitor with SIGTERM, as a service manager would.
int Terminate(QProcess &monitor)
{
    monitor.terminate();
    // -1 stands for a timeout or a death by the signal itself. A result of 0 therefore shows that
    // the tool caught SIGTERM and exited on its own.
    if (!monitor.waitForFinished(10000) || monitor.exitStatus() != QProcess::NormalExit)
        return -1;
    return monitor.exitCode();
}

}  // namespace

void CliLineTest::DriveWritesTwoFrames_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("frames");
    // The expectation is two 8-byte frames back to back. The second holds the direction in upper
    // case, the speed digit and six zeros, so F without a speed gives F5000000.
    QTest::newRow("forward at the default speed")
        << QStringList{"drive", "F"} << QByteArray("M6000000F5000000");
    QTest::newRow("backward at 3, small letter")
        << QStringList{"--speed", "3", "drive", "b"} << QByteArray("M6000000B3000000");
    QTest::newRow("stop at 0") << QStringList{"drive", "S", "--speed", "0"} << QByteArray("M6000000S0000000");
}

void CliLineTest::DriveWritesTwoFrames()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, frames);
    PeerLine line;
    const CliResult drive = RunCli(args + FastLine, line.work.path());
    // The line's far end never answers: said on standard error, the status unchanged.
    QCOMPARE(drive.exitCode, 0);
    QVERIFY(drive.out.isEmpty());
    QCOMPARE(drive.err, QByteArray("vantrelo-cli: the board sent nothing back to the driving frames\n"));
    QCOMPARE(line.peer.Receive(int(frames.size())), frames);
    QCOMPARE(line.peer.ReceiveAll(), QByteArray());  // and nothing after them
    QCOMPARE(line.peer.BaudRate(), 115200);
}

void CliLineTest::SendWritesTheTextExactly()
{
    PeerLine line;
    QProcess send;
    // The compiler halves the backslashes, so the tool receives escapes as typed text and must
    // turn them into six bytes: a, 00, ff, CR, LF and one backslash. The explicit lengths below
    // keep the zero byte from ending the expected data early.
    StartCli(send, QStringList{"send", "a\\x00\\xff\\r\\n\\\\", "--wait", "2"} + FastLine, line.work.path(),
             line.work.filePath("out"));
    QVERIFY(send.waitForStarted());
    QCOMPARE(line.peer.Receive(6, 10000), QByteArray("a\0\xff\r\n\\", 6));
    // The answer goes out only after the six bytes have come in, and has to arrive within the two
    // seconds of `--wait`.
    QVERIFY(line.peer.Send(QByteArray("answer\0\xff", 8)));
    QVERIFY(send.waitForFinished(10000));
    QCOMPARE(send.exitCode(), 0);
    QCOMPARE(FileBytes(line.work.filePath("out")), QByteArray("answer\0\xff", 8));
    QCOMPARE(line.peer.ReceiveAll(), QByteArray());  // nothing added: no line end, no frame
}

void CliLineTest::MonitorPassesEveryByte_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("all 256 byte values") << qsizetype(256 * 4);
    QTest::newRow("10 MB flood") << qsizetype(10 * 1024 * 1024);
}

void CliLineTest::MonitorPassesEveryByte()
{
    QFETCH(qsizetype, size);
    PeerLine line;
    const QString out = line.work.filePath("out");
    QProcess monitor;
    QVERIFY(StartMonitor(monitor, line, {}, out));
    const QByteArray bytes = AllByteValues(size);
    QVERIFY(line.peer.Send(bytes));
    // Waiting for the full size before SIGTERM keeps the stop from cutting off bytes still on
    // their way.
    QCOMPARE(WaitForFileSize(out, size), qint64(size));
    QCOMPARE(Terminate(monitor), 0);
    const QByteArray got = FileBytes(out);
    QCOMPARE(got.size(), bytes.size());
    QVERIFY(got == bytes);
    QVERIFY(monitor.readAllStandardError().isEmpty());
}

void CliLineTest::MonitorForms_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("pattern");
    // The 21 bytes make one row of 16 and one of 5, whose offset is hex 10. The text is escaped
    // because `|` and `.` have a meaning in a regular expression.
    QTest::newRow("hex rows, a short one shown when the line is quiet")
        << "--hex" << QByteArray("Vantrelo board v1.1\r\n")
        << QRegularExpression::escape(
               "00000000  56 61 6e 74 72 65 6c 6f 20 62 6f 61 72 64 20 76  |Vantrelo board v|\n"
               "00000010  31 2e 31 0d 0a                                   |1.1..|\n");
    QTest::newRow("a time stamp at each line start")
        << "--timestamps" << QByteArray("OK\r\nRead done\r\n")
        << "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d OK\r\n\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d Read done\r\n";
}

void CliLineTest::MonitorForms()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, sent);
    QFETCH(QString, pattern);
    PeerLine line;
    const QString out = line.work.filePath("out");
    QProcess monitor;
    QVERIFY(StartMonitor(monitor, line, {option}, out));
    QVERIFY(line.peer.Send(sent));
    // The output is flushed as it comes: it is all there before the tool ends.
    QTRY_VERIFY2(
        QRegularExpression('^' + pattern + '$').match(QString::fromLatin1(FileBytes(out))).hasMatch(),
        FileBytes(out).constData());
    QCOMPARE(Terminate(monitor), 0);
}

void CliLineTest::MonitorEndsWhenTheLineHangsUp()
{
    PeerLine line;
    const QString out = line.work.filePath("out");
    QProcess monitor;
    QVERIFY(StartMonitor(monitor, line, {}, out));
    QVERIFY(line.peer.Send("bye\r\n"));
    // The five bytes must be in the file before the hang-up, so that data and hang-up do not race.
    QCOMPARE(WaitForFileSize(out, 5), qint64(5));
    line.peer.HangUp();
    QVERIFY(monitor.waitForFinished(10000));
    QCOMPARE(monitor.exitCode(), 1);
    QCOMPARE(monitor.readAllStandardError(), QByteArray("vantrelo-cli: the line hung up\n"));
    QCOMPARE(FileBytes(out), QByteArray("bye\r\n"));
}

// This main creates a QCoreApplication without a GUI, which supplies the event handling that the
// waits rely on.
QTEST_GUILESS_MAIN(CliLineTest)
#include "tst_cli_line.moc"
