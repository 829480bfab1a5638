/*
 * Judges the texts of the number fields at two levels: whether a value is one the board takes, and
 * whether the text can go into a frame at all. FieldTextFits and FieldRule share the limits in
 * RangeOf, so the rule shown is the rule tested. FrameBreak is the looser test, and
 * FirstFrameBreak runs it over a whole settings value in FrameOrder.
 */
#include "device/SettingsCheck.h"

#include "device/Frames.h"

#include <algorithm>

namespace {

struct Range {
    int low;
    int high;
    const char *name;
};

Range RangeOf(NumberField field)
{
    switch (field) {
        case NumberField::AlarmHours: return {0, 23, "the alarm hours"};
        case NumberField::AlarmMinutes: return {0, 59, "the alarm minutes"};
        case NumberField::Day: return {1, 31, "the day"};
        case NumberField::Month: return {1, 12, "the month"};
        case NumberField::Year: return {0, 99, "the year"};
        case NumberField::Hours: return {0, 23, "the hours"};
        case NumberField::Minutes: return {0, 59, "the minutes"};
        case NumberField::Seconds: return {0, 59, "the seconds"};
    }
    return {0, 0, ""};
}

// Both searches below walk this list, so a field missing here would never be checked by
// FirstFrameBreak nor found by NumberFieldOf.
constexpr NumberField FrameOrder[]
    = {NumberField::AlarmHours, NumberField::AlarmMinutes, NumberField::Day,     NumberField::Month,
       NumberField::Year,       NumberField::Hours,        NumberField::Minutes, NumberField::Seconds};

// Accepts ASCII digits only; QChar::isDigit would also pass the digits of other scripts.
bool IsDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

QString FieldRule(NumberField field)
{
    const Range range = RangeOf(field);
    return QStringLiteral("%1 must be %2 to %3")
        .arg(QLatin1String(range.name))
        .arg(range.low, 2, 10, QLatin1Char('0'))
        .arg(range.high, 2, 10, QLatin1Char('0'));
}

bool FieldTextFits(NumberField field, const QString &text)
{
    const QString digits = TrimSpaces(text);
    // The empty test is needed because all_of is true for an empty text. With at most two digits
    // left, toInt cannot fail or overflow: "7" fits the month, "13" does not.
    if (digits.isEmpty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), IsDecimalDigit))
        return false;
    const Range range = RangeOf(field);
    const int value = digits.toInt();
    return value >= range.low && value <= range.high;
}

// Pads without checking: an empty text or one of two characters or more comes back merely trimmed,
// so the caller tests it first.
QString FieldFrameText(const QString &text)
{
    const QString digits = TrimSpaces(text);
    return digits.size() == 1 ? QLatin1Char('0') + digits : digits;
}

// The reference points into the settings passed in and is valid only as long as they are; do not
// pass a temporary and keep the result.
const QString &FieldText(const BoardSettings &s, NumberField field)
{
    switch (field) {
        case NumberField::AlarmHours: return s.alarmHours;
        case NumberField::AlarmMinutes: return s.alarmMinutes;
        case NumberField::Day: return s.day;
        case NumberField::Month: return s.month;
        case NumberField::Year: return s.year;
        case NumberField::Hours: return s.hours;
        case NumberField::Minutes: return s.minutes;
        case NumberField::Seconds: return s.seconds;
    }
    return s.seconds;
}

// Range and digits play no part here: "45" as the day or "ab" as the hours passes, though
// FieldTextFits refuses both. The first reason that applies is returned, so a long text with an
// accented letter is reported for the letter, not its length.
QString FrameBreak(NumberField field, const QString &text)
{
    const QString trimmed = TrimSpaces(text);
    const QString name = QLatin1String(RangeOf(field).name);
    if (trimmed.isEmpty())
        return QStringLiteral("%1 field is empty").arg(name);
    const auto printable = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7e; };
    if (!std::all_of(trimmed.begin(), trimmed.end(), printable))
        return QStringLiteral("%1 field holds a character the board's frames cannot carry").arg(name);
    if (trimmed.size() > 2)
        return QStringLiteral("%1 field has more than two characters").arg(name);
    return {};
}

SettingField SettingFieldOf(NumberField field)
{
    switch (field) {
        case NumberField::AlarmHours: return SettingField::AlarmHours;
        case NumberField::AlarmMinutes: return SettingField::AlarmMinutes;
        case NumberField::Day: return SettingField::Day;
        case NumberField::Month: return SettingField::Month;
        case NumberField::Year: return SettingField::Year;
        case NumberField::Hours: return SettingField::Hours;
        case NumberField::Minutes: return SettingField::Minutes;
        case NumberField::Seconds: return SettingField::Seconds;
    }
    return SettingField::Seconds;
}

// Searches SettingFieldOf backwards, so the two directions cannot disagree.
std::optional<NumberField> NumberFieldOf(SettingField field)
{
    for (const NumberField number : FrameOrder) {
        if (SettingFieldOf(number) == field)
            return number;
    }
    return std::nullopt;
}

std::optional<NumberField> FirstFrameBreak(const BoardSettings &settings)
{
    for (const NumberField field : FrameOrder) {
        // Unknown fields have empty texts, which FrameBreak would report as a break.
        if (!settings.IsUnknown(SettingFieldOf(field))
            && !FrameBreak(field, FieldText(settings, field)).isEmpty())
            return field;
    }
    return std::nullopt;
}
