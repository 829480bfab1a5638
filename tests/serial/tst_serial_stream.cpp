/*
 * Drives the serial component from the test's own thread while a pseudo-terminal plays the board.
 * Small exchanges send a few bytes, refill the component's buffer until the count fits, then take
 * them with Input. The big ones put the board's end on a second thread, because a transfer larger
 * than the line holds needs both ends working at once. What that thread leaves in plain locals is
 * read only after the join; flags shared with it are atomic.
 */
#include "tests/support/SerialLine.h"

#include <QTest>

#include <atomic>
#include <thread>

using enum SerialCode;

// Bytes both ways through the serial component, with a pseudo-terminal as the
// board: the own receive buffer, big transfers, an echoing board, a hang-up.
class SerialStreamTest : public QObject {
    Q_OBJECT
private slots:
    void BytesArrivingWhileBusyAreCounted_data();
    void BytesArrivingWhileBusyAreCounted();
    void InputLenRules();
    void CountClampsButNothingIsDropped();
    void MegabyteReceived_data();
    void MegabyteReceived();
    void MegabyteSent();
    void EchoingBoardDoesNotStall();
    void HangUp_data();
    void HangUp();
};

void SerialStreamTest::BytesArrivingWhileBusyAreCounted_data()
{
    QTest::addColumn<int>("leftInBuffer");
    QTest::newRow("own buffer empty") << 0;
    QTest::newRow("own buffer holds older bytes") << 3;
}

void SerialStreamTest::BytesArrivingWhileBusyAreCounted()
{
    QFETCH(int, leftInBuffer);
    SerialLine line;
    SerialPort &port = line.port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    // In the row with 0 older bytes this sends an empty array, and the wait below is met by a
    // count of 0.
    QVERIFY(line.peer.Send(QByteArray(leftInBuffer, 'o')));
    QTRY_COMPARE(WaitingAfterRefill(port), std::int16_t(leftInBuffer));

    // The user-interface thread is held while the board answers.
    QVERIFY(line.peer.Send(QByteArray(100, 'n')));
    // Both batches count together, 3 + 100 = 103 in the second row, and the single take below must
    // give the older bytes first.
    QTRY_COMPARE(WaitingAfterRefill(port), std::int16_t(leftInBuffer + 100));
    QCOMPARE(port.SetInputLen(0), Ok);
    std::string got;
    QCOMPARE(port.Input(got), Ok);
    QCOMPARE(QByteArray::fromStdString(got), QByteArray(leftInBuffer, 'o') + QByteArray(100, 'n'));
}

void SerialStreamTest::InputLenRules()
{
    SerialLine line;
    SerialPort &port = line.port;
    // A new port hands out one character per Input, and the setting can be read before the port is
    // open.
    QCOMPARE(port.InputLen(), std::int16_t(1));
    QCOMPARE(port.SetPortOpen(true), Ok);
    QVERIFY(line.peer.Send("0123456789"));
    QTRY_COMPARE(WaitingAfterRefill(port), std::int16_t(10));

    std::string got;
    QCOMPARE(port.Input(got), Ok);
    QCOMPARE(got, std::string("0"));
    QCOMPARE(port.InBufferCount(), std::int16_t(9));
    QCOMPARE(port.SetInputLen(4), Ok);
    // Input replaces what the string held: after "0" this take gives "1234", not "01234", and
    // leaves 5 of the 9 bytes.
    QCOMPARE(port.Input(got), Ok);
    QCOMPARE(got, std::string("1234"));
    QCOMPARE(port.SetInputLen(0), Ok);
    QCOMPARE(port.Input(got), Ok);
    QCOMPARE(got, std::string("56789"));
    // An empty buffer is no error: the result is Ok with an empty string.
    QCOMPARE(port.Input(got), Ok);
    QCOMPARE(got, std::string());
    QCOMPARE(port.InBufferCount(), std::int16_t(0));

    // A refused value leaves the last accepted one, 0, in force.
    QCOMPARE(port.SetInputLen(-1), InvalidValue);
    QCOMPARE(port.InputLen(), std::int16_t(0));
}

void SerialStreamTest::CountClampsButNothingIsDropped()
{
    SerialLine line;
    SerialPort &port = line.port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    const QByteArray sent = AllByteValues(40000);
    std::thread board([&] { line.peer.Send(sent); });
    // The count is a 16-bit number, so 40000 waiting bytes show as its largest value, 32767. Only
    // the number is clamped: the input collected below must still hold all 40000.
    QTRY_COMPARE_WITH_TIMEOUT(WaitingAfterRefill(port), std::int16_t(32767), 10000);
    board.join();
    QCOMPARE(port.SetInputLen(0), Ok);
    QCOMPARE(CollectInput(port, sent.size()), sent);
}

void SerialStreamTest::MegabyteReceived_data()
{
    QTest::addColumn<int>("inputLen");
    QTest::newRow("all waiting per read") << 0;
    QTest::newRow("one character per read") << 1;
}

void SerialStreamTest::MegabyteReceived()
{
    QFETCH(int, inputLen);
    SerialLine line;
    SerialPort &port = line.port;
    QCOMPARE(port.SetSettings("4000000,n,8,1"), Ok);
    QCOMPARE(port.SetPortOpen(true), Ok);
    QCOMPARE(port.SetInputLen(std::int16_t(inputLen)), Ok);

    const QByteArray sent = AllByteValues(1 << 20);
    std::atomic<bool> sentAll{false};
    std::thread board([&] { sentAll = line.peer.Send(sent); });
    const QByteArray got = CollectInput(port, sent.size());
    board.join();
    QVERIFY(sentAll);
    QCOMPARE(got.size(), sent.size());
    QVERIFY(got == sent);
}

void SerialStreamTest::MegabyteSent()
{
    SerialLine line;
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    const QByteArray sent = AllByteValues(1 << 20);
    QByteArray got;
    // The reader is started first, because SetOutput holds this thread until the line has room,
    // and nothing else here would make room.
    std::thread board([&] { got = line.peer.Receive(int(sent.size()), 20000); });
    QCOMPARE(line.port.SetOutput(StdBytes(sent)), Ok);
    board.join();
    QCOMPARE(got.size(), sent.size());
    QVERIFY(got == sent);
}

void SerialStreamTest::EchoingBoardDoesNotStall()
{
    SerialLine line;
    SerialPort &port = line.port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    const QByteArray sent = AllByteValues(1 << 20);

    // The board sends back everything it reads before it reads on.
    std::atomic<bool> echoing{true};
    std::thread board([&] {
        qsizetype echoed = 0;
        while (echoing && echoed < sent.size()) {
            // Receive may come back empty; the loop then looks at `echoing` again, so clearing the
            // flag ends the thread even when bytes went missing.
            const QByteArray piece = line.peer.Receive(4096, 20);
            if (!piece.isEmpty() && !line.peer.Send(piece))
                return;
            echoed += piece.size();
        }
    });
    // SetOutput has to take input in while it waits for room. Otherwise the echo fills the line,
    // the board blocks in Send and stops reading, and neither side can go on.
    const SerialCode written = port.SetOutput(StdBytes(sent));
    QCOMPARE(port.SetInputLen(0), Ok);
    const QByteArray echo = CollectInput(port, sent.size());
    echoing = false;
    board.join();

    QCOMPARE(written, Ok);
    QCOMPARE(echo.size(), sent.size());
    QVERIFY(echo == sent);
}

void SerialStreamTest::HangUp_data()
{
    QTest::addColumn<bool>("noticedByWrite");
    QTest::newRow("noticed by a write") << true;
    QTest::newRow("noticed by the poll") << false;
}

void SerialStreamTest::HangUp()
{
    QFETCH(bool, noticedByWrite);
    SerialLine line;
    SerialPort &port = line.port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    QVERIFY(line.peer.Send("before"));
    QTRY_COMPARE(WaitingAfterRefill(port), std::int16_t(6));

    line.peer.HangUp();
    // A write reports the loss through its own result; without one, the refill has to find it, and
    // the 6 bytes already taken must stay counted.
    if (noticedByWrite)
        QCOMPARE(port.SetOutput("x"), LineHungUp);
    else
        QTRY_VERIFY(WaitingAfterRefill(port) == 6 && port.HungUp());
    // A hang-up does not close the port: it stays open, with its buffer readable, until the
    // program closes it, and that also clears the hung-up state.
    QVERIFY(port.HungUp());
    QVERIFY(port.PortOpen());

    // What was taken before the hang-up is still delivered, then nothing.
    QCOMPARE(port.SetInputLen(0), Ok);
    std::string got;
    QCOMPARE(port.Input(got), Ok);
    QCOMPARE(got, std::string("before"));
    QCOMPARE(port.Input(got), Ok);
    QCOMPARE(got, std::string());
    QCOMPARE(port.InBufferCount(), std::int16_t(0));
    QCOMPARE(port.SetOutput("x"), LineHungUp);

    QCOMPARE(port.SetPortOpen(false), Ok);
    QVERIFY(!port.PortOpen());
    QVERIFY(!port.HungUp());

    // The device comes back: the same component opens it again.
    PtyPeer back;
    // Link 1 now leads to the new pseudo-terminal, so the next open reaches `back` and not the
    // dead line.
    QVERIFY(line.links.Link(1, back.DevicePath()));
    QCOMPARE(port.SetPortOpen(true), Ok);
    QCOMPARE(port.SetOutput("again"), Ok);
    QCOMPARE(back.Receive(5), QByteArray("again"));
    QVERIFY(back.Send("hi"));
    QTRY_COMPARE(WaitingAfterRefill(port), std::int16_t(2));
    QCOMPARE(port.SetPortOpen(false), Ok);
}

QTEST_APPLESS_MAIN(SerialStreamTest)
#include "tst_serial_stream.moc"
