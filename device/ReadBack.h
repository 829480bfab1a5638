#pragma once

#include "device/BoardSettings.h"
#include "serial/SerialCodes.h"

#include <cstdint>

class SerialPort;

// Asks the board for its settings on an open line: nine queries, each followed by
// the pause and one read of everything waiting, then the read-back end frame.
// Each value is written into `settings` as soon as its reply is in, so that when
// a step fails the values read so far are there and the rest are as they were.
// Returns the code of the first failing step, or Ok.
SerialCode ReadBoardSettings(SerialPort &port, std::int32_t factor, BoardSettings &settings);
