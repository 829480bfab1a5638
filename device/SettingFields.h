#pragma once

#include "device/BoardSettings.h"

#include <QString>

#include <vector>

// The settings as the board takes them, one group per write frame's value: each
// flag, the alarm's time, the alarm's ON/OFF, the date, the time.
enum class SettingGroup { LampBeep, ModalityBeep, CrashBeep, Explorer, Alarm, AlarmOn, Date, Time };
inline constexpr SettingGroup AllSettingGroups[]
    = {SettingGroup::LampBeep, SettingGroup::ModalityBeep, SettingGroup::CrashBeep, SettingGroup::Explorer,
       SettingGroup::Alarm,    SettingGroup::AlarmOn,      SettingGroup::Date,      SettingGroup::Time};

SettingGroup GroupOf(SettingField field);
// The fields of a group, in the order they are shown.
std::vector<SettingField> FieldsOf(SettingGroup group);

// In words: "the lamp beep", "the alarm", "the alarm's ON/OFF", "the date".
QString GroupName(SettingGroup group);

// A group's value as the board keeps it: "on" or "off", "07:30", "01/01/26",
// "12:00:05".
QString GroupText(const BoardSettings &settings, SettingGroup group);

// True when any field of the group is unknown.
bool GroupUnknown(const BoardSettings &settings, SettingGroup group);

// The groups with an unknown field, in order.
std::vector<SettingGroup> UnknownGroups(const BoardSettings &settings);

// "the lamp beep, the date": the groups' names in a list.
QString GroupNames(const std::vector<SettingGroup> &groups);

// The query frame whose reply gives the field ("C0050000", "d0000000", ...).
QString QueryFrameOf(SettingField field);
