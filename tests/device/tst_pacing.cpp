#include "device/Pacing.h"
#include "serial/SerialPort.h"
#include "tests/support/SerialLine.h"

#include <QTest>

#include <chrono>
#include <limits>

using namespace std::chrono_literals;

namespace {

// How long `run` took on the steady clock.
template <typename Run> std::chrono::nanoseconds Timed(Run run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::steady_clock::now() - start;
}

}  // namespace

// The pacing pause: how many steps a factor counts, how long a unit lasts, and that
// a pause lasts at least its steps on the steady clock. Only lower bounds are
// asserted; how long a pause takes in wall time is measured by the pacing benchmark.
class PacingTest : public QObject {
    Q_OBJECT
private slots:
    void Bound_data();
    void Bound();
    void Unit_data();
    void Unit();
    void LastsAtLeastItsSteps_data();
    void LastsAtLeastItsSteps();
    void KeepsDrainingWhileItWaits();
    void NoPauseCallsNothing();
    void DelayLastsAtLeastTheFactorsUnits_data();
    void DelayLastsAtLeastTheFactorsUnits();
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

void PacingTest::LastsAtLeastItsSteps_data()
{
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<qint64>("unitNanoseconds");
    QTest::addColumn<qint64>("steps");

    QTest::newRow("no bound") << qint64(0) << qint64(1'000'000) << qint64(0);
    QTest::newRow("negative bound") << qint64(-5) << qint64(1'000'000) << qint64(0);
    QTest::newRow("one step") << qint64(1) << qint64(1'000'000) << qint64(1);
    QTest::newRow("one unit of 1 ms") << qint64(100000) << qint64(1'000'000) << qint64(100000);
    QTest::newRow("steps shorter than a nanosecond") << qint64(250000) << qint64(10) << qint64(250000);
    QTest::newRow("an odd count of steps") << qint64(12345) << qint64(3'000'000) << qint64(12345);
    // With a unit of zero every step is due at once: the full count of the largest
    // factor, with no overflow on the way.
    QTest::newRow("longest pause at a zero unit") << qint64(2147400000) << qint64(0) << qint64(2147400000);
    QTest::newRow("negative unit counts as zero") << qint64(300000) << qint64(-1) << qint64(300000);
}

// The pause ends no earlier than its last step: steps x unit / 100000 on the
// steady clock (nothing for no bound or a unit of zero or less).
void PacingTest::LastsAtLeastItsSteps()
{
    QFETCH(qint64, bound);
    QFETCH(qint64, unitNanoseconds);
    QFETCH(qint64, steps);
    std::int64_t counted = -1;
    const auto took = Timed([&] {
        counted = CountPacingSteps(bound, std::chrono::nanoseconds(unitNanoseconds), nullptr, nullptr);
    });
    QCOMPARE(counted, steps);
    const qint64 atLeast = std::max<qint64>(unitNanoseconds, 0) * steps / PacingStepsPerUnit;
    QVERIFY2(took.count() >= atLeast,
             qPrintable(QStringLiteral("%1 ns, at least %2 ns").arg(took.count()).arg(atLeast)));
}

void PacingTest::KeepsDrainingWhileItWaits()
{
    // A pause of 20 ms gives the idle call many chances; it must receive its context.
    struct Drain {
        int calls = 0;
    } drain;
    const auto onIdle = [](void *context) { ++static_cast<Drain *>(context)->calls; };
    std::int64_t counted = 0;
    const auto took = Timed([&] { counted = CountPacingSteps(PacingBound(1), 20ms, onIdle, &drain); });
    QCOMPARE(counted, qint64(100000));
    QVERIFY(took >= 20ms);
    QVERIFY(drain.calls >= 1);
}

void PacingTest::NoPauseCallsNothing()
{
    int calls = 0;
    const auto onIdle = [](void *context) { ++*static_cast<int *>(context); };
    QCOMPARE(CountPacingSteps(PacingBound(0), 45ms, onIdle, &calls), qint64(0));
    QCOMPARE(CountPacingSteps(PacingBound(-3), 45ms, onIdle, &calls), qint64(0));
    QCOMPARE(calls, 0);
}

void PacingTest::DelayLastsAtLeastTheFactorsUnits_data()
{
    QTest::addColumn<int>("factor");
    QTest::addColumn<bool>("openLine");  // else a closed port, at the unit of its settings
    QTest::addColumn<qint64>("steps");

    QTest::newRow("factor 0 returns at once") << 0 << false << qint64(0);
    QTest::newRow("negative factor returns at once") << -3 << false << qint64(0);
    QTest::newRow("factor 1 on a closed port is one unit") << 1 << false << qint64(100000);
    QTest::newRow("factor 2 on an open line at 115200") << 2 << true << qint64(200000);
}

// The pause after a frame lasts at least factor x the unit of the port's baud rate.
void PacingTest::DelayLastsAtLeastTheFactorsUnits()
{
    QFETCH(int, factor);
    QFETCH(bool, openLine);
    QFETCH(qint64, steps);
    SerialLine line;
    SerialPort &port = line.port;
    if (openLine) {
        QCOMPARE(port.SetSettings("115200,n,8,1"), SerialCode::Ok);
        QCOMPARE(port.SetPortOpen(true), SerialCode::Ok);
    }
    std::int64_t counted = -1;
    const auto took = Timed([&] { counted = PacingDelay(port, factor); });
    QCOMPARE(counted, steps);
    QVERIFY(took >= PacingUnit(port.BaudRate()) * std::max(factor, 0));
}

QTEST_APPLESS_MAIN(PacingTest)
#include "tst_pacing.moc"
