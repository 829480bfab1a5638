#include "device/ReceivePoll.h"
#include "tests/support/SerialLine.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

using enum SerialCode;

// The poll's bulk take against the character-by-character poll it replaces: the
// same bytes through two real lines must give the log the same characters.
class ReceivePollBulkTest : public QObject {
    Q_OBJECT
private slots:
    void BulkTakeEqualsOneCharacterARead_data();
    void BulkTakeEqualsOneCharacterARead();
    void InputLenInForceIsKept();
    void PieceByPieceTakeSaysWhetherBytesWereLeft();
};

namespace {

// One tick of the poll as one character a read (InputLen 1): read, drop codes
// below 10, until a read gives nothing.
std::string OneCharacterARead(SerialPort &port)
{
    std::string log;
    std::string c;
    while (port.Input(c) == Ok && !c.empty()) {
        if (static_cast<unsigned char>(c[0]) >= 10)
            log += c;
    }
    return log;
}

// Sends `bytes` from a thread while `tick` runs until the board has sent all and
// nothing more comes; returns everything the ticks gave.
template <typename Tick>
QByteArray Received(const std::string &settings, const QByteArray &bytes, Tick tick,
                    qsizetype *largestTick = nullptr)
{
    SerialLine line;
    if (line.port.SetSettings(settings) != Ok || line.port.SetPortOpen(true) != Ok)
        return "not open";
    std::atomic<bool> sentAll{false};
    std::thread board([&] { sentAll = line.peer.Send(bytes); });
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    qsizetype largest = 0;
    int quiet = 0;
    while (clock.elapsed() < 30000 && quiet < 20) {
        const std::string taken = tick(line.port);
        got.append(taken.data(), qsizetype(taken.size()));
        largest = std::max(largest, qsizetype(taken.size()));
        quiet = sentAll && taken.empty() ? quiet + 1 : 0;
        if (taken.empty())
            QThread::msleep(1);
    }
    board.join();
    if (largestTick)
        *largestTick = largest;
    return got;
}

QByteArray Repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

}  // namespace

void ReceivePollBulkTest::BulkTakeEqualsOneCharacterARead_data()
{
    // With parity the kernel marks 0xFF bytes and the component undoes the marks.
    QTest::addColumn<std::string>("settings");
    QTest::addColumn<QByteArray>("sent");
    const std::string plain = "115200,n,8,1";
    const std::string parity = "115200,e,8,1";
    QByteArray allCodes;
    for (int code = 0; code < 256; ++code)
        allCodes.append(char(code));

    const QByteArray marks("\xff\x00"
                           "A\xff\xff\xff\x00\x00",
                           8);
    QTest::newRow("reply with CR LF") << plain << QByteArray("OK\r\n");
    QTest::newRow("only codes 0 to 9") << plain << QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10);
    QTest::newRow("codes 9 to 14 at the edge of the filter")
        << plain << QByteArray("\x09\x0a\x0b\x0c\x0d\x0e");
    QTest::newRow("NUL and 0xFF among text") << plain
                                             << QByteArray("a\x00"
                                                           "b\xff"
                                                           "c\x00\x00\xff\xff",
                                                           9);
    QTest::newRow("bytes that look like parity marks") << plain << marks;
    QTest::newRow("bytes that look like parity marks, parity on") << parity << marks;
    QTest::newRow("every code, many times") << plain << Repeated(allCodes, 400);
    QTest::newRow("every code, parity on") << parity << Repeated(allCodes, 400);
    QTest::newRow("filtered codes in long runs")
        << plain << Repeated(QByteArray(5000, '\x05') + "line\r\n", 200);
    // More than one tick moves and than the component's buffer holds.
    QTest::newRow("a flood of every code") << plain << AllByteValues(5 << 20);
}

void ReceivePollBulkTest::BulkTakeEqualsOneCharacterARead()
{
    QFETCH(std::string, settings);
    QFETCH(QByteArray, sent);
    qsizetype largestTick = 0;
    const auto bulkTake = [](SerialPort &port) { return TakeReceived(port); };
    const QByteArray bulk = Received(settings, sent, bulkTake, &largestTick);
    const QByteArray single = Received(settings, sent, OneCharacterARead);
    QCOMPARE(bulk.size(), single.size());
    QVERIFY(bulk == single);
    qsizetype passing = 0;
    for (char c : sent)
        passing += static_cast<unsigned char>(c) >= 10 ? 1 : 0;
    QCOMPARE(single.size(), passing);
    // A flood is spread over many ticks: one tick's work stays bounded.
    QVERIFY2(largestTick <= (2 << 20), qPrintable(QString::number(largestTick)));
}

void ReceivePollBulkTest::InputLenInForceIsKept()
{
    SerialLine line;
    SerialPort &port = line.port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    QVERIFY(line.peer.Send("x\x01y"));
    QTRY_COMPARE(port.InBufferCount(), std::int16_t(3));
    QCOMPARE(TakeReceived(port), std::string("xy"));
    QCOMPARE(port.InputLen(), std::int16_t(1));

    QCOMPARE(port.SetInputLen(0), Ok);
    QCOMPARE(TakeReceived(port), std::string());
    QCOMPARE(port.InputLen(), std::int16_t(0));
    QCOMPARE(port.SetPortOpen(false), Ok);
    QCOMPARE(TakeReceived(port), std::string());
}

void ReceivePollBulkTest::PieceByPieceTakeSaysWhetherBytesWereLeft()
{
    SerialLine line;
    SerialPort &port = line.port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    std::string got;
    const auto collect = [&got](std::string_view piece) { got.append(piece); };

    // All of it taken: nothing left.
    QVERIFY(line.peer.Send("abc\x01"));
    QTRY_COMPARE(port.InBufferCount(), std::int16_t(4));
    QCOMPARE(TakeReceived(port, collect), PollTake::All);
    QCOMPARE(got, std::string("abc"));
    QCOMPARE(TakeReceived(port, collect), PollTake::Nothing);

    // Far more waiting than one tick moves: the take stops with bytes left, and
    // later takes bring the rest, every byte in order.
    got.clear();
    const QByteArray flood = Repeated("0123456789abcdef\r\n", 200000);
    std::atomic<bool> sentAll{false};
    std::thread board([&] { sentAll = line.peer.Send(flood); });
    QTRY_VERIFY_WITH_TIMEOUT(sentAll, 30000);
    board.join();
    QCOMPARE(TakeReceived(port, collect), PollTake::More);
    QVERIFY(got.size() < size_t(flood.size()));
    QElapsedTimer clock;
    clock.start();
    while (got.size() < size_t(flood.size()) && clock.elapsed() < 10000)
        TakeReceived(port, collect);
    QCOMPARE(QByteArray::fromStdString(got), flood);
    QCOMPARE(TakeReceived(port, collect), PollTake::Nothing);
}

QTEST_MAIN(ReceivePollBulkTest)
#include "tst_receive_poll_bulk.moc"
