#pragma once

#include "serial/SerialCodes.h"

#include <string>

class LineBackend;
class LineReceiver;

// Writes every byte of `bytes` to `line` in order. While the line has no room it
// reads input into `receiver`, so that a board that echoes and waits to be read
// cannot stall the line, and waits: for room, and for input while the receiver
// can take some. A line that takes no byte for 2 s fails with WriteTimedOut; a
// hang-up found on the way is marked on the receiver.
SerialCode WriteToLine(LineBackend &line, LineReceiver &receiver, const std::string &bytes);
