#include "device/ApplyFrames.h"

#include "device/ApplyCheck.h"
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

namespace {

// When the time frame of an Apply that writes its date frame now reaches the
// board: after the date frame, its pause and the time frame on the line.
BoardSettings::Instant TimeFrameMoment(const SerialPort &port, std::int32_t factor)
{
    const int baud = port.BaudRate() > 0 ? port.BaudRate() : 9600;
    const auto frameOnLine = std::chrono::nanoseconds(std::int64_t(2 * 8 * 10) * 1'000'000'000 / baud);
    return std::chrono::steady_clock::now() + PauseLengthFor(port, factor).length + frameOnLine;
}

}  // namespace

SerialCode WriteBoardSettings(SerialPort &port, std::int32_t factor, const BoardSettings &settings,
                              const FrameSent &sent, BoardSettings *written)
{
    // A value the board gave no answer for is never sent, and neither is a field
    // that would break the board's eight-character framing.
    if (settings.AnyUnknown() || FirstFrameBreak(settings))
        return SerialCode::InvalidValue;
    std::vector<std::string> frames = ApplyFrames(settings);
    BoardSettings values = settings;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Stopping: the frames not yet sent stay unsent.
        if (port.Stopping())
            return SerialCode::Ok;
        // A date and time that hold a running clock go out as it stands when the
        // time frame arrives, not as it stood when they were read.
        if (i == DateFrameIndex && (settings.dateAt || settings.timeAt)) {
            values = AdvancedClock(settings, TimeFrameMoment(port, factor));
            const std::vector<std::string> advanced = ApplyFrames(values);
            frames[DateFrameIndex] = advanced[DateFrameIndex];
            frames[DateFrameIndex + 1] = advanced[DateFrameIndex + 1];
        }
        if (const SerialCode c = port.SetOutput(frames[i]); c != SerialCode::Ok)
            return c;
        if (i == DateFrameIndex + 1)
            values.dateAt = values.timeAt = std::chrono::steady_clock::now();
        PacingDelay(port, factor);
        if (sent)
            sent();
    }
    if (written)
        *written = values;
    return SerialCode::Ok;
}
