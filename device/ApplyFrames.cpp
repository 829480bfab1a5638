#include "device/ApplyFrames.h"

#include "device/Frames.h"
#include "device/Pacing.h"
#include "device/SettingsCheck.h"
#include "serial/Latin1.h"
#include "serial/SerialPort.h"

std::vector<std::string> ApplyFrames(const BoardSettings &s)
{
    const QString frames[]
        = {SettingWriteFrame(SettingAddress::LampBeep, s.lampBeep),
           SettingWriteFrame(SettingAddress::ModalityBeep, s.modalityBeep),
           SettingWriteFrame(SettingAddress::CrashBeep, s.crashBeep),
           SettingWriteFrame(SettingAddress::Explorer, s.explorer),
           AlarmFrame(FieldFrameText(s.alarmHours), FieldFrameText(s.alarmMinutes), s.alarmOn),
           DateFrame(FieldFrameText(s.day), FieldFrameText(s.month), FieldFrameText(s.year)),
           TimeFrame(FieldFrameText(s.hours), FieldFrameText(s.minutes), FieldFrameText(s.seconds)),
           QString::fromLatin1(Frames::ApplyEnd)};
    std::vector<std::string> bytes;
    for (const QString &frame : frames)
        bytes.push_back(Latin1Bytes(frame));
    return bytes;
}

SerialCode WriteBoardSettings(SerialPort &port, std::int32_t factor, const BoardSettings &settings,
                              const FrameSent &sent)
{
    // A field that would break the board's eight-character framing sends nothing.
    if (FirstMisfit(settings))
        return SerialCode::InvalidValue;
    for (const std::string &frame : ApplyFrames(settings)) {
        if (const SerialCode c = port.SetOutput(frame); c != SerialCode::Ok)
            return c;
        PacingDelay(port, factor);
        if (sent)
            sent();
    }
    return SerialCode::Ok;
}
