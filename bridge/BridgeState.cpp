/*
 * Builds the state's JSON from the board settings, the line's state and the speed. The settings
 * pass through Flag, Number or Joined, which give null when there are no settings yet or the field
 * is marked unknown, so the object has the same keys whatever is known. Line and speed are written
 * as given.
 */
#include "bridge/BridgeState.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>

namespace {

bool AnyUnknown(const BoardSettings &s, std::initializer_list<SettingField> fields)
{
    for (const SettingField field : fields) {
        if (s.IsUnknown(field))
            return true;
    }
    return false;
}

QJsonValue Flag(const BoardSettings *s, bool BoardSettings::*field, SettingField which)
{
    if (!s || s->IsUnknown(which))
        return QJsonValue::Null;
    return s->*field;
}

// One or two digits as the board sent them, as a number; null otherwise.
QJsonValue Number(const BoardSettings *s, const QString BoardSettings::*field, SettingField which)
{
    // The pointer is tested first, so the settings are not touched before there are any.
    if (!s || s->IsUnknown(which))
        return QJsonValue::Null;
    const QString &text = s->*field;
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt alone would let signs and blanks through: "+7" converts but gives null here, as does
    // "007" for its length. "07" and "7" both give 7.
    if (!ok || text.isEmpty() || text.size() > 2 || !text.front().isDigit() || !text.back().isDigit())
        return QJsonValue::Null;
    return value;
}

QJsonValue Joined(const BoardSettings *s, std::initializer_list<SettingField> fields, const QString &a,
                  const QString &b, const QString &c, QChar separator)
{
    // One unknown part makes the whole value null, so a date never appears with a gap. The parts
    // are joined as text and keep their leading zeros.
    if (!s || AnyUnknown(*s, fields))
        return QJsonValue::Null;
    return a + separator + b + separator + c;
}

}  // namespace

QByteArray StateJson(const BoardSettings *s, const QString &line, int speed)
{
    const QJsonObject alarm{
        {QStringLiteral("hours"), Number(s, &BoardSettings::alarmHours, SettingField::AlarmHours)},
        {QStringLiteral("minutes"), Number(s, &BoardSettings::alarmMinutes, SettingField::AlarmMinutes)},
        {QStringLiteral("on"), Flag(s, &BoardSettings::alarmOn, SettingField::AlarmOn)},
    };
    const BoardSettings none;
    const BoardSettings &v = s ? *s : none;
    const QJsonObject state{
        {QStringLiteral("lampBeep"), Flag(s, &BoardSettings::lampBeep, SettingField::LampBeep)},
        {QStringLiteral("modalityBeep"), Flag(s, &BoardSettings::modalityBeep, SettingField::ModalityBeep)},
        {QStringLiteral("crashBeep"), Flag(s, &BoardSettings::crashBeep, SettingField::CrashBeep)},
        {QStringLiteral("explorer"), Flag(s, &BoardSettings::explorer, SettingField::Explorer)},
        {QStringLiteral("alarm"), alarm},
        {QStringLiteral("date"), Joined(s, {SettingField::Day, SettingField::Month, SettingField::Year},
                                        v.day, v.month, v.year, QLatin1Char('/'))},
        {QStringLiteral("time"),
         Joined(s, {SettingField::Hours, SettingField::Minutes, SettingField::Seconds}, v.hours, v.minutes,
                v.seconds, QLatin1Char(':'))},
        {QStringLiteral("speed"), speed},
        {QStringLiteral("line"), line},
    };
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}
