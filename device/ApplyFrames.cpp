#include "device/ApplyFrames.h"

#include "device/Frames.h"
#include "device/Pacing.h"
#include "serial/Latin1.h"
#include "serial/SerialPort.h"

std::vector<std::string> ApplyFrames(const BoardSettings &s)
{
    const QString frames[] = {SettingWriteFrame(SettingAddress::LampBeep, s.lampBeep),
                              SettingWriteFrame(SettingAddress::ModalityBeep, s.modalityBeep),
                              SettingWriteFrame(SettingAddress::CrashBeep, s.crashBeep),
                              SettingWriteFrame(SettingAddress::Explorer, s.explorer),
                              AlarmFrame(s.alarmHours, s.alarmMinutes, s.alarmOn),
                              DateFrame(s.day, s.month, s.year),
                              TimeFrame(s.hours, s.minutes, s.seconds),
                              QString::fromLatin1(Frames::ApplyEnd)};
    std::vector<std::string> bytes;
    for (const QString &frame : frames)
        bytes.push_back(Latin1Bytes(frame));
    return bytes;
}

SerialCode WriteBoardSettings(SerialPort &port, std::int32_t factor, const BoardSettings &settings)
{
    for (const std::string &frame : ApplyFrames(settings)) {
        if (const SerialCode c = port.SetOutput(frame))
            return c;
        PacingDelay(port, factor);
    }
    return SerialCodes::Ok;
}
