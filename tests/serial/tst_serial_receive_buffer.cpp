#include "tests/support/SerialLine.h"

#include <QDeadlineTimer>
#include <QTest>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using enum SerialCode;

// The component's own receive buffer under a board that sends far more than the
// program takes, and the notice it gives when bytes reach an empty buffer.
class SerialReceiveBufferTest : public QObject {
    Q_OBJECT
private slots:
    void FullBufferHoldsTheSenderBack();
    void WriteWithAFullBufferWaitsWithoutSpinning();
    void ArrivalIsAnnouncedOnlyIntoAnEmptyBuffer();
    void ArrivalDuringACallIsAnnouncedAfterIt();
    void WaitForInput_data();
    void WaitForInput();
};

namespace {

// Writes `bytes` to the board's end from a thread of its own, counting what the
// line has taken so far; gives up after a while without progress.
class CountingSender {
public:
    CountingSender(PtyPeer &peer, const QByteArray &bytes)
        : m_thread([this, &peer, bytes] {
              qsizetype idleRounds = 0;
              while (m_sent < bytes.size() && !m_stop && idleRounds < 2000) {
                  const qsizetype left = bytes.size() - m_sent;
                  const ssize_t n = ::write(peer.MasterFd(), bytes.constData() + m_sent,
                                            size_t(std::min<qsizetype>(left, 64 * 1024)));
                  if (n > 0) {
                      m_sent += n;
                      idleRounds = 0;
                      continue;
                  }
                  pollfd p{peer.MasterFd(), POLLOUT, 0};
                  ::poll(&p, 1, 10);
                  ++idleRounds;
              }
          })
    { }
    ~CountingSender()
    {
        m_stop = true;
        m_thread.join();
    }
    qsizetype Sent() const { return m_sent; }

private:
    std::atomic<qsizetype> m_sent{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Runs the event loop while nothing takes: the component fills its buffer, then
// stops reading, and the sender waits. How long the filling takes depends on the
// machine's load: waits (bounded) until the sender has been held for a while, and
// returns how much it had sent then (-1 when it never was held).
qsizetype SentOnceHeld(const CountingSender &sender)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const qsizetype before = sender.Sent();
        QTest::qWait(300);  // a span with no progress: the sender is held
        if (sender.Sent() == before && before > 0)
            return before;
    }
    return -1;
}

std::chrono::nanoseconds ThreadProcessorTime()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

void SerialReceiveBufferTest::FullBufferHoldsTheSenderBack()
{
    SerialLine line;
    SerialPort &port = line.port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    const QByteArray flood = AllByteValues(24 << 20);
    CountingSender sender(line.peer, flood);

    // The event loop runs and nothing takes: the component fills its buffer, then
    // stops reading, and the sender waits. How long the filling takes depends on the
    // machine's load: first the line takes far more than the kernel holds, then a
    // span comes in which the sender gets nothing further through.
    QTRY_VERIFY_WITH_TIMEOUT(sender.Sent() > (1 << 20), 20000);
    const qsizetype held = SentOnceHeld(sender);
    QVERIFY2(held > (1 << 20) && held < (8 << 20), qPrintable(QString::number(held)));

    // Taking lets it go on, and every byte arrives, in order.
    QCOMPARE(port.SetInputLen(0), Ok);
    const QByteArray got = CollectInput(port, flood.size(), 60000);
    QCOMPARE(got.size(), flood.size());
    QVERIFY(got == flood);
}

// A write that finds no room on the line while the receive buffer is full waits
// for room alone: input the buffer cannot take must not wake it. Told apart by the
// processor time the writing thread spends while the board keeps the line blocked.
void SerialReceiveBufferTest::WriteWithAFullBufferWaitsWithoutSpinning()
{
    SerialLine line;
    SerialPort &port = line.port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    CountingSender sender(line.peer, AllByteValues(24 << 20));
    QVERIFY(SentOnceHeld(sender) > 0);

    // More than the pseudo-terminal holds: the board takes none of it for a while,
    // then all of it.
    const QByteArray sent = AllByteValues(1 << 20);
    constexpr auto Blocked = std::chrono::milliseconds(600);
    QByteArray got;
    std::thread board([&] {
        std::this_thread::sleep_for(Blocked);
        got = line.peer.Receive(int(sent.size()), 20000);
    });
    const auto wallBefore = std::chrono::steady_clock::now();
    const auto processorBefore = ThreadProcessorTime();
    const SerialCode written = port.SetOutput(StdBytes(sent));
    const auto processor = ThreadProcessorTime() - processorBefore;
    const auto wall = std::chrono::steady_clock::now() - wallBefore;
    board.join();

    QCOMPARE(written, Ok);
    QVERIFY(got == sent);
    QVERIFY(wall >= Blocked / 2);
    // A write that spins spends about all of its wall time; one that waits, little.
    QVERIFY2(processor * 4 < wall, qPrintable(QStringLiteral("%1 ms of processor time in %2 ms")
                                                  .arg(processor.count() / 1e6)
                                                  .arg(wall.count() / 1e6)));
}

void SerialReceiveBufferTest::ArrivalIsAnnouncedOnlyIntoAnEmptyBuffer()
{
    SerialLine line;
    SerialPort &port = line.port;
    int announced = 0;
    bool insideCall = false;
    bool calledInside = false;
    port.SetArrivalHandler([&] {
        ++announced;
        calledInside = calledInside || insideCall;
    });
    QCOMPARE(port.SetPortOpen(true), Ok);
    QTest::qWait(50);  // a span in which nothing arrives, and nothing is told
    QCOMPARE(announced, 0);

    QVERIFY(line.peer.Send("a"));
    QTRY_COMPARE(announced, 1);
    // More bytes behind ones still waiting: no new notice.
    QVERIFY(line.peer.Send("b"));
    QTRY_COMPARE(WaitingAfterRefill(port), std::int16_t(2));
    QTest::qWait(50);  // a span in which a second notice would come
    QCOMPARE(announced, 1);

    insideCall = true;
    QCOMPARE(port.Take(SerialPort::AllWaiting), std::string("ab"));
    insideCall = false;
    // Taking the last bytes does not end the burst: the program polls on, and its
    // takes read what comes next from the line, without a notice.
    QVERIFY(line.peer.Send("c"));
    QVERIFY(line.peer.AwaitAtConsole(1));
    QCOMPARE(port.InBufferCount(), std::int16_t(0));  // the count only reports
    std::string taken;  // gathered, as a take may come before the line is read again
    QTRY_VERIFY((taken += port.Take(SerialPort::AllWaiting)) == "c");
    // Neither a take nor a count that finds nothing ends it: only the program
    // re-arming the notice does, and then an arrival that came meanwhile is told.
    QCOMPARE(port.Take(SerialPort::AllWaiting), std::string());
    QCOMPARE(port.InBufferCount(), std::int16_t(0));
    QVERIFY(line.peer.Send("d"));
    QTest::qWait(50);  // a span in which no notice may come before the re-arm
    QCOMPARE(announced, 1);
    port.RearmArrivalNotice();
    QTRY_COMPARE(announced, 2);
    QCOMPARE(port.Take(SerialPort::AllWaiting), std::string("d"));
    QVERIFY(!calledInside);
}

void SerialReceiveBufferTest::ArrivalDuringACallIsAnnouncedAfterIt()
{
    SerialLine line;
    SerialPort &port = line.port;
    int announced = 0;
    bool insideCall = false;
    bool calledInside = false;
    port.SetArrivalHandler([&] {
        ++announced;
        calledInside = calledInside || insideCall;
    });
    QCOMPARE(port.SetPortOpen(true), Ok);

    // The thread is held (as in a pause of 10 ms) while the board answers; the
    // pause's refill takes the bytes in, and the notice waits for the event loop.
    const QDeadlineTimer pauseEnds(10);
    QVERIFY(line.peer.Send("late"));
    QVERIFY(line.peer.AwaitAtConsole(4));
    QThread::msleep(std::max<qint64>(pauseEnds.remainingTime(), 0));  // the rest of the pause
    insideCall = true;
    port.Refill();
    QCOMPARE(port.InBufferCount(), std::int16_t(4));
    insideCall = false;
    QCOMPARE(announced, 0);
    QTRY_COMPARE(announced, 1);
    QVERIFY(!calledInside);
}

void SerialReceiveBufferTest::WaitForInput_data()
{
    QTest::addColumn<QString>("board");  // what the board's end does
    QTest::addColumn<bool>("waiting");

    QTest::newRow("bytes already there") << "before" << true;
    QTest::newRow("bytes come during the wait") << "during" << true;
    QTest::newRow("nothing comes") << "silent" << false;
    QTest::newRow("line hung up") << "hang up" << false;
    QTest::newRow("port closed") << "closed" << false;
}

// The wait blocks on the line until bytes come, then leaves them for a take; it
// gives up at its timeout, and at once on a line that is gone. It never spins.
void SerialReceiveBufferTest::WaitForInput()
{
    QFETCH(QString, board);
    QFETCH(bool, waiting);

    SerialLine line;
    SerialPort &port = line.port;
    if (board != "closed")
        QCOMPARE(port.SetPortOpen(true), Ok);
    if (board == "before")
        QVERIFY(line.peer.Send("ab"));
    if (board == "hang up")
        line.peer.HangUp();
    constexpr auto Timeout = std::chrono::milliseconds(400);
    std::thread sender([&] {
        if (board == "during") {
            std::this_thread::sleep_for(Timeout / 4);
            line.peer.Send("ab");
        }
    });
    const auto wallBefore = std::chrono::steady_clock::now();
    const auto processorBefore = ThreadProcessorTime();
    const bool got = port.WaitForInput(Timeout);
    const auto processor = ThreadProcessorTime() - processorBefore;
    const auto wall = std::chrono::steady_clock::now() - wallBefore;
    sender.join();

    QCOMPARE(got, waiting);
    QCOMPARE(port.Take(SerialPort::AllWaiting), std::string(waiting ? "ab" : ""));
    if (board == "silent")
        QVERIFY(wall >= Timeout / 2);
    if (board == "hang up" || board == "closed")
        QVERIFY(wall < Timeout);
    QVERIFY2(processor * 4 < wall + std::chrono::milliseconds(4),
             qPrintable(QStringLiteral("%1 ms of processor time in %2 ms")
                            .arg(processor.count() / 1e6)
                            .arg(wall.count() / 1e6)));
}

QTEST_MAIN(SerialReceiveBufferTest)
#include "tst_serial_receive_buffer.moc"
