#pragma once

#include "device/BoardSettings.h"
#include "device/Frames.h"
#include "serial/SerialCodes.h"

#include <QString>

#include <cstdint>
#include <vector>

class SerialPort;

// Asks the board for its settings on an open line: nine queries, each followed by
// the pause and its reply (what waits then, and what follows while the board is
// still sending; a reply not begun is waited for up to one more pause), then the
// read-back end frame.
// Each value is written into `settings` as soon as its reply is in, so that when
// a step fails the values read so far are there and the rest are as they were.
// Returns the code of the first failing step, or Ok.
//
// With `replies`, each query's frame and the reply it read are appended there, so
// that a caller can tell a board that said nothing from one that answered "0".
//
// `sent` is told after each of the ten frames.
struct ReadBackReply {
    QString frame;
    QString reply;
};
SerialCode ReadBoardSettings(SerialPort &port, std::int32_t factor, BoardSettings &settings,
                             std::vector<ReadBackReply> *replies = nullptr, const FrameSent &sent = {});

// The frames of one read-back: nine queries and the end frame.
inline constexpr int ReadBackFrameCount = 10;
