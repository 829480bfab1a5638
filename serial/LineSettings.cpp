/*
 * Turns a "baud,parity,data,stop" text into numbers and judges whether a UART runs them.
 * ParseLineSettings splits the text and gives each piece to a small reader that answers nullopt
 * when it refuses; ExplainLineElements runs the same readers on separate texts, so both take the
 * same spellings. Parsing is looser than UartCanTake: "9600,n,4,1" parses, then fails the UART
 * check. Nothing is kept between calls.
 */
#include "serial/LineSettings.h"

#include "serial/TermiosLine.h"

#include <charconv>
#include <vector>

namespace {

std::vector<std::string_view> SplitCommas(std::string_view text)
{
    // The parts are views into the caller's text and last only as long as it does.
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t comma = text.find(',');
        // With no comma left, substr takes the whole rest. Empty parts are kept, so "9600,,8,1"
        // still gives four and an empty text gives one.
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return parts;
        text.remove_prefix(comma + 1);
    }
}

// Digits only: no sign, no blanks, no exponent.
std::optional<int> PositiveNumber(std::string_view text)
{
    // Nine digits reach at most 999999999, which fits a 32-bit int.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first non-digit, so "96x" would pass as 96 without the test
    // of end. It also takes a leading minus by itself.
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-'
        || text.front() == '+')
        return std::nullopt;
    if (value <= 0)
        return std::nullopt;
    return value;
}

std::optional<char> ParityLetter(std::string_view text)
{
    if (text.size() != 1)
        return std::nullopt;
    switch (text.front()) {
        case 'N':
        case 'n': return 'N';
        case 'E':
        case 'e': return 'E';
        case 'O':
        case 'o': return 'O';
        case 'M':
        case 'm': return 'M';
        case 'S':
        case 's': return 'S';
        default: return std::nullopt;
    }
}

std::optional<int> StopTenths(std::string_view text)
{
    // Kept in tenths so that 1.5 stays an integer; the match is on the exact text, so "1.0" is
    // refused.
    if (text == "1")
        return 10;
    if (text == "1.5")
        return 15;
    if (text == "2")
        return 20;
    return std::nullopt;
}

}  // namespace

std::optional<LineSettings> ParseLineSettings(std::string_view text)
{
    const std::vector<std::string_view> parts = SplitCommas(text);
    if (parts.size() != 4)
        return std::nullopt;
    const std::optional<int> baud = PositiveNumber(parts[0]);
    const std::optional<char> parity = ParityLetter(parts[1]);
    const std::optional<int> dataBits = PositiveNumber(parts[2]);
    const std::optional<int> stop = StopTenths(parts[3]);
    // The empty tests come before *dataBits is read.
    if (!baud || !parity || !dataBits || *dataBits < 4 || *dataBits > 8 || !stop)
        return std::nullopt;
    return LineSettings{*baud, *parity, *dataBits, *stop};
}

bool UartCanTake(const LineSettings &settings)
{
    if (settings.dataBits < 5 || settings.dataBits > 8)
        return false;
    // So 1.5 stop bits need 5 data bits, 2 need 6 to 8, and 1 goes with any of 5 to 8.
    if (settings.stopTenths == 15)
        return settings.dataBits == 5;
    if (settings.stopTenths == 20)
        return settings.dataBits != 5;
    return settings.stopTenths == 10;
}

std::array<std::string, LineElementCount> ExplainLineElements(std::string_view baud, std::string_view parity,
                                                              std::string_view dataBits,
                                                              std::string_view stopBits)
{
    std::array<std::string, LineElementCount> problems;
    const std::optional<int> rate = PositiveNumber(baud);
    if (!rate)
        problems[BaudElement] = "the baud rate must be a whole number such as 9600";
    else if (!SpeedForBaud(*rate))
        problems[BaudElement]
            = "the line cannot run at " + std::to_string(*rate)
              + " baud (standard rates are 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 ...)";
    if (!ParityLetter(parity))
        problems[ParityElement]
            = "the handshaking must begin with N, E, O, M or S (None, Even, Odd, Mark, Space)";
    const std::optional<int> bits = PositiveNumber(dataBits);
    if (!bits || *bits < 5 || *bits > 8)
        problems[DataBitsElement] = "the format must be 5, 6, 7 or 8 data bits";
    // The pairing with the data bits is judged only when those parsed as a number. With 9 data
    // bits and 1.5 stop bits, both elements get a message.
    const std::optional<int> stop = StopTenths(stopBits);
    if (!stop)
        problems[StopBitsElement] = "the stop bits must be 1, 1.5 or 2";
    else if (bits && *stop == 15 && *bits != 5)
        problems[StopBitsElement] = "1.5 stop bits go with 5 data bits only";
    else if (bits && *stop == 20 && *bits == 5)
        problems[StopBitsElement] = "2 stop bits cannot go with 5 data bits (use 1.5)";
    return problems;
}
