#pragma once

#include "serial/SerialCodes.h"

#include <chrono>
#include <string>

class LineBackend;
class LineReceiver;
class LineWaits;

// A line that takes no byte for this long is given up.
inline constexpr std::chrono::seconds LineWriteTimeout{2};

// Writes every byte of `bytes` to `line` in order. While the line has no room it
// reads input into `receiver`, so that a board that echoes and waits to be read
// cannot stall the line, and waits: for room, and for input while the receiver
// can take some. A line that takes no byte for LineWriteTimeout fails with
// WriteTimedOut; a hang-up found on the way is marked on the receiver, and a line
// that ended before fails with the receiver's Fault.
// With `waits` that may run on the event loop, the wait for room runs there (the
// line's receive watch reads input meanwhile); once cut, a write that finds no room
// gives up at once with WriteTimedOut, the bytes before it sent.
SerialCode WriteToLine(LineBackend &line, LineReceiver &receiver, const std::string &bytes,
                       LineWaits *waits = nullptr);
