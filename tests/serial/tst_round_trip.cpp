#include "serial/RoundTripWindow.h"
#include "serial/SerialPort.h"
#include "tests/support/BoardLine.h"
#include "tests/support/PauseBounds.h"

#include <QTest>

#include <chrono>

using enum SerialCode;
using namespace std::chrono_literals;

// The round trip a line reports for the pause: none on a local device, a measured
// one through a network serial server, and how answers move it.
class RoundTripTest : public QObject {
    Q_OBJECT
private slots:
    void OfTheLine_data();
    void OfTheLine();
    void StalledServerRaisesIt();
    void KeepsTheSlowestOfTheLastFew_data();
    void KeepsTheSlowestOfTheLastFew();
};

void RoundTripTest::OfTheLine_data()
{
    QTest::addColumn<Carrier>("carrier");
    QTest::newRow("pseudo-terminal") << Carrier::Device;
    QTest::newRow("rfc2217 through ser2net") << Carrier::Rfc2217;
    QTest::newRow("raw TCP through ser2net") << Carrier::RawTcp;
}

// Zero while closed and on a device; on loopback a network line's is there, and far
// below anything that would make the pause noticeably longer.
void RoundTripTest::OfTheLine()
{
    QFETCH(Carrier, carrier);
    BoardLine line(carrier);
    QString why;
    QVERIFY2(line.IsReady(why), qPrintable(why));
    QCOMPARE(line.port.RoundTrip(), 0us);

    QCOMPARE(line.port.SetPortOpen(true), Ok);
    const std::chrono::microseconds open = line.port.RoundTrip();
    if (carrier == Carrier::Device) {
        QCOMPARE(open, 0us);
    } else {
        QVERIFY2(open > 0us && open < 1s, qPrintable(QString::number(open.count())));
    }
    // Bytes both ways, as the board's replies go, leave it sane.
    QCOMPARE(line.port.SetOutput("S0000000"), Ok);
    QCOMPARE(line.board.Receive(8), QByteArray("S0000000"));
    QVERIFY(line.board.Send("ok\r\n"));
    QVERIFY(line.port.WaitForInput(2s));
    QVERIFY(line.port.RoundTrip() < 1s);

    QCOMPARE(line.port.SetPortOpen(false), Ok);
    QCOMPARE(line.port.RoundTrip(), 0us);
}

// A server that stops answering for a while (a loaded machine, at its worst) makes
// the next setting's answer late: the round trip takes that in, and one quick answer
// after it does not take it back.
void RoundTripTest::StalledServerRaisesIt()
{
    BoardLine line(Carrier::Rfc2217);
    QString why;
    QVERIFY2(line.IsReady(why), qPrintable(why));
    QCOMPARE(line.port.SetPortOpen(true), Ok);

    constexpr std::chrono::milliseconds Stall{500};
    SerialCode code = Ok;
    line.WhileServerStalls(Stall, [&] { code = line.port.SetSettings("19200,n,8,1"); });
    QCOMPARE(code, Ok);
    // The request went out just after the stop, so its answer came most of the stall
    // later; how much less is the slack a loaded machine is allowed.
    const std::chrono::microseconds stalled = line.port.RoundTrip();
    QVERIFY2(stalled >= Stall - PauseSlack, qPrintable(QString::number(stalled.count())));

    QCOMPARE(line.port.SetSettings("9600,n,8,1"), Ok);
    QCOMPARE(line.port.RoundTrip(), stalled);
}

void RoundTripTest::KeepsTheSlowestOfTheLastFew_data()
{
    QTest::addColumn<QList<int>>("samples");  // in microseconds, oldest first
    QTest::addColumn<int>("value");

    QTest::newRow("nothing timed yet") << QList<int>{} << 0;
    QTest::newRow("one answer") << QList<int>{300} << 300;
    QTest::newRow("a quick answer after a slow one keeps the slow one") << QList<int>{9000, 200} << 9000;
    QTest::newRow("a slow answer counts at once") << QList<int>{200, 300, 9000} << 9000;
    QTest::newRow("the slow one is still in the last four") << QList<int>{9000, 200, 300, 250} << 9000;
    QTest::newRow("four quicker answers let the slow one go") << QList<int>{9000, 200, 300, 250, 280} << 300;
}

void RoundTripTest::KeepsTheSlowestOfTheLastFew()
{
    QFETCH(QList<int>, samples);
    QFETCH(int, value);
    RoundTripWindow window;
    for (const int sample : samples)
        window.Add(std::chrono::microseconds(sample));
    QCOMPARE(window.Value(), std::chrono::microseconds(value));
}

QTEST_GUILESS_MAIN(RoundTripTest)
#include "tst_round_trip.moc"
