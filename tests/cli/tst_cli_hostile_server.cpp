#include "serial/ReceiveBuffer.h"
#include "tests/cli/CliRun.h"
#include "tests/support/HostileServer.h"
#include "tests/support/ProcessMemory.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using Mode = HostileServer::Mode;
using Phase = HostileServer::Phase;

// vantrelo-cli on an RFC 2217 server that breaks the rules: its memory stays within
// the receive buffer and a few MiB of what it needs on a quiet line, a server's fault
// ends it with the reason, and Ctrl+C ends it whatever the server does.
class CliHostileServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void MonitorStaysBoundedAndObeysCtrlC_data();
    void MonitorStaysBoundedAndObeysCtrlC();
    void CtrlCEndsTheOpen();

private:
    qint64 m_quietPeak = 0;
};

namespace {

// What the tool may use beyond its quiet self and its receive buffer; generous for
// the sanitizers' bookkeeping.
constexpr qint64 MemorySlack = 16 * 1024 * 1024;
// Generous bounds for a loaded machine: these are margins, not measures.
constexpr int OpenedWithinMs = 20000;
constexpr int EndsWithinMs = 10000;
constexpr int FloodMs = 1000;

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True once the process has ended, at once when it had before.
bool Ended(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(EndsWithinMs);
}

struct Monitor {
    QTemporaryDir work;
    QProcess process;
    QString out = work.filePath(QStringLiteral("out"));

    explicit Monitor(const HostileServer &server)
    {
        StartCli(process,
                 QStringList{QStringLiteral("monitor"), QStringLiteral("--device"), server.Address()}
                     + FastLine,
                 work.path(), out);
    }
    ~Monitor()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    qint64 Peak() const { return ProcessMemory(pid_t(process.processId()), "VmHWM"); }
    bool Interrupt() { return ::kill(pid_t(process.processId()), SIGINT) == 0; }
};

}  // namespace

void CliHostileServerTest::initTestCase()
{
    // The tool on a line that sends little and then nothing: what it needs anyway.
    HostileServer server(Mode::SplitIac, Phase::OnceOpen);
    QVERIFY(server.IsListening());
    Monitor monitor(server);
    QVERIFY(monitor.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(FileBytes(monitor.out) == HostileServer::SplitIacData(), OpenedWithinMs);
    QTest::qWait(FloodMs);
    m_quietPeak = monitor.Peak();
    QVERIFY(m_quietPeak > 0);
    QVERIFY(monitor.Interrupt());
    QVERIFY(Ended(monitor.process));
    QCOMPARE(monitor.process.exitCode(), 0);
}

void CliHostileServerTest::MonitorStaysBoundedAndObeysCtrlC_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Phase>("phase");
    // What the tool says when the server's fault ends it; empty: it runs until Ctrl+C.
    QTest::addColumn<QByteArray>("ended");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("NOP flood") << Mode::NopFlood << Phase::OnceOpen << QByteArray() << QByteArray();
    QTest::newRow("WILL flood, nothing read")
        << Mode::WillFloodUnread << Phase::OnceOpen << QByteArray() << QByteArray();
    QTest::newRow("data flood while opening")
        << Mode::DataFlood << Phase::WhileOpening << QByteArray() << HostileServer::AfterOpenMarker();
    QTest::newRow("endless subnegotiation")
        << Mode::EndlessSubnegotiation << Phase::OnceOpen
        << QByteArray("vantrelo-cli: the line failed (the server sent a malformed option)\n") << QByteArray();
}

void CliHostileServerTest::MonitorStaysBoundedAndObeysCtrlC()
{
    QFETCH(Mode, mode);
    QFETCH(Phase, phase);
    QFETCH(QByteArray, ended);
    QFETCH(QByteArray, output);

    HostileServer server(mode, phase);
    QVERIFY(server.IsListening());
    Monitor monitor(server);
    QVERIFY(monitor.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.LinesOpened() > 0, OpenedWithinMs);
    if (!ended.isEmpty()) {
        QVERIFY(Ended(monitor.process));
        QCOMPARE(monitor.process.exitCode(), 1);
        QCOMPARE(monitor.process.readAllStandardError(), ended);
        return;
    }
    QTest::qWait(FloodMs);
    const qint64 peak = monitor.Peak();
    QVERIFY2(peak - m_quietPeak < qint64(ReceiveBuffer::Capacity) + MemorySlack,
             qPrintable(QStringLiteral("%1 MiB more").arg((peak - m_quietPeak) / (1024 * 1024))));
    QVERIFY(monitor.Interrupt());
    QVERIFY(Ended(monitor.process));
    QCOMPARE(monitor.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.process.exitCode(), 0);
    QCOMPARE(monitor.process.readAllStandardError(), QByteArray());
    QCOMPARE(FileBytes(monitor.out), output);
}

void CliHostileServerTest::CtrlCEndsTheOpen()
{
    // The server floods and never answers: the open would give up in its own time
    // and say so; Ctrl+C ends the tool before that, by the signal.
    HostileServer server(Mode::WillFloodUnread, Phase::WhileOpening);
    QVERIFY(server.IsListening());
    Monitor monitor(server);
    QVERIFY(monitor.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.Connections() > 0, OpenedWithinMs);
    QVERIFY(monitor.Interrupt());
    QVERIFY(Ended(monitor.process));
    QCOMPARE(monitor.process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(monitor.process.readAllStandardError(), QByteArray());
}

QTEST_GUILESS_MAIN(CliHostileServerTest)
#include "tst_cli_hostile_server.moc"
