#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// A parsed line-settings text such as "9600,n,8,1".
struct LineSettings {
    int baud = 9600;
    char parity = 'N';  // upper case: N, E, O, M or S
    int dataBits = 8;  // 4 to 8 parse; 4 is refused at open
    int stopTenths = 10;  // 10, 15 or 20: one, one and a half, two stop bits
};

// Parses "baud,parity,data,stop"; nullopt for text that does not parse
// (wrong element count, non-numbers, an unknown parity letter).
std::optional<LineSettings> ParseLineSettings(std::string_view text);

// True when some UART can take the combination (no 4 data bits, 1.5 stop bits
// only with 5 data bits, 2 stop bits not with 5 data bits).
bool UartCanTake(const LineSettings &settings);

// The four elements of a line-settings text, as the line fields give them.
enum LineElement { BaudElement, ParityElement, DataBitsElement, StopBitsElement, LineElementCount };

// Why each element cannot be taken, in words ("the baud rate must be a whole
// number such as 9600"); empty for an element that is fine. An element that
// parses but that no UART runs (a rate termios does not name, 4 data bits, 1.5
// stop bits with 8 data bits) is explained too: the line would refuse it at open.
std::array<std::string, LineElementCount> ExplainLineElements(std::string_view baud, std::string_view parity,
                                                              std::string_view dataBits,
                                                              std::string_view stopBits);
