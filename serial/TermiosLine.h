#pragma once

#include "serial/LineSettings.h"

#include <optional>
#include <termios.h>

// The termios side of the line settings: speed constants and the raw line the
// component runs, kept free of I/O so that they can be checked with tables.

// The termios speed for a baud rate; only the standard rates (50 to 4000000) exist.
std::optional<speed_t> SpeedForBaud(int baud);
// The baud rate of a termios speed constant; nullopt for one the table does not know.
std::optional<int> BaudForSpeed(speed_t speed);

// True when the settings both suit a UART and name a rate termios has.
bool LineCanBeSet(const LineSettings &settings);

// True when the line checks parity: only then does the kernel mark received bytes
// (parity errors and real 0xFF bytes, see ParityMarks.h).
bool LineMarksReceivedBytes(const LineSettings &settings);

// `base` turned into the component's line: raw bytes, no flow control, receiver on,
// modem control ignored, reads that return at once; with parity, bad bytes and 0xFF
// bytes marked by the kernel. Needs LineCanBeSet(settings).
termios RawLineTermios(const termios &base, const LineSettings &settings);

// True when a line read back after setting it runs the settings asked for: the
// speed within a few percent, the same data bits, parity and stop bits.
bool LineTookSettings(const LineSettings &settings, const termios &readBack);
