/*
 * Checks, on made-up instants and without waiting, how AdvancedClock carries a read date and time
 * forward, which settings CompareKept reports as changed, and the sentence KeptReason makes of
 * them. Clock() parses a row's text into BoardSettings and ClockText() joins the fields again, so
 * the clock rows stay readable. For AdvancedClock, an instant set in dateAt or timeAt marks that
 * part as running from then; left unset, it counts as typed by hand.
 */
#include "device/ApplyCheck.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

const BoardSettings::Instant T0{std::chrono::hours(1000)};

// Date and time as "dd/mm/yy hh:mm:ss".
BoardSettings Clock(const QString &dateTime)
{
    BoardSettings s;
    const QStringList parts = dateTime.split(QLatin1Char(' '));
    // value() gives an empty string for a missing part, so a text without a time leaves the time
    // fields empty instead of reading past the list.
    const QStringList date = parts.value(0).split(QLatin1Char('/'));
    const QStringList time = parts.value(1).split(QLatin1Char(':'));
    s.day = date.value(0);
    s.month = date.value(1);
    s.year = date.value(2);
    s.hours = time.value(0);
    s.minutes = time.value(1);
    s.seconds = time.value(2);
    return s;
}

// Joins the fields without padding, so a comparison also shows a lost leading zero.
QString ClockText(const BoardSettings &s)
{
    return s.day + '/' + s.month + '/' + s.year + ' ' + s.hours + ':' + s.minutes + ':' + s.seconds;
}

}  // namespace

// The two rules of an Apply around the board's clock: how a date and time read
// from a running clock stand when they are written, and what counts as kept.
class ApplyCheckTest : public QObject {
    Q_OBJECT
private slots:
    void AdvancedClock_data();
    void AdvancedClock();
    void CompareKept_data();
    void CompareKept();
    void KeptReasonNamesEachSetting();
};

void ApplyCheckTest::AdvancedClock_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("dateRuns");
    QTest::addColumn<bool>("timeRuns");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<QString>("written");

    QTest::newRow("both run: seconds added")
        << "24/12/26 18:12:00" << true << true << 25'000 << "24/12/26 18:12:25";
    // 1499 ms lies just below the half second and so adds 1 s, not 2.
    QTest::newRow("to the nearest second")
        << "24/12/26 18:12:00" << true << true << 1'499 << "24/12/26 18:12:01";
    // 23:59:50 plus 15 s passes midnight by 5 s; the carry runs through day, month and year, and
    // year 99 turns to 00.
    QTest::newRow("past midnight the date moves on")
        << "31/12/99 23:59:50" << true << true << 15'000 << "01/01/00 00:00:05";
    QTest::newRow("a leap day") << "28/02/28 23:59:59" << true << true << 1'000 << "29/02/28 00:00:00";
    // dateAt stays unset here, so the day the time gains is dropped.
    QTest::newRow("typed date stays past midnight")
        << "31/12/26 23:59:50" << false << true << 15'000 << "31/12/26 00:00:05";
    QTest::newRow("typed time: neither moves")
        << "24/12/26 18:12:00" << true << false << 25'000 << "24/12/26 18:12:00";
    QTest::newRow("the board's own 00/00/00 stays, its time runs")
        << "00/00/00 23:59:59" << true << true << 2'000 << "00/00/00 00:00:01";
    QTest::newRow("no time of day: nothing moves")
        << "24/12/26 25:00:00" << true << true << 5'000 << "24/12/26 25:00:00";
    // Three days are 259,200,000 ms, which the int column holds; it ends at about 24 days.
    QTest::newRow("many days at once")
        << "24/12/26 12:00:00" << true << true << 3 * 86'400'000 << "27/12/26 12:00:00";
}

void ApplyCheckTest::AdvancedClock()
{
    QFETCH(QString, read);
    QFETCH(bool, dateRuns);
    QFETCH(bool, timeRuns);
    QFETCH(int, elapsedMs);
    QFETCH(QString, written);

    BoardSettings s = Clock(read);
    if (dateRuns)
        s.dateAt = T0;
    if (timeRuns)
        s.timeAt = T0;
    // The :: is needed: inside the class the bare name finds the test slot, not the function under
    // test.
    const BoardSettings advanced = ::AdvancedClock(s, T0 + std::chrono::milliseconds(elapsedMs));
    QCOMPARE(ClockText(advanced), written);
}

void ApplyCheckTest::CompareKept_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("ranMs");  // from the time frame to the board's answer
    QTest::addColumn<QStringList>("differ");  // "date", "time", "no date"

    QTest::newRow("the same, no time between") << "24/12/26 12:00:00"
                                               << "24/12/26 12:00:00" << 0 << QStringList();
    QTest::newRow("the clock ran as long as the check took") << "24/12/26 12:00:00"
                                                             << "24/12/26 12:00:03" << 3'000 << QStringList();
    // After 3 s the clock should show 12:00:03; 12:00:05 is 2 s off, just the slack the test
    // passes, so the limit itself still counts as kept.
    QTest::newRow("within the slack") << "24/12/26 12:00:00"
                                      << "24/12/26 12:00:05" << 3'000 << QStringList();
    QTest::newRow("time set back by the board") << "24/12/26 12:00:00"
                                                << "24/12/26 11:59:50" << 1'000 << QStringList{"time"};
    QTest::newRow("past midnight during the check") << "24/12/26 23:59:59"
                                                    << "25/12/26 00:00:01" << 2'000 << QStringList();
    QTest::newRow("a refused date") << "31/02/26 12:00:00"
                                    << "01/01/26 12:00:01" << 1'000 << QStringList{"date"};
    QTest::newRow("single digits compare as the frames carried them")
        << "1/2/26 7:05:00"
        << "01/02/26 07:05:00" << 0 << QStringList();
    QTest::newRow("a date the board did not answer") << "24/12/26 12:00:00"
                                                     << "?" << 0 << QStringList{"no date"};
}

void ApplyCheckTest::CompareKept()
{
    QFETCH(QString, written);
    QFETCH(QString, kept);
    QFETCH(int, ranMs);
    QFETCH(QStringList, differ);

    BoardSettings w = Clock(written);
    w.timeAt = w.dateAt = T0;
    // For an unanswered date the written values are taken over, so the time agrees and only the
    // date can differ.
    BoardSettings k = kept == QLatin1String("?") ? Clock(written) : Clock(kept);
    k.timeAt = T0 + std::chrono::milliseconds(ranMs);
    if (kept == QLatin1String("?")) {
        for (const SettingField f : {SettingField::Day, SettingField::Month, SettingField::Year})
            k.SetUnknown(f, true);
    }
    QStringList found;
    for (const KeptDifference &d : ::CompareKept(w, k, 2s)) {
        // Both sides leave the other settings at their defaults, so only the date and time groups
        // can turn up here.
        const QString name = d.group == SettingGroup::Date ? QStringLiteral("date") : QStringLiteral("time");
        found << (d.answered ? name : QStringLiteral("no ") + name);
    }
    QCOMPARE(found, differ);
}

void ApplyCheckTest::KeptReasonNamesEachSetting()
{
    BoardSettings w = Clock("31/02/26 12:00:00");
    w.crashBeep = true;
    w.alarmHours = "7";
    w.alarmMinutes = "30";
    BoardSettings k = Clock("01/01/26 12:00:00");
    k.alarmHours = "06";
    k.alarmMinutes = "30";
    // One unknown field is enough for the whole time to count as unanswered, although hours and
    // minutes are equal.
    k.SetUnknown(SettingField::Seconds, true);
    QCOMPARE(KeptReason(::CompareKept(w, k, 2s)),
             QStringLiteral("the board kept off for the crash beep; the board kept 06:30 for the alarm; the "
                            "board kept 01/01/26 for the date; no answer from the board for the time"));
}

QTEST_APPLESS_MAIN(ApplyCheckTest)
#include "tst_apply_check.moc"
