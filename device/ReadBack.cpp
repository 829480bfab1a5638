#include "device/ReadBack.h"

#include "device/Frames.h"
#include "device/Pacing.h"
#include "device/ReplyField.h"
#include "serial/Latin1.h"
#include "serial/SerialPort.h"

#include <chrono>

namespace {

// What the board answers to a query once the pause is over: all that waits, then,
// while the board is still sending, what follows until the line has been quiet for
// a gap. A reply not begun by the end of the pause is waited for up to one more
// pause, so that a slow answer lands in its own step and not in front of the next
// step's reply. A board that never stops sending is cut off after the ceiling.
std::string TakeReply(SerialPort &port, std::int32_t factor)
{
    using Clock = std::chrono::steady_clock;
    std::string reply = port.Take(SerialPort::AllWaiting);
    if (reply.empty()) {
        const auto pause = PauseLengthFor(port, factor).length;
        if (!port.WaitForInput(std::chrono::ceil<std::chrono::milliseconds>(pause)))
            return reply;
        reply = port.Take(SerialPort::AllWaiting);
    }
    const auto gap = ReplyGap(port);
    const auto cutOff = Clock::now() + PauseCeiling;
    while (Clock::now() < cutOff && port.WaitForInput(gap))
        reply += port.Take(SerialPort::AllWaiting);
    return reply;
}

// One query: the frame, the pause, then the reply.
SerialCode Query(SerialPort &port, std::int32_t factor, const QString &frame, QString &reply,
                 std::vector<ReadBackReply> *replies, const FrameSent &sent)
{
    if (const SerialCode c = port.SetOutput(Latin1Bytes(frame)); c != SerialCode::Ok)
        return c;
    PacingDelay(port, factor);
    reply = Latin1Text(TakeReply(port, factor));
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
