#pragma once

#include <string>

// What a 16550 must hold for a settings text, worked out here from the text itself
// (not through the component's parser).
struct ExpectedLine {
    int baud = 0;
    char parity = 'N';
    int dataBits = 8;
    bool extraStop = false;  // 2 stop bits, or 1.5 with 5 data bits: LCR bit 2

    static ExpectedLine FromText(const std::string &settings);

    // LCR bits that must match: word length, stop bit, break and latch off and,
    // with parity on, the parity bits. Without parity the even/stick bits mean
    // nothing and the driver leaves even set.
    int LineControlMask() const;
    int LineControl() const;
    // The divisor for the chip's clock, nearest to the asked rate.
    int Divisor() const;
};
