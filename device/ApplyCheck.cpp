/*
 * Carries a clock reading forward in time and judges whether the settings read back match those
 * written. Field texts are parsed into a second of the day and a calendar date, with -1 or an
 * invalid QDate marking fields that are neither, and the arithmetic is done on those.
 * AdvancedClock writes the result back as two-digit texts. CompareKept instead works out how far
 * the clock should have run and returns the differing groups, which KeptReason puts into words.
 */
#include "device/ApplyCheck.h"

#include "device/Frames.h"
#include "device/SettingsCheck.h"

#include <QDate>
#include <QStringList>

#include <cstdint>

namespace {

constexpr std::int64_t SecondsPerDay = 86400;

// "07" and " 7" as 7; -1 for anything but one or two decimal digits.
int Number(const QString &text)
{
    const QString digits = TrimSpaces(text);
    if (digits.isEmpty() || digits.size() > 2)
        return -1;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    return digits.toInt();
}

// Seconds since midnight, or -1 when the fields are no time of day.
std::int64_t SecondOfDay(const BoardSettings &s)
{
    const int h = Number(s.hours), m = Number(s.minutes), sec = Number(s.seconds);
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return -1;
    return std::int64_t(h) * 3600 + m * 60 + sec;
}

// The board's two-digit year counts from 2000.
QDate DateOf(const BoardSettings &s)
{
    const int d = Number(s.day), m = Number(s.month), y = Number(s.year);
    if (d < 0 || m < 0 || y < 0)
        return {};
    return QDate(2000 + y, m, d);
}

QString TwoDigits(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Whole days from a second count that may be negative.
std::int64_t DaysOf(std::int64_t seconds)
{
    // Plain division rounds towards zero and would put second -1 in day 0. Rounding down gives day
    // -1 for -1 and for -86400, and day -2 for -86401.
    return seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
}

// Seconds from `from` to `to`, to the nearest second.
std::int64_t RoundedSeconds(BoardSettings::Instant from, BoardSettings::Instant to)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    // Halves round away from zero: 1499 ms gives 1, 1500 gives 2 and -1500 gives -2.
    return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
}

bool SameNumber(const QString &written, const QString &kept)
{
    return FieldFrameText(written) == FieldFrameText(kept);
}

// The signed difference of two seconds of day, the shorter way round midnight.
std::int64_t DayDifference(std::int64_t a, std::int64_t b)
{
    // Five seconds past midnight against five before it is 5 - 86395 = -86390, which becomes 10.
    // The remainder also absorbs whole days, so b may lie beyond one day.
    std::int64_t d = (a - b) % SecondsPerDay;
    if (d >= SecondsPerDay / 2)
        d -= SecondsPerDay;
    if (d < -SecondsPerDay / 2)
        d += SecondsPerDay;
    return d;
}

}  // namespace

BoardSettings AdvancedClock(const BoardSettings &settings, BoardSettings::Instant at)
{
    BoardSettings s = settings;
    if (!s.timeAt)
        return s;
    const std::int64_t second = SecondOfDay(s);
    // An unreadable time leaves the date alone too, since its midnight cannot be placed; the
    // moments then stay as they were.
    if (second < 0)
        return s;
    // 23:59:50 moved by 15 s is 86405: day 1, second 5, so the time becomes 00:00:05 and a running
    // date moves on one day.
    const std::int64_t moved = second + RoundedSeconds(*s.timeAt, at);
    const std::int64_t inDay = moved - DaysOf(moved) * SecondsPerDay;
    s.hours = TwoDigits(inDay / 3600);
    s.minutes = TwoDigits(inDay / 60 % 60);
    s.seconds = TwoDigits(inDay % 60);
    s.timeAt = at;
    const QDate date = DateOf(s);
    if (s.dateAt && date.isValid()) {
        const QDate movedDate = date.addDays(DaysOf(moved));
        s.day = TwoDigits(movedDate.day());
        s.month = TwoDigits(movedDate.month());
        s.year = TwoDigits(movedDate.year() % 100);
        s.dateAt = at;
    }
    return s;
}

std::vector<KeptDifference> CompareKept(const BoardSettings &written, const BoardSettings &kept,
                                        std::chrono::seconds slack)
{
    // How far the clock ran between the time frame and the board's answer.
    const std::int64_t ran
        = written.timeAt && kept.timeAt ? RoundedSeconds(*written.timeAt, *kept.timeAt) : 0;
    const std::int64_t writtenSecond = SecondOfDay(written);
    const std::int64_t keptSecond = SecondOfDay(kept);
    const auto sameGroup = [&](SettingGroup group) {
        switch (group) {
            case SettingGroup::LampBeep: return written.lampBeep == kept.lampBeep;
            case SettingGroup::ModalityBeep: return written.modalityBeep == kept.modalityBeep;
            case SettingGroup::CrashBeep: return written.crashBeep == kept.crashBeep;
            case SettingGroup::Explorer: return written.explorer == kept.explorer;
            case SettingGroup::AlarmOn: return written.alarmOn == kept.alarmOn;
            case SettingGroup::Alarm:
                return SameNumber(written.alarmHours, kept.alarmHours)
                       && SameNumber(written.alarmMinutes, kept.alarmMinutes);
            case SettingGroup::Time:
                // Without two valid times there is nothing to advance, so the fields must match
                // and the slack does not count.
                if (writtenSecond < 0 || keptSecond < 0)
                    return SameNumber(written.hours, kept.hours) && SameNumber(written.minutes, kept.minutes)
                           && SameNumber(written.seconds, kept.seconds);
                return std::abs(DayDifference(keptSecond, writtenSecond + ran)) <= slack.count();
            case SettingGroup::Date: {
                const QDate writtenDate = DateOf(written);
                const QDate keptDate = DateOf(kept);
                if (!writtenDate.isValid() || !keptDate.isValid())
                    return SameNumber(written.day, kept.day) && SameNumber(written.month, kept.month)
                           && SameNumber(written.year, kept.year);
                // The board's date moves on where its clock passed midnight since.
                const std::int64_t from = writtenSecond < 0 ? 0 : writtenSecond + ran - slack.count();
                // With 23:59:58 written, 1 s run and 2 s slack, the bounds are 86397 and 86401, so
                // the same date or the next passes. At 00:00:01 with no run the lower bound is -1,
                // which admits the day before. An unreadable written time gives 0 for both, and
                // the dates must be equal.
                const std::int64_t to = writtenSecond < 0 ? 0 : writtenSecond + ran + slack.count();
                const qint64 days = writtenDate.daysTo(keptDate);
                return days >= DaysOf(from) && days <= DaysOf(to);
            }
        }
        return false;
    };
    std::vector<KeptDifference> differences;
    for (const SettingGroup group : AllSettingGroups) {
        // Checked first, so the fields of a group without an answer are not compared.
        if (GroupUnknown(kept, group))
            differences.push_back({group, false, {}});
        else if (!sameGroup(group))
            differences.push_back({group, true, GroupText(kept, group)});
    }
    return differences;
}

QString KeptReason(const std::vector<KeptDifference> &differences)
{
    QStringList parts;
    for (const KeptDifference &d : differences) {
        // Both texts go into one arg call, so a percent sign and digit in the kept text is not
        // taken for a place marker.
        parts << (d.answered ? QStringLiteral("the board kept %1 for %2").arg(d.kept, GroupName(d.group))
                             : QStringLiteral("no answer from the board for %1").arg(GroupName(d.group)));
    }
    return parts.join(QStringLiteral("; "));
}
