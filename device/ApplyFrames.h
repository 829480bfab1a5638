#pragma once

#include "device/BoardSettings.h"
#include "serial/SerialCodes.h"

#include <cstdint>
#include <string>
#include <vector>

class SerialPort;

// The eight frames that write the settings to the board, in order: the four flags,
// the alarm, the date, the time and the end frame.
std::vector<std::string> ApplyFrames(const BoardSettings &settings);

// Writes the frames on an open line, each followed by the pause; stops at the
// first failing write and returns its code.
SerialCode WriteBoardSettings(SerialPort &port, std::int32_t factor, const BoardSettings &settings);
