/*
 * Works out the register values a 16550 should hold for a settings text. FromText fills the
 * fields, from which LineControl and Divisor compute; LineControlMask tells which bits of the
 * former count.
 */
#include "ExpectedLine.h"

#include <cctype>
#include <cstdio>

namespace {
constexpr int ParityEnable = 0x08;
constexpr int EvenParity = 0x10;
constexpr int StickParity = 0x20;
constexpr int ChipBaseRate = 115200;
}  // namespace

ExpectedLine ExpectedLine::FromText(const std::string &settings)
{
    ExpectedLine line;
    char parity = 'N';
    char stop[8] = {};
    std::sscanf(settings.c_str(), "%d,%c,%d,%7s", &line.baud, &parity, &line.dataBits, stop);
    line.parity = char(std::toupper((unsigned char)parity));
    line.extraStop = std::string(stop) != "1";
    return line;
}

int ExpectedLine::LineControlMask() const
{
    return parity == 'N' ? 0xcf : 0xff;
}

int ExpectedLine::LineControl() const
{
    // Word lengths 5 to 8 become 0 to 3. With 7 bits, even parity and 2 stop bits: 0x02 | 0x04 |
    // 0x18 = 0x1E.
    int lcr = (dataBits - 5) & 0x03;
    if (extraStop)
        lcr |= 0x04;
    switch (parity) {
        case 'O': lcr |= ParityEnable; break;
        case 'E': lcr |= ParityEnable | EvenParity; break;
        case 'M': lcr |= ParityEnable | StickParity; break;  // stick parity, bit 1
        case 'S': lcr |= ParityEnable | EvenParity | StickParity; break;  // stick parity, bit 0
        default: break;
    }
    return lcr;
}

int ExpectedLine::Divisor() const
{
    // Adding half the rate rounds to nearest: 70000 gives 150200 / 70000 = 2, not 1.
    return baud > 0 ? (ChipBaseRate + baud / 2) / baud : 0;
}
