#pragma once

#include "device/BoardSettings.h"
#include "device/Frames.h"
#include "serial/SerialCodes.h"

#include <QString>

#include <cstdint>

class SerialPort;

// Asks the board for its settings on an open line: nine queries, each followed by
// the pause and its reply (what waits then, and what follows while the board is
// still sending; a reply not begun is waited for up to one more pause), then the
// read-back end frame.
// `settings` starts with every value unknown; each value becomes known as soon as
// its reply is in and of its field's form (a flag "0" or "1", two digits for each
// part of the alarm, date and time). A reply that is missing or of another form
// leaves its values unknown and empty, and so does a step that failed: nothing in
// `settings` is a guess. The date and time carry the moments their replies came.
// Returns the code of the first failing step, or Ok.
//
// `sent` is told after each of the ten frames. While the port is stopping
// (SerialPort::Stopping) no further frame goes out: the read ends at once with
// Ok, and the values of the queries it did not answer keep what `settings` held
// when it began.
SerialCode ReadBoardSettings(SerialPort &port, std::int32_t factor, BoardSettings &settings,
                             const FrameSent &sent = {});

// The frames of one read-back: nine queries and the end frame.
inline constexpr int ReadBackFrameCount = 10;
inline constexpr int ReadBackQueryCount = 9;
