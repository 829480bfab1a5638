/*
 * Runs a real BoardController, and in one test a bare serial port, against a pseudo-terminal whose
 * far end the test reads and writes as the board. Drive sends an eight-character frame and then
 * pauses with the event loop running, so timers set before the call can stop the sequence or try
 * to start another one from inside it. The last test sends spaced bursts into the port and takes
 * them through the receive filter, checking that each arrival still points at the right byte.
 */
#include "device/BoardController.h"
#include "device/ReceivePoll.h"
#include "tests/support/PauseBounds.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/SerialLine.h"

#include <QTest>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The controller on a pseudo-terminal board linked as com1, at 9600 baud: each
// pause lasts factor x 45 ms.
struct StoppableBoard {
    // Members are destroyed in reverse order, so the controller goes before the pseudo-terminal
    // and the links it was opened through.
    PortLinks links;
    PtyPeer board;
    BoardController controller;

    explicit StoppableBoard(std::int32_t factor)
    {
        links.Link(1, board.DevicePath());
        controller.ChooseLineSettings("9600,N,8,1");
        controller.SetDelayFactor(factor);
    }
};

// `bursts` sent 300 ms apart, each read into the component before the next;
// false when one did not arrive.
bool SendApart(SerialLine &line, const QByteArrayList &bursts)
{
    // Nothing is taken from the port between bursts, so the wait compares with the running total:
    // for abc and def it waits for 3 bytes, then for 6. Codes the filter drops count here too, as
    // filtering happens at the take.
    qsizetype sent = 0;
    for (const QByteArray &burst : bursts) {
        if (sent > 0)
            QTest::qSleep(300);
        sent += burst.size();
        if (!line.peer.Send(burst)
            || !QTest::qWaitFor([&] { return WaitingAfterRefill(line.port) >= sent; }, 5000))
            return false;
    }
    return true;
}

}  // namespace

// The controller's waits run the event loop; Stop ends a sequence between two
// frames; arrivals travel with the bytes through the receive poll.
class SequenceStopTest : public QObject {
    Q_OBJECT
private slots:
    void PauseRunsTheEventLoopAndKeepsItsLength();
    void StopCutsThePauseAfterTheFrame();
    void NoSequenceStartsInsideAnother();
    void ArrivalsFollowTheirBytesPastTheFilter_data();
    void ArrivalsFollowTheirBytesPastTheFilter();
};

void SequenceStopTest::PauseRunsTheEventLoopAndKeepsItsLength()
{
    // Factor 8 gives a pause of 8 x 45 = 360 ms, room for about 36 ticks of the 10 ms timer; the
    // check below asks for 10, which leaves slack for a busy machine.
    StoppableBoard line(8);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    Outcome outcome;
    const auto took = Timed([&] { outcome = line.controller.Drive('F', 5); });
    QVERIFY(outcome.Succeeded());
    QCOMPARE(line.board.Receive(8), QByteArray("F5000000"));
    const QString missed = PauseMissesItsRule(took, line.controller.PauseNow().length);
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    // 360 ms of pause: a loop that ran throughout ticked far more than a few times.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
}

void SequenceStopTest::StopCutsThePauseAfterTheFrame()
{
    // Factor 100 asks for a pause of 4500 ms. Stop comes after 200 ms, so a run under 2 s shows
    // that the pause was cut and not waited out.
    StoppableBoard line(100);
    // This shot can fire only because Drive runs the event loop while it pauses; a blocking wait
    // would deliver it after Drive had returned.
    QTimer::singleShot(200, &line.controller, [&line] { line.controller.Stop(); });
    Outcome outcome;
    const auto took = Timed([&] { outcome = line.controller.Drive('B', 3); });

    QCOMPARE(outcome.ending, Ending::Stopped);
    QVERIFY(!outcome.Succeeded());
    QCOMPARE(line.controller.Reason(outcome), QStringLiteral("stopped during the pause after its frame"));
    // Stop does not tear a frame: the board has all eight characters, and only the pause after
    // them was shortened.
    QCOMPARE(line.board.Receive(8), QByteArray("B3000000"));
    QVERIFY2(took < 2s, qPrintable(QString::number(took.count())));
    QVERIFY(!line.controller.Running());
    QVERIFY(!line.controller.MSComm1().Stopping());
    // A stop asked while none runs changes nothing for the next one.
    line.controller.Stop();
    // Factor 1 brings the pause down to 45 ms. The next Drive must succeed, which it would not if
    // the earlier Stop were remembered.
    line.controller.SetDelayFactor(1);
    QVERIFY(line.controller.Drive('S', 0).Succeeded());
    QCOMPARE(line.board.Receive(8), QByteArray("S0000000"));
}

void SequenceStopTest::NoSequenceStartsInsideAnother()
{
    // Factor 6 pauses for 270 ms, so the calls made at 100 ms fall inside the outer Drive's pause.
    StoppableBoard line(6);
    QList<Outcome> inside;
    QTimer::singleShot(100, &line.controller, [&] {
        BoardSettings settings;
        inside << line.controller.Drive('L', 1) << line.controller.ReadBack(settings)
               << line.controller.Connect() << line.controller.Disconnect();
    });
    QVERIFY(line.controller.Drive('R', 2).Succeeded());

    QCOMPARE(inside.size(), 4);
    for (const Outcome &outcome : inside)
        QCOMPARE(outcome.ending, Ending::Busy);
    // Just the outer frame reached the board, so the refused calls wrote nothing. The port is
    // still open below because the inner Disconnect was refused as well.
    QCOMPARE(line.board.ReceiveAll(), QByteArray("R2000000"));
    QVERIFY(line.controller.IsOpen());
}

void SequenceStopTest::ArrivalsFollowTheirBytesPastTheFilter_data()
{
    QTest::addColumn<QByteArrayList>("bursts");
    QTest::addColumn<QByteArray>("delivered");
    QTest::addColumn<QList<int>>("offsets");  // where each arrival begins in what was delivered

    QTest::newRow("two bursts") << QByteArrayList{"abc", "def"} << QByteArray("abcdef") << QList<int>{0, 3};
    // The first burst is 4 bytes on the line but 2 after the filter, so the second one begins at
    // offset 2, not 4.
    QTest::newRow("dropped codes move the later burst")
        << QByteArrayList{"a\x01\x02z", "cd"} << QByteArray("azcd") << QList<int>{0, 2};
    // A burst with no byte left gets no arrival of its own; the next one takes offset 0.
    QTest::newRow("a burst the filter drops whole")
        << QByteArrayList{"\x01\x02", "xy"} << QByteArray("xy") << QList<int>{0};
    QTest::newRow("three bursts") << QByteArrayList{"1", "22", "333"} << QByteArray("122333")
                                  << QList<int>{0, 1, 3};
}

void SequenceStopTest::ArrivalsFollowTheirBytesPastTheFilter()
{
    QFETCH(QByteArrayList, bursts);
    QFETCH(QByteArray, delivered);
    QFETCH(QList<int>, offsets);
    SerialLine line;
    QCOMPARE(line.port.SetSettings("115200,n,8,1"), SerialCode::Ok);
    QCOMPARE(line.port.SetPortOpen(true), SerialCode::Ok);
    QVERIFY(SendApart(line, bursts));

    QByteArray got;
    std::vector<ByteArrival> arrivals;
    QCOMPARE(TakeReceivedWithArrivals(line.port,
                                      [&](std::string_view piece, const std::vector<ByteArrival> &a) {
                                          // The text grows with each piece handed over, while
                                          // arrivals keeps just the list that came with the last
                                          // one.
                                          got.append(piece.data(), qsizetype(piece.size()));
                                          arrivals = a;
                                      }),
             PollTake::All);

    QCOMPARE(got, delivered);
    QList<int> at;
    for (const ByteArrival &arrival : arrivals)
        at << int(arrival.offset);
    QCOMPARE(at, offsets);
    // Each later burst came some 300 ms after the one before.
    for (size_t i = 1; i < arrivals.size(); ++i) {
        const std::int64_t apart = arrivals[i].msSinceEpoch - arrivals[i - 1].msSinceEpoch;
        // The lower bound sits a little under the 300 ms sleep to allow for clock rounding, and
        // the upper one allows for a slow machine. Rows with one arrival skip this loop.
        QVERIFY2(apart >= 250 && apart <= 2000, qPrintable(QString::number(apart)));
    }
}

QTEST_GUILESS_MAIN(SequenceStopTest)
#include "tst_sequence_stop.moc"
