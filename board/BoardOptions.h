#pragma once

#include "board/ReplyFaults.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BoardOptions {
    int port = 0;  // 0: no comN link
    int latencyMs = 5;  // answer latency after a message
    int lateMs = 0;  // extra delay on top of the latency
    bool silent = false;  // never answers
    bool pace = true;  // false: answers at full speed whatever the baud rate
    std::int64_t streamRate = -1;  // bytes per second of stream mode; -1: off, 0: as fast as possible
    int streamLine = 64;  // characters per stream line; 0: no line breaks
    std::int64_t streamBytes = -1;  // stream length; -1: endless
    std::vector<ReplyFault> faults;  // in the order given
    bool help = false;
};

// Parses the command line (without the program name in argv[0]). On a bad option
// returns nothing with the reason in `error`.
std::optional<BoardOptions> ParseBoardOptions(int argc, const char *const *argv, std::string &error);

std::string BoardUsage();
