#pragma once

#include <optional>
#include <string_view>

// A parsed line-settings text such as "9600,n,8,1".
struct LineSettings {
    int baud = 9600;
    char parity = 'N';      // upper case: N, E, O, M or S
    int dataBits = 8;       // 4 to 8 parse; 4 is refused at open
    int stopTenths = 10;    // 10, 15 or 20: one, one and a half, two stop bits
};

// Parses "baud,parity,data,stop"; nullopt for text that does not parse
// (wrong element count, non-numbers, an unknown parity letter).
std::optional<LineSettings> ParseLineSettings(std::string_view text);

// True when some UART can take the combination (no 4 data bits, 1.5 stop bits
// only with 5 data bits, 2 stop bits not with 5 data bits).
bool UartCanTake(const LineSettings &settings);
