#pragma once

#include "device/BoardSettings.h"
#include "device/Frames.h"
#include "serial/SerialCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SerialPort;

// The eight frames that write the settings to the board, in order: the four flags,
// the alarm, the date, the time and the end frame. The number fields go in as
// FieldFrameText gives them; settings without a frame break (SettingsCheck.h) give
// frames of eight characters.
std::vector<std::string> ApplyFrames(const BoardSettings &settings);
inline constexpr std::size_t DateFrameIndex = 5;

// Writes the frames on an open line, each followed by the pause; stops at the
// first failing write and returns its code. Settings with an unknown value or a
// frame break write nothing and give InvalidValue. A date and time that carry
// their moments are advanced to when the time frame reaches the board. `written`
// gets the values as sent, with the moment the time frame went out; `sent` is
// told after each frame's pause. While the port is stopping no further frame goes
// out: it returns Ok at once, `written` untouched.
SerialCode WriteBoardSettings(SerialPort &port, std::int32_t factor, const BoardSettings &settings,
                              const FrameSent &sent = {}, BoardSettings *written = nullptr);

// The frames of one Apply.
inline constexpr int ApplyFrameCount = 8;
