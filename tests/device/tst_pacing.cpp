#include "device/Pacing.h"
#include "serial/SerialPort.h"
#include "tests/support/BoardLine.h"
#include "tests/support/PauseBounds.h"
#include "tests/support/SerialLine.h"

#include <QTest>

#include <chrono>
#include <limits>

using namespace std::chrono_literals;

// The pacing pause: how many steps a factor counts, how long a unit lasts, and that
// a pause lasts its steps on the steady clock: at least what they add up to, and
// not far more (PauseSlack). How close to the rule a pause ends is measured by the
// pacing benchmark.
class PacingTest : public QObject {
    Q_OBJECT
private slots:
    void Bound_data();
    void Bound();
    void Unit_data();
    void Unit();
    void LastsItsSteps_data();
    void LastsItsSteps();
    void KeepsDrainingWhileItWaits();
    void NoPauseCallsNothing();
    void DelayLastsTheFactorsUnits_data();
    void DelayLastsTheFactorsUnits();
    void PauseCoversTheLinesRoundTrip_data();
    void PauseCoversTheLinesRoundTrip();
};

void PacingTest::Bound_data()
{
    QTest::addColumn<int>("factor");
    QTest::addColumn<qint64>("steps");

    QTest::newRow("factor 0 counts nothing") << 0 << qint64(0);
    QTest::newRow("factor 1 is one unit") << 1 << qint64(100000);
    QTest::newRow("factor 7") << 7 << qint64(700000);
    QTest::newRow("negative factor counts nothing") << -3 << qint64(0);
    QTest::newRow("largest factor whose count fits 32 bits") << 21474 << qint64(2147400000);
    QTest::newRow("smallest factor whose product fits 32 bits") << -21474 << qint64(0);
    QTest::newRow("first factor beyond the counter is the longest pause") << 21475 << qint64(2147400000);
    QTest::newRow("largest 32-bit factor is the longest pause")
        << std::numeric_limits<int>::max() << qint64(2147400000);
    QTest::newRow("first factor below the range counts nothing") << -21475 << qint64(0);
    QTest::newRow("smallest 32-bit factor counts nothing") << std::numeric_limits<int>::min() << qint64(0);
}

void PacingTest::Bound()
{
    QFETCH(int, factor);
    QFETCH(qint64, steps);
    QCOMPARE(PacingBound(factor), steps);
}

void PacingTest::Unit_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<qint64>("nanoseconds");

    // 24 characters of 10 bits on the line, plus 20 ms.
    QTest::newRow("1200 baud") << 1200 << qint64(220'000'000);
    QTest::newRow("9600 baud") << 9600 << qint64(45'000'000);
    QTest::newRow("115200 baud") << 115200 << qint64(22'083'333);
    QTest::newRow("no baud rate counts as 9600") << 0 << qint64(45'000'000);
    QTest::newRow("negative baud rate counts as 9600") << -1200 << qint64(45'000'000);
    QTest::newRow("1 baud") << 1 << qint64(240'020'000'000);
}

void PacingTest::Unit()
{
    QFETCH(int, baud);
    QFETCH(qint64, nanoseconds);
    QCOMPARE(qint64(PacingUnit(baud).count()), nanoseconds);
}

void PacingTest::LastsItsSteps_data()
{
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<qint64>("unitNanoseconds");
    QTest::addColumn<qint64>("ruleNanoseconds");  // bound x unit / 100000

    QTest::newRow("no bound") << qint64(0) << qint64(1'000'000) << qint64(0);
    QTest::newRow("negative bound") << qint64(-5) << qint64(1'000'000) << qint64(0);
    QTest::newRow("one step") << qint64(1) << qint64(1'000'000) << qint64(10);
    QTest::newRow("one unit of 1 ms") << qint64(100000) << qint64(1'000'000) << qint64(1'000'000);
    QTest::newRow("steps shorter than a nanosecond") << qint64(250000) << qint64(10) << qint64(25);
    QTest::newRow("an odd count of steps") << qint64(12345) << qint64(3'000'000) << qint64(370'350);
    QTest::newRow("a unit of 45 ms") << qint64(100000) << qint64(45'000'000) << qint64(45'000'000);
    // With a unit of zero every step is due at once: the largest factor's count
    // returns at once, with no overflow on the way and no step counted one by one.
    QTest::newRow("longest pause at a zero unit") << qint64(2147400000) << qint64(0) << qint64(0);
    QTest::newRow("negative unit counts as zero") << qint64(300000) << qint64(-1) << qint64(0);
}

// The pause ends once its last step has: bound x unit / 100000 on the steady clock,
// and not far later.
void PacingTest::LastsItsSteps()
{
    QFETCH(qint64, bound);
    QFETCH(qint64, unitNanoseconds);
    QFETCH(qint64, ruleNanoseconds);
    const auto took = Timed(
        [&] { (void)CountPacingSteps(bound, std::chrono::nanoseconds(unitNanoseconds), nullptr, nullptr); });
    const QString missed = PauseMissesItsRule(took, std::chrono::nanoseconds(ruleNanoseconds));
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
}

void PacingTest::KeepsDrainingWhileItWaits()
{
    // A pause of 20 ms gives the idle call many chances; it must receive its context.
    struct Drain {
        int calls = 0;
    } drain;
    const auto onIdle = [](void *context) { ++static_cast<Drain *>(context)->calls; };
    const auto took = Timed([&] { (void)CountPacingSteps(PacingBound(1), 20ms, onIdle, &drain); });
    const QString missed = PauseMissesItsRule(took, 20ms);
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QVERIFY(drain.calls >= 1);
}

void PacingTest::NoPauseCallsNothing()
{
    int calls = 0;
    const auto onIdle = [](void *context) { ++*static_cast<int *>(context); };
    for (const std::int32_t factor : {0, -3}) {
        const auto took = Timed([&] { (void)CountPacingSteps(PacingBound(factor), 45ms, onIdle, &calls); });
        const QString missed = PauseMissesItsRule(took, 0ms);
        QVERIFY2(missed.isEmpty(), qPrintable(missed));
    }
    QCOMPARE(calls, 0);
}

void PacingTest::DelayLastsTheFactorsUnits_data()
{
    QTest::addColumn<int>("factor");
    QTest::addColumn<bool>("openLine");  // else a closed port, at the unit of its settings
    QTest::addColumn<qint64>("ruleNanoseconds");

    QTest::newRow("factor 0 returns at once") << 0 << false << qint64(0);
    QTest::newRow("negative factor returns at once") << -3 << false << qint64(0);
    QTest::newRow("factor 1 on a closed port is one unit at its 9600 baud")
        << 1 << false << qint64(45'000'000);
    // Long enough that a pause at the 9600 baud unit would be far too long.
    QTest::newRow("factor 15 on an open line at 115200") << 15 << true << qint64(15 * 22'083'333);
}

// The pause after a frame lasts factor x the unit of the port's baud rate.
void PacingTest::DelayLastsTheFactorsUnits()
{
    QFETCH(int, factor);
    QFETCH(bool, openLine);
    QFETCH(qint64, ruleNanoseconds);
    SerialLine line;
    SerialPort &port = line.port;
    if (openLine) {
        QCOMPARE(port.SetSettings("115200,n,8,1"), SerialCode::Ok);
        QCOMPARE(port.SetPortOpen(true), SerialCode::Ok);
    }
    const auto took = Timed([&] { (void)PacingDelay(port, factor); });
    const QString missed = PauseMissesItsRule(took, std::chrono::nanoseconds(ruleNanoseconds));
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
}

void PacingTest::PauseCoversTheLinesRoundTrip_data()
{
    QTest::addColumn<Carrier>("carrier");
    QTest::addColumn<int>("stallMs");  // how long the server held back an answer before

    QTest::newRow("pseudo-terminal: the plain pause") << Carrier::Device << 0;
    QTest::newRow("rfc2217 through ser2net") << Carrier::Rfc2217 << 0;
    QTest::newRow("raw TCP through ser2net") << Carrier::RawTcp << 0;
    // A round trip far longer than the spin past a pause's end, so that a pause
    // without it is caught as short.
    QTest::newRow("rfc2217 after an answer the server held back") << Carrier::Rfc2217 << 200;
}

// On a line the pause is the factor's plain pause and then the line's round trip;
// the reply gap is at least the round trip; the ceiling still bounds both.
void PacingTest::PauseCoversTheLinesRoundTrip()
{
    QFETCH(Carrier, carrier);
    QFETCH(int, stallMs);
    BoardLine line(carrier);
    QString why;
    QVERIFY2(line.IsReady(why), qPrintable(why));
    SerialPort &port = line.port;
    QCOMPARE(port.SetPortOpen(true), SerialCode::Ok);
    if (stallMs > 0) {
        SerialCode code = SerialCode::Ok;
        line.WhileServerStalls(std::chrono::milliseconds(stallMs),
                               [&] { code = port.SetSettings("9600,n,8,1"); });
        QCOMPARE(code, SerialCode::Ok);
    }
    const std::chrono::microseconds roundTrip = port.RoundTrip();
    QCOMPARE(roundTrip > 0us, carrier != Carrier::Device);

    const std::chrono::nanoseconds rule = PauseLengthFor(1, port.BaudRate()).length + roundTrip;
    QCOMPARE(PauseLengthFor(port, 1).length, rule);
    QVERIFY(!PauseLengthFor(port, 1).capped);
    const auto took = Timed([&] { (void)PacingDelay(port, 1); });
    const QString missed = PauseMissesItsRule(took, rule);
    QVERIFY2(missed.isEmpty(), qPrintable(missed));

    QVERIFY(ReplyGap(port) >= ReplyGap(port.BaudRate()));
    QVERIFY(ReplyGap(port) >= roundTrip);
    QCOMPARE(PauseLengthFor(port, 0).length, 0ns);
    const PauseLength longest = PauseLengthFor(port, 200);
    QVERIFY(longest.capped);
    QVERIFY(longest.length <= PauseCeiling);
    QVERIFY(longest.length >= PauseLengthFor(200, port.BaudRate()).length);
}

QTEST_GUILESS_MAIN(PacingTest)
#include "tst_pacing.moc"
