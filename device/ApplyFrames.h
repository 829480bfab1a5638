#pragma once

#include "device/BoardSettings.h"
#include "device/Frames.h"
#include "serial/SerialCodes.h"

#include <cstdint>
#include <string>
#include <vector>

class SerialPort;

// The eight frames that write the settings to the board, in order: the four flags,
// the alarm, the date, the time and the end frame. The number fields go in as
// FieldFrameText gives them; only settings without a misfit (SettingsCheck.h) give
// frames of eight characters.
std::vector<std::string> ApplyFrames(const BoardSettings &settings);

// Writes the frames on an open line, each followed by the pause; stops at the
// first failing write and returns its code. Settings with a misfit write nothing
// and give InvalidValue. `sent` is told after each frame's pause.
SerialCode WriteBoardSettings(SerialPort &port, std::int32_t factor, const BoardSettings &settings,
                              const FrameSent &sent = {});

// The frames of one Apply.
inline constexpr int ApplyFrameCount = 8;
