/*
 * Relates the single fields of the board's settings to the groups they are written in, and gives
 * each group its words, its value as text and each field its query frame. GroupOf holds the one
 * mapping from field to group; FieldsOf searches it backwards, and the tests for unknown values
 * are built on FieldsOf. Nothing here keeps state or talks to the board.
 */
#include "device/SettingFields.h"

#include "device/Frames.h"

#include <QStringList>

// A new field needs its case here: without one it falls through to the last return and counts as
// part of the time.
SettingGroup GroupOf(SettingField field)
{
    switch (field) {
        case SettingField::LampBeep: return SettingGroup::LampBeep;
        case SettingField::ModalityBeep: return SettingGroup::ModalityBeep;
        case SettingField::CrashBeep: return SettingGroup::CrashBeep;
        case SettingField::Explorer: return SettingGroup::Explorer;
        case SettingField::AlarmHours:
        case SettingField::AlarmMinutes: return SettingGroup::Alarm;
        case SettingField::AlarmOn: return SettingGroup::AlarmOn;
        case SettingField::Day:
        case SettingField::Month:
        case SettingField::Year: return SettingGroup::Date;
        case SettingField::Hours:
        case SettingField::Minutes:
        case SettingField::Seconds: return SettingGroup::Time;
    }
    return SettingGroup::Time;
}

std::vector<SettingField> FieldsOf(SettingGroup group)
{
    std::vector<SettingField> fields;
    // Casting the index relies on SettingField's values running from 0 without gaps up to
    // SettingFieldCount. The order of the result is the order of that enum, so Date gives its
    // fields as they are declared there.
    for (int i = 0; i < SettingFieldCount; ++i) {
        if (GroupOf(SettingField(i)) == group)
            fields.push_back(SettingField(i));
    }
    return fields;
}

QString GroupName(SettingGroup group)
{
    switch (group) {
        case SettingGroup::LampBeep: return QStringLiteral("the lamp beep");
        case SettingGroup::ModalityBeep: return QStringLiteral("the modality beep");
        case SettingGroup::CrashBeep: return QStringLiteral("the crash beep");
        case SettingGroup::Explorer: return QStringLiteral("the explorer");
        case SettingGroup::Alarm: return QStringLiteral("the alarm");
        case SettingGroup::AlarmOn: return QStringLiteral("the alarm's ON/OFF");
        case SettingGroup::Date: return QStringLiteral("the date");
        case SettingGroup::Time: return QStringLiteral("the time");
    }
    return {};
}

// Does not look at which fields are unknown, so a caller that must not show a guess asks
// GroupUnknown first. An alarm whose two texts are empty comes out as a bare ":", and a flag reads
// "on" or "off" whether it is known or not.
QString GroupText(const BoardSettings &s, SettingGroup group)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    switch (group) {
        case SettingGroup::LampBeep: return onOff(s.lampBeep);
        case SettingGroup::ModalityBeep: return onOff(s.modalityBeep);
        case SettingGroup::CrashBeep: return onOff(s.crashBeep);
        case SettingGroup::Explorer: return onOff(s.explorer);
        case SettingGroup::Alarm: return s.alarmHours + QLatin1Char(':') + s.alarmMinutes;
        case SettingGroup::AlarmOn: return onOff(s.alarmOn);
        case SettingGroup::Date: return s.day + QLatin1Char('/') + s.month + QLatin1Char('/') + s.year;
        case SettingGroup::Time: return s.hours + QLatin1Char(':') + s.minutes + QLatin1Char(':') + s.seconds;
    }
    return {};
}

bool GroupUnknown(const BoardSettings &settings, SettingGroup group)
{
    for (const SettingField field : FieldsOf(group)) {
        // One unknown part is enough: a date with its day and month known but not its year is
        // unknown as a whole, as the group is written as one value.
        if (settings.IsUnknown(field))
            return true;
    }
    return false;
}

std::vector<SettingGroup> UnknownGroups(const BoardSettings &settings)
{
    std::vector<SettingGroup> groups;
    // Walks AllSettingGroups, so the result keeps that order and a group left out of that array
    // would never be reported.
    for (const SettingGroup group : AllSettingGroups) {
        if (GroupUnknown(settings, group))
            groups.push_back(group);
    }
    return groups;
}

QString GroupNames(const std::vector<SettingGroup> &groups)
{
    QStringList names;
    for (const SettingGroup group : groups)
        names << GroupName(group);
    return names.join(QStringLiteral(", "));
}

// Queries are cut differently from groups: the alarm's hours and minutes each have their own
// query, while the three fields of the date share one and so do the three of the time. The
// thirteen fields thus come to nine queries, as many as a read-back sends.
QString QueryFrameOf(SettingField field)
{
    switch (field) {
        case SettingField::LampBeep: return SettingQueryFrame(SettingAddress::LampBeep);
        case SettingField::ModalityBeep: return SettingQueryFrame(SettingAddress::ModalityBeep);
        case SettingField::CrashBeep: return SettingQueryFrame(SettingAddress::CrashBeep);
        case SettingField::Explorer: return SettingQueryFrame(SettingAddress::Explorer);
        case SettingField::AlarmHours: return SettingQueryFrame(SettingAddress::AlarmLeft);
        case SettingField::AlarmMinutes: return SettingQueryFrame(SettingAddress::AlarmRight);
        case SettingField::AlarmOn: return SettingQueryFrame(SettingAddress::AlarmOn);
        case SettingField::Day:
        case SettingField::Month:
        case SettingField::Year: return QString::fromLatin1(Frames::DateQuery);
        case SettingField::Hours:
        case SettingField::Minutes:
        case SettingField::Seconds: return QString::fromLatin1(Frames::TimeQuery);
    }
    return {};
}
