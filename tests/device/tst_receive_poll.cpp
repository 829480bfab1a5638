/*
 * Drives the receive poll and the two send calls, SendCommand and SendFrameAndPause, with
 * line.peer playing the board and line.port the console's end. A test puts bytes in at one end and
 * compares what comes out at the other. TakeTicks stands in for the console's repeated polling: it
 * gathers filtered characters until the expected number is there or its time is up, so the tests
 * need no fixed waits. Where the board has to act while the port is in use, it runs on its own
 * thread, which is joined before results are checked.
 */
#include "device/Motion.h"
#include "device/Pacing.h"
#include "device/ReceivePoll.h"
#include "device/Terminal.h"
#include "serial/SerialPort.h"
#include "tests/support/PauseBounds.h"
#include "tests/support/SerialLine.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <thread>

using enum SerialCode;

namespace {

// Takes with the poll, tick after tick, until `count` characters came or 10 s passed.
QByteArray TakeTicks(SerialPort &port, qsizetype count)
{
    QByteArray taken;
    QElapsedTimer clock;
    clock.start();
    // A tick is appended whole, so the result can be longer than count and a comparison then shows
    // the surplus. With count 0 the loop never runs and the line is not read. A lost byte ends in
    // a failed comparison after the time limit, not in a hang.
    while (taken.size() < count && clock.elapsed() < 10000) {
        const std::string tick = TakeReceived(port);
        if (tick.empty())
            QTest::qSleep(1);
        taken.append(tick.data(), qsizetype(tick.size()));
    }
    return taken;
}

bool OpenAt115200(SerialLine &line)
{
    // The settings go in first, and a refused setting leaves the port unopened because && stops
    // there.
    return line.port.SetSettings("115200,n,8,1") == Ok && line.port.SetPortOpen(true) == Ok;
}

}  // namespace

// What moves between the line and the console outside the settings sequences: the
// receive poll's take with its filter, a typed command, a Driving-tab frame. On a
// pseudo-terminal line, with no window.
class ReceivePollTest : public QObject {
    Q_OBJECT
private slots:
    void PollFilter_data();
    void PollFilter();
    void AllByteValuesAboveNine();
    void NothingWaitingTakesNothing();
    void CommandGoesOutAsTyped_data();
    void CommandGoesOutAsTyped();
    void MotionFrameWholeThenThePause();
    void ClosedPortFailsEachStep();
};

void ReceivePollTest::PollFilter_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("taken");

    QTest::newRow("reply with CR LF") << QByteArray("OK\r\n") << QByteArray("OK\r\n");
    QTest::newRow("codes 0, 7 and 9 dropped") << QByteArray("\x00\x07\x09", 3) << QByteArray();
    QTest::newRow("codes 10 to 13 kept") << QByteArray("\x0a\x0b\x0c\x0d") << QByteArray("\x0a\x0b\x0c\x0d");
    // The literal is split because a hex escape takes in every hex digit after it: "\x00b" would
    // be one character. The length 5 is given since the NUL would otherwise end the text after
    // "a".
    QTest::newRow("dropped codes inside text") << QByteArray("a\x00"
                                                             "b\x01"
                                                             "c",
                                                             5)
                                               << QByteArray("abc");
    QTest::newRow("bytes above 127") << QByteArray("\x80\xe8\xff") << QByteArray("\x80\xe8\xff");
}

void ReceivePollTest::PollFilter()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, taken);

    SerialLine line;
    QVERIFY(OpenAt115200(line));
    // The "#" passes the filter and marks the end. Without it, a row whose codes are all dropped
    // would expect nothing and pass without a single poll.
    QVERIFY(line.peer.Send(sent + "#"));
    const QByteArray got = TakeTicks(line.port, taken.size() + 1);
    QCOMPARE(got, taken + "#");
    QCOMPARE(line.port.InputLen(), std::int16_t(1));
}

void ReceivePollTest::AllByteValuesAboveNine()
{
    SerialLine line;
    QVERIFY(OpenAt115200(line));
    QByteArray sent;
    // 64 rounds of 256 codes make 16384 bytes; each round loses codes 0 to 9, so 64 * 246 = 15744
    // are expected back.
    for (int round = 0; round < 64; ++round)
        for (int code = 0; code < 256; ++code)
            sent.append(char(code));
    QByteArray expected;
    for (char c : sent)
        if (static_cast<unsigned char>(c) >= 10)
            expected.append(c);

    // More than the pseudo-terminal buffers: the board writes from its own thread
    // while the poll drains the line.
    bool sentAll = false;
    std::thread writer([&] { sentAll = line.peer.Send(sent); });
    const QByteArray got = TakeTicks(line.port, expected.size());
    // The join comes before any check: a failing check returns from the slot, and destroying a
    // thread still joinable ends the program. It also makes sentAll, a plain bool, ready to read
    // here.
    writer.join();
    QVERIFY(sentAll);
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(got, expected);
}

void ReceivePollTest::NothingWaitingTakesNothing()
{
    SerialLine line;
    QVERIFY(OpenAt115200(line));
    QCOMPARE(TakeReceived(line.port), std::string());
    // A closed port has nothing waiting either.
    SerialLine closed;
    QVERIFY(closed.peer.Send("unread"));
    QCOMPARE(TakeReceived(closed.port), std::string());
}

void ReceivePollTest::CommandGoesOutAsTyped_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("waiting");  // on the line before Enter
    QTest::addColumn<QByteArray>("taken");  // the command's one read
    QTest::addColumn<QByteArray>("leftOver");  // for the poll

    QTest::newRow("text as typed, no line end added")
        << QByteArray("abc") << QByteArray() << QByteArray() << QByteArray();
    // Code 7 is one the poll would drop, so getting it back shows that the command's own read
    // bypasses the filter.
    QTest::newRow("empty command writes nothing, takes one character unfiltered")
        << QByteArray() << QByteArray("\x07xy", 3) << QByteArray("\x07", 1) << QByteArray("xy");
    QTest::newRow("a command takes one waiting character")
        << QByteArray("status") << QByteArray("OK") << QByteArray("O") << QByteArray("K");
}

void ReceivePollTest::CommandGoesOutAsTyped()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, waiting);
    QFETCH(QByteArray, taken);
    QFETCH(QByteArray, leftOver);

    SerialLine line;
    QVERIFY(OpenAt115200(line));
    QVERIFY(line.peer.Send(waiting));
    // The command reads just once, so the waiting bytes must have arrived before it is sent.
    QTRY_COMPARE(WaitingAfterRefill(line.port), std::int16_t(waiting.size()));

    // Filled beforehand so that a command that reads nothing has to clear it, as the "abc" row
    // expects.
    std::string got = "stale";
    QCOMPARE(SendCommand(line.port, command.toStdString(), got), Ok);

    QCOMPARE(QByteArray::fromStdString(got), taken);
    QCOMPARE(line.peer.Receive(int(command.size())), command);
    QCOMPARE(line.peer.ReceiveAll(), QByteArray());  // no terminator
    QCOMPARE(TakeTicks(line.port, leftOver.size()), leftOver);
}

// A Driving-tab frame goes out in one piece; the call returns after the pause, and
// the board's answer is left waiting for the poll.
void ReceivePollTest::MotionFrameWholeThenThePause()
{
    SerialLine line;
    QVERIFY(OpenAt115200(line));
    std::thread board([&line] {
        if (line.peer.Receive(8) == "F5000000")
            line.peer.Send("fwd;");
    });

    SerialCode sent = Ok;
    // Factor 2 asks for two pacing units at the line's 115200 baud, the length checked below.
    const auto took = Timed([&] { sent = SendFrameAndPause(line.port, "F5000000", 2); });
    board.join();

    QCOMPARE(sent, Ok);
    const QString missed = PauseMissesItsRule(took, 2 * PacingUnit(115200));
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QCOMPARE(TakeTicks(line.port, 4), QByteArray("fwd;"));
}

void ReceivePollTest::ClosedPortFailsEachStep()
{
    SerialLine line;
    std::string taken;
    QCOMPARE(SendCommand(line.port, "abc", taken), PortNotOpen);
    QCOMPARE(SendFrameAndPause(line.port, "F5000000", 1), PortNotOpen);
    QCOMPARE(line.peer.ReceiveAll(), QByteArray());
}

QTEST_APPLESS_MAIN(ReceivePollTest)
#include "tst_receive_poll.moc"
