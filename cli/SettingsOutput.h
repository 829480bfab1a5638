#pragma once

#include "device/BoardSettings.h"
#include "device/SettingFields.h"

#include <string>

// The board's settings as `read` prints them. Both forms name the same eight
// values; the alarm, date and time are the read texts joined ("07:30",
// "01/02/07", "12:30:00"), unaltered. A value with an unknown field is "unknown"
// in lines and null in JSON.

// One "name: value" a line, names as the apply options spell them.
std::string SettingsAsLines(const BoardSettings &settings);

// One JSON object on one line, keys in a fixed order: lampBeep, modalityBeep,
// crashBeep, explorer, alarm, alarmOn, date, time.
std::string SettingsAsJson(const BoardSettings &settings);

// The name of a setting as the lines and the apply options spell it: "lamp-beep".
const char *SettingKey(SettingGroup group);
