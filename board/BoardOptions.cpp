#include "board/BoardOptions.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace {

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
            if (!ParseNumber(argv[++i], low, high, value)) {
                error = std::string(option) + " takes a whole number from " + std::to_string(low) + " to "
                        + std::to_string(high) + ", not \"" + argv[i] + "\"";
                return false;
            }
            target = static_cast<std::remove_reference_t<decltype(target)>>(value);
            return true;
        };
        bool ok = true;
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
        else {
            error = "unknown option \"" + std::string(option) + "\"";
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    return options;
}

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
           "  --help              show this text\n"
           "\n"
           "Ends on Ctrl-C or SIGTERM.\n";
}
