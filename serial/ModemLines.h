#pragma once

// The modem lines of a serial line: the two it drives (DTR, RTS) and the four it
// reads (CTS, DSR, DCD, RI), each up (true) or down.
enum class ModemLine { Dtr, Rts };

struct ModemStatus {
    bool cts = false;
    bool dsr = false;
    bool dcd = false;
    bool ri = false;

    bool operator==(const ModemStatus &) const = default;
};
