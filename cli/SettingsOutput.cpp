#include "cli/SettingsOutput.h"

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
    std::string out;
    out += std::string("lamp-beep: ") + OnOff(s.lampBeep) + "\n";
    out += std::string("modality-beep: ") + OnOff(s.modalityBeep) + "\n";
    out += std::string("crash-beep: ") + OnOff(s.crashBeep) + "\n";
    out += std::string("explorer: ") + OnOff(s.explorer) + "\n";
    out += "alarm: " + Alarm(s) + "\n";
    out += std::string("alarm-on: ") + OnOff(s.alarmOn) + "\n";
    out += "date: " + Date(s) + "\n";
    out += "time: " + Time(s) + "\n";
    return out;
}

std::string SettingsAsJson(const BoardSettings &s)
{
    std::string out = "{";
    out += std::string("\"lampBeep\":") + TrueFalse(s.lampBeep);
    out += std::string(",\"modalityBeep\":") + TrueFalse(s.modalityBeep);
    out += std::string(",\"crashBeep\":") + TrueFalse(s.crashBeep);
    out += std::string(",\"explorer\":") + TrueFalse(s.explorer);
    out += ",\"alarm\":" + JsonString(Alarm(s));
    out += std::string(",\"alarmOn\":") + TrueFalse(s.alarmOn);
    out += ",\"date\":" + JsonString(Date(s));
    out += ",\"time\":" + JsonString(Time(s));
    return out + "}\n";
}
