/*
 * Turns the command line into a BoardOptions, or into a reason why it cannot. ParseBoardOptions
 * walks the arguments once and hands an option that takes a value to one of two local lambdas,
 * which consume the next argument, check it and store it. The first bad argument ends the parse,
 * and the options read so far are dropped. A plain setting given twice keeps its last value, while
 * faults add up in the order given. BoardUsage holds the matching help text.
 */
#include "board/BoardOptions.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace {

// The whole text must be one decimal number: from_chars stops at the first character that does not
// fit, so "12x" fails because the end is not reached. Blanks and a leading plus fail too, as does
// empty text. The range is tested last, so `value` may already hold an out-of-range number when
// this returns false.
bool ParseNumber(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t &value)
{
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && value >= low && value <= high;
}

}  // namespace

std::optional<BoardOptions> ParseBoardOptions(int argc, const char *const *argv, std::string &error)
{
    BoardOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const auto number = [&](std::int64_t low, std::int64_t high, auto &target) {
            std::int64_t value = 0;
            if (i + 1 >= argc) {
                error = std::string(option) + " needs a value";
                return false;
            }
            // Moving `i` here makes the loop skip the value, and lets the message below name it
            // through argv[i].
            if (!ParseNumber(argv[++i], low, high, value)) {
                error = std::string(option) + " takes a whole number from " + std::to_string(low) + " to "
                        + std::to_string(high) + ", not \"" + argv[i] + "\"";
                return false;
            }
            // The cast loses nothing as long as the caller's upper limit fits the field, so
            // raising a limit may call for a wider field in BoardOptions.
            target = static_cast<std::remove_reference_t<decltype(target)>>(value);
            return true;
        };
        // FRAME, or FRAME:MS when the fault takes a time.
        const auto fault = [&](ReplyFault::Kind kind, bool timed) {
            if (i + 1 >= argc) {
                error = std::string(option) + " needs a value";
                return false;
            }
            const std::string_view value = argv[++i];
            // For a fault without a time this is already final: the whole value is the frame, even
            // with a colon in it, and the delay stays zero.
            ReplyFault parsed{kind, std::string(value), std::chrono::milliseconds(0)};
            if (timed) {
                // The last colon splits the value: "C005:250" gives the frame C005 and 250 ms. A
                // colon in front is refused because an empty frame would be the beginning of any
                // message.
                const std::size_t colon = value.rfind(':');
                std::int64_t ms = 0;
                if (colon == std::string_view::npos || colon == 0
                    || !ParseNumber(value.substr(colon + 1), 0, 600000, ms)) {
                    error = std::string(option)
                            + " takes FRAME:MS, a frame or its first characters and a whole number of "
                              "milliseconds from 0 to 600000, not \""
                            + std::string(value) + "\"";
                    return false;
                }
                parsed.frame = std::string(value.substr(0, colon));
                parsed.ms = std::chrono::milliseconds(ms);
            } else if (value.empty()) {
                error = std::string(option) + " takes a frame or its first characters, not \"\"";
                return false;
            }
            options.faults.push_back(std::move(parsed));
            return true;
        };
        bool ok = true;
        // Help does not end the loop, so a bad option after it still makes the parse fail. The
        // lower limit 0 of the stream options keeps -1, which means off or endless, from being
        // given on the command line.
        if (option == "--help" || option == "-h")
            options.help = true;
        else if (option == "--silent")
            options.silent = true;
        else if (option == "--no-pace")
            options.pace = false;
        else if (option == "--port")
            ok = number(1, 99, options.port);
        else if (option == "--latency")
            ok = number(0, 60000, options.latencyMs);
        else if (option == "--late")
            ok = number(0, 600000, options.lateMs);
        else if (option == "--stream")
            ok = number(0, 1'000'000'000, options.streamRate);
        else if (option == "--stream-line")
            ok = number(0, 100000, options.streamLine);
        else if (option == "--stream-bytes")
            ok = number(0, INT64_MAX, options.streamBytes);
        else if (option == "--split")
            ok = fault(ReplyFault::Kind::Split, true);
        else if (option == "--begin-late")
            ok = fault(ReplyFault::Kind::BeginLate, true);
        else if (option == "--drop")
            ok = fault(ReplyFault::Kind::Drop, false);
        else if (option == "--garble")
            ok = fault(ReplyFault::Kind::Garble, false);
        else {
            error = "unknown option \"" + std::string(option) + "\"";
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    return options;
}

// The defaults 5 and 64 are written out here and set in BoardOptions, so a change needs both
// places.
std::string BoardUsage()
{
    return "Usage: vantrelo-board [options]\n"
           "A simulated Vantrelo board on a pseudo-terminal. The first line on standard\n"
           "output is \"vantrelo-board: <device path>\", the console's end of the line.\n"
           "\n"
           "  --port N            link the device as comN in the console's port map folder\n"
           "                      ($XDG_CONFIG_HOME/vantrelo/ports or ~/.config/vantrelo/ports);\n"
           "                      the link is removed when the board ends\n"
           "  --latency MS        wait MS milliseconds before answering (default 5)\n"
           "  --late MS           answer MS milliseconds later still\n"
           "  --silent            never answer\n"
           "  --no-pace           answer at full speed, whatever the line's baud rate\n"
           "  --stream BPS        after the first message, send an endless checkable text at\n"
           "                      BPS bytes per second (0: as fast as possible) instead of answers\n"
           "  --stream-line N     characters per stream line before CR LF (default 64; 0: no\n"
           "                      line breaks)\n"
           "  --stream-bytes TOTAL  stop the stream after TOTAL bytes\n"
           "  --split FRAME:MS    send the reply to FRAME in two parts: the first half at once,\n"
           "                      the rest MS milliseconds after it\n"
           "  --begin-late FRAME:MS  begin the reply to FRAME MS milliseconds later than usual\n"
           "  --drop FRAME        do not answer FRAME\n"
           "  --garble FRAME      answer FRAME with every letter and digit of the reply as x\n"
           "                      (same length, no digit where the console reads a value)\n"
           "  --help              show this text\n"
           "\n"
           "FRAME is a whole frame (d0000000) or its first characters (C005): a fault applies\n"
           "to every message, or frame of several back to back, that begins with them. The\n"
           "frame still takes effect; only its reply changes. Each fault may be given again\n"
           "for other frames; of each kind the first that matches applies.\n"
           "\n"
           "Ends on Ctrl-C or SIGTERM.\n";
}
