#include "serial/LineWriter.h"
#include "serial/ReceiveBuffer.h"
#include "serial/SerialPort.h"
#include "tests/support/HostileServer.h"
#include "tests/support/ProcessMemory.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using enum SerialCode;
using Mode = HostileServer::Mode;
using Phase = HostileServer::Phase;

// The serial component on an RFC 2217 server that breaks the rules: whatever it
// sends, the line does bounded work per turn of the event loop (a timer on the
// thread keeps firing), its memory stays within the receive buffer and a few MiB,
// and the line ends (or the open fails) with a reason that says what the server did.
class HostileRfc2217Test : public QObject {
    Q_OBJECT
private slots:
    void LineStaysBounded_data();
    void LineStaysBounded();
};

namespace {

// What the line may use beyond its receive buffer: the data held while the line's
// settings are set, the socket's chunk, and the test's own allocations.
constexpr qint64 MemorySlack = 8 * 1024 * 1024;
// A timer of the interface thread fires every TickMs; a gap longer than this means a
// call held the thread. Generous, for a loaded machine and the sanitizers.
constexpr int TickMs = 20;
constexpr qsizetype ReadAtMost = 64 * 1024;
constexpr qint64 LongestGapMs = 1000;
// Well past the write time-out, so that a line whose answers the server leaves
// unread would have ended by then.
constexpr qint64 WatchMs = 2 * std::chrono::milliseconds(LineWriteTimeout).count() + 500;

}  // namespace

void HostileRfc2217Test::LineStaysBounded_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<SerialCode>("opened");
    // Ok: the line keeps running; else why it ends.
    QTest::addColumn<SerialCode>("fault");
    // What writing 8 MiB to the open line gives.
    QTest::addColumn<SerialCode>("written");
    // What the line must read first; empty when it is not looked at.
    QTest::addColumn<QByteArray>("readFirst");

    const QByteArray any;
    QTest::newRow("endless subnegotiation while opening")
        << Mode::EndlessSubnegotiation << Phase::WhileOpening << ServerMalformed << Ok << Ok << any;
    QTest::newRow("endless subnegotiation once open")
        << Mode::EndlessSubnegotiation << Phase::OnceOpen << Ok << ServerMalformed << ServerMalformed << any;
    // No answer ever comes: the open gives up in its time, as for a silent server.
    QTest::newRow("NOP flood while opening")
        << Mode::NopFlood << Phase::WhileOpening << SettingsRefused << Ok << Ok << any;
    QTest::newRow("NOP flood once open") << Mode::NopFlood << Phase::OnceOpen << Ok << Ok << Ok << any;
    QTest::newRow("WILL flood while opening, nothing read")
        << Mode::WillFloodUnread << Phase::WhileOpening << SettingsRefused << Ok << Ok << any;
    QTest::newRow("WILL flood once open, nothing read")
        << Mode::WillFloodUnread << Phase::OnceOpen << Ok << Ok << WriteTimedOut << any;
    // What the board sent during the opening is not handed on.
    QTest::newRow("data flood while opening")
        << Mode::DataFlood << Phase::WhileOpening << Ok << Ok << Ok << HostileServer::AfterOpenMarker();
    QTest::newRow("data flood once open")
        << Mode::DataFlood << Phase::OnceOpen << Ok << Ok << Ok << HostileServer::AfterOpenMarker();
    QTest::newRow("IAC split across segments")
        << Mode::SplitIac << Phase::OnceOpen << Ok << Ok << Ok << HostileServer::SplitIacData();
}

void HostileRfc2217Test::LineStaysBounded()
{
    QFETCH(Mode, mode);
    QFETCH(Phase, phase);
    QFETCH(SerialCode, opened);
    QFETCH(SerialCode, fault);
    QFETCH(SerialCode, written);
    QFETCH(QByteArray, readFirst);

    HostileServer server(mode, phase);
    QVERIFY(server.IsListening());
    const std::string toWrite(8 * 1024 * 1024, 'w');
    QVERIFY(ResetPeakMemory());
    const qint64 before = ProcessMemory(::getpid(), "VmRSS");
    QVERIFY(before > 0);

    SerialPort port;
    QCOMPARE(port.SetDevicePath(server.Address().toStdString()), Ok);
    QCOMPARE(port.SetPortOpen(true), opened);
    if (opened == Ok) {
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        tick.start(TickMs);
        sinceTick.start();
        QElapsedTimer watching;
        watching.start();
        QByteArray received;
        const auto done = [&] {
            return watching.elapsed() >= WatchMs && (fault == Ok || port.HungUp())
                   && received.size() >= readFirst.size();
        };
        while (!done() && watching.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // A little at a time, so that what the test holds stays small.
            if (received.size() < ReadAtMost)
                received += QByteArray::fromStdString(port.Take(ReadAtMost));
        }
        tick.stop();
        longestGap = std::max(longestGap, sinceTick.elapsed());
        QVERIFY2(longestGap < LongestGapMs, qPrintable(QString::number(longestGap)));
        QCOMPARE(port.HungUp(), fault != Ok);
        QCOMPARE(port.LineFault(), fault);
        if (!readFirst.isEmpty())
            QCOMPARE(received.left(readFirst.size()), readFirst);
        QCOMPARE(port.SetOutput(toWrite), written);
    }
    const qint64 peak = ProcessMemory(::getpid(), "VmHWM");
    QVERIFY2(peak - before < qint64(ReceiveBuffer::Capacity) + MemorySlack,
             qPrintable(QStringLiteral("%1 MiB more").arg((peak - before) / (1024 * 1024))));
}

QTEST_GUILESS_MAIN(HostileRfc2217Test)
#include "tst_hostile_rfc2217.moc"
