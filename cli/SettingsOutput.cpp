/*
 * Turns a BoardSettings into printable text, as lines or as JSON. Small helpers join the stored
 * field texts or spell a flag, and a lambda in each form then swaps the result for a placeholder
 * where GroupUnknown says so. The known text is an argument of that lambda, so it is built even
 * for a value that is then replaced. The fields are neither padded nor range-checked on the way.
 */
#include "cli/SettingsOutput.h"

#include "device/SettingFields.h"
#include "serial/Latin1.h"

#include <cstdio>

namespace {

std::string Alarm(const BoardSettings &s)
{
    return Latin1Bytes(s.alarmHours + QLatin1Char(':') + s.alarmMinutes);
}

std::string Date(const BoardSettings &s)
{
    return Latin1Bytes(s.day + QLatin1Char('/') + s.month + QLatin1Char('/') + s.year);
}

std::string Time(const BoardSettings &s)
{
    return Latin1Bytes(s.hours + QLatin1Char(':') + s.minutes + QLatin1Char(':') + s.seconds);
}

const char *OnOff(bool on)
{
    return on ? "on" : "off";
}

const char *TrueFalse(bool on)
{
    return on ? "true" : "false";
}

// A JSON string of the board's bytes: quotes, backslashes and control bytes
// escaped, bytes above 127 as their Latin-1 code points.
std::string JsonString(const std::string &bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            // Six characters and the terminating null need seven bytes, as a byte has at most two
            // significant hex digits.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string SettingsAsLines(const BoardSettings &s)
{
    const auto value = [&s](SettingGroup group, const std::string &known) {
        return GroupUnknown(s, group) ? std::string("unknown") : known;
    };
    std::string out;
    out += "lamp-beep: " + value(SettingGroup::LampBeep, OnOff(s.lampBeep)) + "\n";
    out += "modality-beep: " + value(SettingGroup::ModalityBeep, OnOff(s.modalityBeep)) + "\n";
    out += "crash-beep: " + value(SettingGroup::CrashBeep, OnOff(s.crashBeep)) + "\n";
    out += "explorer: " + value(SettingGroup::Explorer, OnOff(s.explorer)) + "\n";
    out += "alarm: " + value(SettingGroup::Alarm, Alarm(s)) + "\n";
    out += "alarm-on: " + value(SettingGroup::AlarmOn, OnOff(s.alarmOn)) + "\n";
    out += "date: " + value(SettingGroup::Date, Date(s)) + "\n";
    out += "time: " + value(SettingGroup::Time, Time(s)) + "\n";
    return out;
}

std::string SettingsAsJson(const BoardSettings &s)
{
    // An unknown value is null, never a guess.
    const auto value = [&s](SettingGroup group, const std::string &known) {
        // The bare null carries no quotes; JsonString has already put them round a known text,
        // while flags stay bare true or false.
        return GroupUnknown(s, group) ? std::string("null") : known;
    };
    std::string out = "{";
    out += "\"lampBeep\":" + value(SettingGroup::LampBeep, TrueFalse(s.lampBeep));
    out += ",\"modalityBeep\":" + value(SettingGroup::ModalityBeep, TrueFalse(s.modalityBeep));
    out += ",\"crashBeep\":" + value(SettingGroup::CrashBeep, TrueFalse(s.crashBeep));
    out += ",\"explorer\":" + value(SettingGroup::Explorer, TrueFalse(s.explorer));
    out += ",\"alarm\":" + value(SettingGroup::Alarm, JsonString(Alarm(s)));
    out += ",\"alarmOn\":" + value(SettingGroup::AlarmOn, TrueFalse(s.alarmOn));
    out += ",\"date\":" + value(SettingGroup::Date, JsonString(Date(s)));
    out += ",\"time\":" + value(SettingGroup::Time, JsonString(Time(s)));
    return out + "}\n";
}

// The same names stand as literals in SettingsAsLines, so a rename has to be made in both. There
// is no default label, which lets a compiler warn of a group left out; a value outside the enum
// gives an empty text, not a null pointer.
const char *SettingKey(SettingGroup group)
{
    switch (group) {
        case SettingGroup::LampBeep: return "lamp-beep";
        case SettingGroup::ModalityBeep: return "modality-beep";
        case SettingGroup::CrashBeep: return "crash-beep";
        case SettingGroup::Explorer: return "explorer";
        case SettingGroup::Alarm: return "alarm";
        case SettingGroup::AlarmOn: return "alarm-on";
        case SettingGroup::Date: return "date";
        case SettingGroup::Time: return "time";
    }
    return "";
}
