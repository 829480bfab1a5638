#include "device/ReadBack.h"

#include "device/Frames.h"
#include "device/Pacing.h"
#include "device/ReplyField.h"
#include "device/ReplyWindow.h"
#include "device/SettingFields.h"
#include "serial/Latin1.h"
#include "serial/SerialPort.h"

#include <chrono>
#include <initializer_list>

namespace {

// One query: the frame, the pause, then the reply.
SerialCode Query(SerialPort &port, ReplyWindow &window, std::int32_t factor, const QString &frame,
                 QString &reply, const FrameSent &sent)
{
    window.BeforeFrame();
    if (const SerialCode c = port.SetOutput(Latin1Bytes(frame)); c != SerialCode::Ok)
        return c;
    PacingDelay(port, factor);
    // Stopped during the pause: the query goes unanswered, its reply untaken.
    if (port.Stopping())
        return SerialCode::Ok;
    reply = Latin1Text(window.Take());
    if (sent)
        sent();
    return SerialCode::Ok;
}

bool IsFlagField(const QString &field)
{
    return field == QLatin1String("0") || field == QLatin1String("1");
}

bool IsDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsTwoDigits(const QString &field)
{
    return field.size() == 2 && IsDecimalDigit(field[0]) && IsDecimalDigit(field[1]);
}

// Sets a flag from its reply: known only when the field is "0" or "1".
void SetFlag(BoardSettings &settings, SettingField field, bool &flag, const QString &reply)
{
    const QString value = ReplyField(reply, 2, 1);
    const bool known = IsFlagField(value);
    flag = known && ReplyFlagTicked(value);
    settings.SetUnknown(field, !known);
}

// Sets one alarm part from its reply: known only when it is two digits.
void SetTwoDigits(BoardSettings &settings, SettingField field, QString &text, const QString &reply)
{
    const QString value = ReplyField(reply, 3, 2);
    const bool known = IsTwoDigits(value);
    text = known ? value : QString();
    settings.SetUnknown(field, !known);
}

// Date and time replies carry their three values at places 10-9, 7-6 and 4-3
// counted from the end. One part that is not two digits makes all three unknown:
// the places of such a reply are not where the board put its values.
void SetThree(BoardSettings &settings, SettingField first, QString &a, QString &b, QString &c,
              const QString &reply)
{
    QString *const texts[3] = {&a, &b, &c};
    const QString values[3] = {ReplyField(reply, 10, 2), ReplyField(reply, 7, 2), ReplyField(reply, 4, 2)};
    const bool known = IsTwoDigits(values[0]) && IsTwoDigits(values[1]) && IsTwoDigits(values[2]);
    for (int i = 0; i < 3; ++i) {
        *texts[i] = known ? values[i] : QString();
        settings.SetUnknown(SettingField(int(first) + i), !known);
    }
}

// A reply that came but is not of its query's form is a sign that replies and
// queries may be out of step.
void AfterStep(ReplyWindow &window, const BoardSettings &settings, const QString &reply,
               std::initializer_list<SettingField> fields)
{
    if (reply.isEmpty())
        return;
    for (const SettingField field : fields) {
        if (settings.IsUnknown(field)) {
            window.Unusable();
            return;
        }
    }
}

// One field's value and whether it is known, from `from`.
void CopyField(BoardSettings &to, const BoardSettings &from, SettingField field)
{
    switch (field) {
        case SettingField::LampBeep: to.lampBeep = from.lampBeep; break;
        case SettingField::ModalityBeep: to.modalityBeep = from.modalityBeep; break;
        case SettingField::CrashBeep: to.crashBeep = from.crashBeep; break;
        case SettingField::Explorer: to.explorer = from.explorer; break;
        case SettingField::AlarmHours: to.alarmHours = from.alarmHours; break;
        case SettingField::AlarmMinutes: to.alarmMinutes = from.alarmMinutes; break;
        case SettingField::AlarmOn: to.alarmOn = from.alarmOn; break;
        case SettingField::Day: to.day = from.day; break;
        case SettingField::Month: to.month = from.month; break;
        case SettingField::Year: to.year = from.year; break;
        case SettingField::Hours: to.hours = from.hours; break;
        case SettingField::Minutes: to.minutes = from.minutes; break;
        case SettingField::Seconds: to.seconds = from.seconds; break;
    }
    to.SetUnknown(field, from.IsUnknown(field));
}

// The read stopped with `answered` queries done: the fields of the queries after
// them are as they were when the read began. The queries go in the fields' order;
// the date's and the time's take three fields each.
SerialCode KeepUnreached(BoardSettings &settings, const BoardSettings &before, int answered)
{
    const int firstUnreached = answered <= 7 ? answered : 7 + 3 * (answered - 7);
    for (int i = firstUnreached; i < SettingFieldCount; ++i)
        CopyField(settings, before, SettingField(i));
    if (answered < 8)
        settings.dateAt = before.dateAt;
    if (answered < 9)
        settings.timeAt = before.timeAt;
    return SerialCode::Ok;
}

// Every value starts unknown and empty: a step that fails leaves the values not
// read so, never what the tab held before.
void StartUnknown(BoardSettings &settings)
{
    settings = BoardSettings{};
    settings.unknown = std::uint16_t((1u << SettingFieldCount) - 1);
}

}  // namespace

SerialCode ReadBoardSettings(SerialPort &port, std::int32_t factor, BoardSettings &settings,
                             const FrameSent &sent)
{
    const BoardSettings before = settings;
    StartUnknown(settings);
    ReplyWindow window(port, factor);
    QString reply;
    int answered = 0;
    const FrameSent counted = [&answered, &sent] {
        ++answered;
        if (sent)
            sent();
    };
    const struct {
        const char *address;
        SettingField field;
        bool &flag;
    } flags[] = {{SettingAddress::LampBeep, SettingField::LampBeep, settings.lampBeep},
                 {SettingAddress::ModalityBeep, SettingField::ModalityBeep, settings.modalityBeep},
                 {SettingAddress::CrashBeep, SettingField::CrashBeep, settings.crashBeep},
                 {SettingAddress::Explorer, SettingField::Explorer, settings.explorer}};
    for (const auto &flag : flags) {
        if (port.Stopping())
            return KeepUnreached(settings, before, answered);
        if (const SerialCode c = Query(port, window, factor, SettingQueryFrame(flag.address), reply, counted);
            c != SerialCode::Ok)
            return c;
        SetFlag(settings, flag.field, flag.flag, reply);
        AfterStep(window, settings, reply, {flag.field});
    }
    if (port.Stopping())
        return KeepUnreached(settings, before, answered);
    if (const SerialCode c
        = Query(port, window, factor, SettingQueryFrame(SettingAddress::AlarmLeft), reply, counted);
        c != SerialCode::Ok)
        return c;
    SetTwoDigits(settings, SettingField::AlarmHours, settings.alarmHours, reply);
    AfterStep(window, settings, reply, {SettingField::AlarmHours});
    if (port.Stopping())
        return KeepUnreached(settings, before, answered);
    if (const SerialCode c
        = Query(port, window, factor, SettingQueryFrame(SettingAddress::AlarmRight), reply, counted);
        c != SerialCode::Ok)
        return c;
    SetTwoDigits(settings, SettingField::AlarmMinutes, settings.alarmMinutes, reply);
    AfterStep(window, settings, reply, {SettingField::AlarmMinutes});
    if (port.Stopping())
        return KeepUnreached(settings, before, answered);
    if (const SerialCode c
        = Query(port, window, factor, SettingQueryFrame(SettingAddress::AlarmOn), reply, counted);
        c != SerialCode::Ok)
        return c;
    SetFlag(settings, SettingField::AlarmOn, settings.alarmOn, reply);
    AfterStep(window, settings, reply, {SettingField::AlarmOn});
    if (port.Stopping())
        return KeepUnreached(settings, before, answered);
    if (const SerialCode c
        = Query(port, window, factor, QString::fromLatin1(Frames::DateQuery), reply, counted);
        c != SerialCode::Ok)
        return c;
    const auto dateAt = std::chrono::steady_clock::now();
    SetThree(settings, SettingField::Day, settings.day, settings.month, settings.year, reply);
    AfterStep(window, settings, reply, {SettingField::Day});
    if (port.Stopping())
        return KeepUnreached(settings, before, answered);
    if (const SerialCode c
        = Query(port, window, factor, QString::fromLatin1(Frames::TimeQuery), reply, counted);
        c != SerialCode::Ok)
        return c;
    const auto timeAt = std::chrono::steady_clock::now();
    SetThree(settings, SettingField::Hours, settings.hours, settings.minutes, settings.seconds, reply);
    // The clock runs on from the moment each reply was taken.
    if (!GroupUnknown(settings, SettingGroup::Date))
        settings.dateAt = dateAt;
    if (!GroupUnknown(settings, SettingGroup::Time))
        settings.timeAt = timeAt;
    if (port.Stopping())
        return KeepUnreached(settings, before, answered);
    // The end frame's answer is left to the receive poll.
    const SerialCode c = port.SetOutput(Frames::ReadBackEnd);
    if (c == SerialCode::Ok && sent)
        sent();
    return c;
}
