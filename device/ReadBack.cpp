#include "device/ReadBack.h"

#include "device/Frames.h"
#include "device/Pacing.h"
#include "device/ReplyField.h"
#include "serial/Latin1.h"
#include "serial/SerialPort.h"

namespace {

// One query: the frame, the pause, then one take of everything waiting.
SerialCode Query(SerialPort &port, std::int32_t factor, const QString &frame, QString &reply,
                 std::vector<ReadBackReply> *replies, const FrameSent &sent)
{
    if (const SerialCode c = port.SetOutput(Latin1Bytes(frame)); c != SerialCode::Ok)
        return c;
    PacingDelay(port, factor);
    reply = Latin1Text(port.Take(SerialPort::AllWaiting));
    if (replies)
        replies->push_back({frame, reply});
    if (sent)
        sent();
    return SerialCode::Ok;
}

// Date and time replies carry their three values at places 10-9, 7-6 and 4-3
// counted from the end.
void SetThree(const QString &reply, QString &first, QString &second, QString &third)
{
    third = ReplyField(reply, 4, 2);
    second = ReplyField(reply, 7, 2);
    first = ReplyField(reply, 10, 2);
}

}  // namespace

SerialCode ReadBoardSettings(SerialPort &port, std::int32_t factor, BoardSettings &settings,
                             std::vector<ReadBackReply> *replies, const FrameSent &sent)
{
    QString reply;
    const struct {
        const char *address;
        bool &flag;
    } flags[] = {{SettingAddress::LampBeep, settings.lampBeep},
                 {SettingAddress::ModalityBeep, settings.modalityBeep},
                 {SettingAddress::CrashBeep, settings.crashBeep},
                 {SettingAddress::Explorer, settings.explorer}};
    for (const auto &flag : flags) {
        if (const SerialCode c = Query(port, factor, SettingQueryFrame(flag.address), reply, replies, sent);
            c != SerialCode::Ok)
            return c;
        flag.flag = ReplyFlagTicked(ReplyField(reply, 2, 1));
    }
    if (const SerialCode c
        = Query(port, factor, SettingQueryFrame(SettingAddress::AlarmLeft), reply, replies, sent);
        c != SerialCode::Ok)
        return c;
    settings.alarmHours = ReplyField(reply, 3, 2);
    if (const SerialCode c
        = Query(port, factor, SettingQueryFrame(SettingAddress::AlarmRight), reply, replies, sent);
        c != SerialCode::Ok)
        return c;
    settings.alarmMinutes = ReplyField(reply, 3, 2);
    if (const SerialCode c
        = Query(port, factor, SettingQueryFrame(SettingAddress::AlarmOn), reply, replies, sent);
        c != SerialCode::Ok)
        return c;
    settings.alarmOn = ReplyFlagTicked(ReplyField(reply, 2, 1));
    if (const SerialCode c
        = Query(port, factor, QString::fromLatin1(Frames::DateQuery), reply, replies, sent);
        c != SerialCode::Ok)
        return c;
    SetThree(reply, settings.day, settings.month, settings.year);
    if (const SerialCode c
        = Query(port, factor, QString::fromLatin1(Frames::TimeQuery), reply, replies, sent);
        c != SerialCode::Ok)
        return c;
    SetThree(reply, settings.hours, settings.minutes, settings.seconds);
    // The end frame's answer is left to the receive poll.
    const SerialCode c = port.SetOutput(Frames::ReadBackEnd);
    if (c == SerialCode::Ok && sent)
        sent();
    return c;
}
