#pragma once

#include "serial/SerialCodes.h"

#include <cstdint>
#include <string>

class SerialPort;

// The Driving tab's frames: one written in one piece on an open line, then the
// pause; the board's answer is left to the receive poll.
SerialCode SendFrameAndPause(SerialPort &port, const std::string &frame, std::int32_t factor);
