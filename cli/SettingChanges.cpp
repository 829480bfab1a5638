/*
 * Lays the changes named on the command line over the settings read from the board. A value that
 * is set also loses its unknown mark, because RunApply refuses to write while any value is still
 * unknown. The clock can come from typed texts or from this computer; in RunApply the computer's
 * time is applied last and so replaces a typed date or time.
 */
#include "cli/SettingChanges.h"

#include <chrono>
#include <initializer_list>

namespace {

QString Text(const std::string &bytes)
{
    return QString::fromLocal8Bit(QByteArray::fromStdString(bytes));
}

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

BoardSettings WithChanges(BoardSettings s, const ApplyChanges &c)
{
    // Clears the unknown marks in the local copy s; the caller's settings change only when the
    // result is assigned.
    const auto known = [&s](std::initializer_list<SettingField> fields) {
        for (const SettingField field : fields)
            s.SetUnknown(field, false);
    };
    if (c.lampBeep)
        known({SettingField::LampBeep});
    if (c.modalityBeep)
        known({SettingField::ModalityBeep});
    if (c.crashBeep)
        known({SettingField::CrashBeep});
    if (c.explorer)
        known({SettingField::Explorer});
    if (c.alarmOn)
        known({SettingField::AlarmOn});
    // An option not given leaves the board's own value, whether that is known or not.
    s.lampBeep = c.lampBeep.value_or(s.lampBeep);
    s.modalityBeep = c.modalityBeep.value_or(s.modalityBeep);
    s.crashBeep = c.crashBeep.value_or(s.crashBeep);
    s.explorer = c.explorer.value_or(s.explorer);
    s.alarmOn = c.alarmOn.value_or(s.alarmOn);
    if (c.alarm) {
        known({SettingField::AlarmHours, SettingField::AlarmMinutes});
        s.alarmHours = Text((*c.alarm)[0]);
        s.alarmMinutes = Text((*c.alarm)[1]);
    }
    if (c.date) {
        known({SettingField::Day, SettingField::Month, SettingField::Year});
        // dateAt ties the fields to a moment on the steady clock, as SetClockNow does; a typed
        // date has no such moment, so an earlier one must not stay.
        s.dateAt.reset();
        s.day = Text((*c.date)[0]);
        s.month = Text((*c.date)[1]);
        s.year = Text((*c.date)[2]);
    }
    if (c.time) {
        known({SettingField::Hours, SettingField::Minutes, SettingField::Seconds});
        s.timeAt.reset();
        s.hours = Text((*c.time)[0]);
        s.minutes = Text((*c.time)[1]);
        s.seconds = Text((*c.time)[2]);
    }
    return s;
}

void SetClockFields(BoardSettings &s, const QDateTime &at)
{
    const QDate date = at.date();
    const QTime time = at.time();
    s.day = TwoDigits(date.day());
    s.month = TwoDigits(date.month());
    // The board's year has two digits: 2005 gives 5, which is padded to "05".
    s.year = TwoDigits(date.year() % 100);
    s.hours = TwoDigits(time.hour());
    s.minutes = TwoDigits(time.minute());
    s.seconds = TwoDigits(time.second());
}

void SetClockNow(BoardSettings &s)
{
    // Both clocks are read back to back so that they describe the same moment. At 12:00:05.250 the
    // fields say 12:00:05, and the stored moment lies 250 ms before steadyNow.
    const auto steadyNow = std::chrono::steady_clock::now();
    // Date and time come from one reading, so midnight cannot fall between them.
    const QDateTime now = QDateTime::currentDateTime();
    SetClockFields(s, now);
    for (const SettingField field : {SettingField::Day, SettingField::Month, SettingField::Year,
                                     SettingField::Hours, SettingField::Minutes, SettingField::Seconds})
        s.SetUnknown(field, false);
    // The fields hold the whole second: it began the milliseconds ago the clock shows.
    s.dateAt = s.timeAt = steadyNow - std::chrono::milliseconds(now.time().msec());
}
