/*
 * Answers the console's messages and updates the board's state. BoardAnswers trims a message and
 * tries three readings in turn: one frame, several eight-character frames back to back, then typed
 * text. FrameReply decides by shape: nothing means the text is no frame and the next reading gets
 * its chance, while an ERR line means a frame with bad contents and ends the search. The handlers
 * check a frame before they store from it, so one answered with ERR changes nothing. Dates and
 * times are read from the board's clock at the `now` the caller passes.
 */
#include "board/BoardProtocol.h"

#include <algorithm>
#include <cstdio>

using namespace std::chrono;

namespace {

const std::string_view LineEnd = "\r\n";

bool AllDigits(std::string_view text)
{
    return !text.empty()
           && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a run of decimal digits already checked with AllDigits.
long DigitsValue(std::string_view digits)
{
    // There is no overflow check: the longest run passed in is the six speed digits MotionReply
    // allows, and the other callers pass two.
    long value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

std::string TwoDigits(long value)
{
    char text[8];
    // Keeps the last two digits, padded with a zero: 7 gives "07" and 2024 gives "24".
    std::snprintf(text, sizeof text, "%02ld", value % 100);
    return text;
}

std::string Line(std::string_view text)
{
    return std::string(text) + std::string(LineEnd);
}

std::string ErrorLine(std::string_view what, std::string_view detail)
{
    return Line("ERR " + std::string(what) + ": " + std::string(detail));
}

// Query replies end in a single line feed, so that the value stands right before
// the last character, where the console reads it.
std::string FlagQueryReply(std::string_view address, bool flag)
{
    return std::string(address) + ":" + (flag ? "1" : "0") + "\n";
}

// The hour 7 at address 0100 gives "0100:07" and a line feed; the padding keeps the value two
// characters wide.
std::string AlarmQueryReply(std::string_view address, int value)
{
    return std::string(address) + ":" + TwoDigits(value) + "\n";
}

std::optional<Direction> MotionDirection(char letter)
{
    switch (letter) {
        case 'F': return Direction::Forward;
        case 'B': return Direction::Backward;
        case 'L': return Direction::Left;
        case 'R': return Direction::Right;
        case 'S': return Direction::Stopped;
        default: return std::nullopt;
    }
}

std::string MotionReply(BoardState &state, std::string_view frame, Direction direction,
                        std::string_view speedDigits)
{
    if (speedDigits.size() > 6)
        return ErrorLine("bad speed", frame);
    // Any accepted motion frame switches to driving mode, a stop included, without an M6000000
    // before it. The speed is stored for a stop too.
    state.mode = BoardMode::Driving;
    state.direction = direction;
    state.speed = DigitsValue(speedDigits);
    if (direction == Direction::Stopped)
        return Line("Stopped");
    std::string name = DirectionName(direction);
    name[0] = char(name[0] - 'a' + 'A');
    return Line(name + " at speed " + std::to_string(state.speed));
}

std::string SettingWriteReply(BoardState &state, std::string_view frame)
{
    const std::string_view address = frame.substr(1, 4);
    const std::string_view data = frame.substr(5, 3);
    // E0001AA0 is only confirmed; nothing in the state changes.
    if (address == "0001")
        return data == "AA0" ? Line("Settings saved") : ErrorLine("bad data", frame);
    // E0050010 turns the flag at 0050 on and E0050000 turns it off. The alarm's hour and minute at
    // 0100 and 0101 can be queried but are no flags, so a write there is answered as an unknown
    // address.
    bool *flag = state.FlagAt(address);
    if (!flag)
        return ErrorLine("unknown address", address);
    if (data != "010" && data != "000")
        return ErrorLine("bad data", frame);
    *flag = data == "010";
    return Line("OK");
}

std::string SettingQueryReply(BoardState &state, std::string_view address)
{
    if (address == "0071")
        return Line("Read done");
    if (address == "0100")
        return AlarmQueryReply(address, state.alarmHour);
    if (address == "0101")
        return AlarmQueryReply(address, state.alarmMinute);
    if (const bool *flag = state.FlagAt(address))
        return FlagQueryReply(address, *flag);
    return ErrorLine("unknown address", address);
}

std::string AlarmReply(BoardState &state, std::string_view frame)
{
    // W0730001 gives 07:30 and on. FrameReply has checked the four digits and the two zeros but
    // not the last character, so that is checked here together with the ranges.
    const std::string_view digits = frame.substr(1, 4);
    const char on = frame[7];
    const long hour = DigitsValue(digits.substr(0, 2));
    const long minute = DigitsValue(digits.substr(2, 2));
    if (hour > 23 || minute > 59 || (on != '0' && on != '1'))
        return ErrorLine("bad alarm", frame);
    state.alarmHour = int(hour);
    state.alarmMinute = int(minute);
    state.alarmOn = on == '1';
    return Line("Alarm " + TwoDigits(hour) + ":" + TwoDigits(minute) + (state.alarmOn ? " on" : " off"));
}

std::string DateReply(BoardState &state, std::string_view frame, BoardClock::Instant now)
{
    const std::string_view digits = frame.substr(1, 6);
    // The digits are day, month and year: D3112240 is 31 December 2024. The two year digits cover
    // 2000 to 2099, and ok() refuses dates the calendar lacks, such as 30 February.
    const year_month_day date{year(2000 + int(DigitsValue(digits.substr(4, 2)))),
                              month(unsigned(DigitsValue(digits.substr(2, 2)))),
                              day(unsigned(DigitsValue(digits.substr(0, 2))))};
    if (!date.ok())
        return ErrorLine("bad date", frame);
    state.clock.SetDate(date, now);
    return Line("Date " + DateText(state, now));
}

std::string TimeReply(BoardState &state, std::string_view frame, BoardClock::Instant now)
{
    const std::string_view digits = frame.substr(1, 6);
    const long hour = DigitsValue(digits.substr(0, 2));
    const long minute = DigitsValue(digits.substr(2, 2));
    const long second = DigitsValue(digits.substr(4, 2));
    if (hour > 23 || minute > 59 || second > 59)
        return ErrorLine("bad time", frame);
    state.clock.SetTimeOfDay(hours(hour) + minutes(minute) + seconds(second), now);
    return Line("Time " + TimeText(state, now));
}

// Command frames look like a frame letter followed by digits and capital letters;
// a typed text of that look that is no known frame is reported as a bad frame.
bool LooksLikeFrame(std::string_view text)
{
    // Case matters here: "STOP" starts with a frame letter and goes on in capitals, so it is
    // reported as a bad frame, while "stop" is an unknown command.
    if (text.size() < 2 || std::string_view("XMFBLRSEWDTCdt").find(text[0]) == std::string_view::npos)
        return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
}

std::string Printable(std::string_view text)
{
    std::string shown(text.substr(0, 60));
    for (char &c : shown) {
        // Bytes above 126 become a question mark whether char is signed or not: as negative values
        // they fall under the first test.
        if (c < 32 || c > 126)
            c = '?';
    }
    return shown;
}

std::string_view TrimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

// Two frames written close together reach the board as one message: each is
// answered in turn when the message is made of whole frames only.
static std::optional<std::vector<FrameAnswer>>
BackToBackFramesAnswers(BoardState &state, std::string_view text, BoardClock::Instant now)
{
    // A length of eight is left out because a single frame has been tried already. A motion frame
    // with more than one speed digit is longer than eight characters, so it cannot be part of such
    // a message.
    if (text.size() <= 8 || text.size() % 8 != 0)
        return std::nullopt;
    // The frames run on a copy, so that a message that turns out not to be all frames leaves no
    // trace. With "E0050010hello123" the first eight characters set a flag in the copy, the rest
    // is no frame, and the real state stays as it was. An ERR reply still counts as a frame's
    // answer and does not undo the others.
    BoardState trial = state;
    std::vector<FrameAnswer> answers;
    for (std::size_t at = 0; at < text.size(); at += 8) {
        const std::string_view frame = text.substr(at, 8);
        auto reply = FrameReply(trial, frame, now);
        if (!reply)
            return std::nullopt;
        answers.push_back(FrameAnswer{std::string(frame), std::move(*reply)});
    }
    state = trial;
    return answers;
}

std::optional<std::string> FrameReply(BoardState &state, std::string_view frame, BoardClock::Instant now)
{
    // One letter, one digit and six zeros make the shortest frame. The length also keeps the
    // substr calls below in range.
    if (frame.size() < 8)
        return std::nullopt;
    // Motion frames alone may be longer than eight: the speed is what stands between the letter
    // and the last six zeros, so F50000000 is speed 50. Two frames such as F0000000F0000000 also
    // end in six zeros, but the text between holds an F, so AllDigits turns it down and the
    // message can still be split.
    if (const auto direction = MotionDirection(frame[0]);
        direction && frame.substr(frame.size() - 6) == "000000") {
        const std::string_view speed = frame.substr(1, frame.size() - 7);
        if (AllDigits(speed))
            return MotionReply(state, frame, *direction, speed);
    }
    if (frame.size() != 8)
        return std::nullopt;
    const std::string_view address = frame.substr(1, 4);
    const std::string_view data = frame.substr(5, 3);
    switch (frame[0]) {
        case 'X':
            if (frame == "X0000000")
                return Line(std::string("Vantrelo board v") + BoardVersion + " ready");
            break;
        case 'M':
            if (AllDigits(frame.substr(1, 1)) && frame.substr(2) == "000000") {
                // A well-formed M frame with another digit is answered with an error here rather
                // than passed on as text.
                if (frame[1] != '6')
                    return ErrorLine("unknown mode", frame.substr(1, 1));
                state.mode = BoardMode::Driving;
                return Line("Driving mode");
            }
            break;
        case 'E':
            if (AllDigits(address))
                return SettingWriteReply(state, frame);
            break;
        case 'C':
            if (AllDigits(address) && data == "000")
                return SettingQueryReply(state, address);
            break;
        case 'W':
            if (AllDigits(frame.substr(1, 4)) && frame.substr(5, 2) == "00")
                return AlarmReply(state, frame);
            break;
        case 'D':
            if (AllDigits(frame.substr(1, 6)) && frame[7] == '0')
                return DateReply(state, frame, now);
            break;
        case 'T':
            if (AllDigits(frame.substr(1, 6)) && frame[7] == '0')
                return TimeReply(state, frame, now);
            break;
        // Lower-case d and t read the clock, while the capitals set it.
        case 'd':
            if (frame == "d0000000")
                return DateText(state, now) + std::string(LineEnd);
            break;
        case 't':
            if (frame == "t0000000")
                return TimeText(state, now) + std::string(LineEnd);
            break;
        default: break;
    }
    return std::nullopt;
}

std::string TextCommandReply(const BoardState &state, std::string_view text, BoardClock::Instant now)
{
    const std::string command = Lower(TrimBlanks(text));
    if (command == "help") {
        return Line("Commands: help, status, version")
               + Line("Frames: X0000000 hello, M6000000 driving mode, F/B/L/R/S<speed>000000 move,")
               + Line("  E<address>010|000 write flag, W<hhmm>00<on> alarm, D<ddmmyy>0 date,")
               + Line("  T<hhmmss>0 time, E0001AA0 save, C<address>000 query, d0000000 date,")
               + Line("  t0000000 time, C0071000 end of read; flag addresses 0050-0053, 0102");
    }
    if (command == "version")
        return Line(std::string("Vantrelo board v") + BoardVersion);
    if (command == "status") {
        std::string flags;
        // The address is built from the index, which gives four digits only while there are at
        // most ten flags.
        for (std::size_t i = 0; i < state.flags.size(); ++i)
            flags += " 005" + std::to_string(i) + "=" + (state.flags[i] ? "1" : "0");
        return Line(std::string("mode ") + ModeName(state.mode) + ", direction "
                    + DirectionName(state.direction) + ", speed " + std::to_string(state.speed))
               + Line("flags" + flags)
               + Line("alarm " + TwoDigits(state.alarmHour) + ":" + TwoDigits(state.alarmMinute)
                      + (state.alarmOn ? " on" : " off"))
               + Line("date " + DateText(state, now) + ", time " + TimeText(state, now));
    }
    // The error shows the text as it was typed, and the test for a frame's look needs the capitals
    // that `command` has lost.
    const std::string_view trimmed = TrimBlanks(text);
    if (LooksLikeFrame(trimmed))
        return ErrorLine("bad frame", Printable(trimmed));
    return ErrorLine("unknown command", Printable(trimmed));
}

std::vector<FrameAnswer> BoardAnswers(BoardState &state, std::string_view message, BoardClock::Instant now)
{
    // A frame has no blanks; those around a message come from a terminal program's
    // line end and are not part of it.
    const std::string_view text = TrimBlanks(message);
    if (text.empty())
        return {};
    // FrameReply leaves the state untouched when it returns nothing, so the next reading starts
    // from the same state.
    if (auto reply = FrameReply(state, text, now))
        return {FrameAnswer{std::string(text), std::move(*reply)}};
    if (auto answers = BackToBackFramesAnswers(state, text, now))
        return std::move(*answers);
    return {FrameAnswer{std::string(text), TextCommandReply(state, text, now)}};
}

std::string BoardReply(BoardState &state, std::string_view message, BoardClock::Instant now)
{
    std::string replies;
    for (const FrameAnswer &answer : BoardAnswers(state, message, now))
        replies += answer.reply;
    return replies;
}

std::string DateText(const BoardState &state, BoardClock::Instant now)
{
    const year_month_day date{floor<days>(state.clock.At(now))};
    return TwoDigits(unsigned(date.day())) + "/" + TwoDigits(unsigned(date.month())) + "/"
           + TwoDigits(int(date.year()) % 100);
}

std::string TimeText(const BoardState &state, BoardClock::Instant now)
{
    const BoardClock::CivilTime current = state.clock.At(now);
    // Subtracting the start of the day leaves the time since midnight, which hh_mm_ss splits.
    const hh_mm_ss<seconds> time{current - floor<days>(current)};
    return TwoDigits(time.hours().count()) + ":" + TwoDigits(time.minutes().count()) + ":"
           + TwoDigits(long(time.seconds().count()));
}
