#pragma once

#include "board/BoardClock.h"

#include <array>
#include <string_view>

enum class BoardMode { Standby, Driving };
enum class Direction { Stopped, Forward, Backward, Left, Right };

// Everything the simulated board remembers while it runs.
struct BoardState {
    BoardState(BoardClock::CivilTime start, BoardClock::Instant now) : clock(start, now) { }

    BoardMode mode = BoardMode::Standby;
    Direction direction = Direction::Stopped;
    long speed = 0;

    // The behaviour flags at the addresses 0050 to 0053, in this order.
    std::array<bool, 4> flags{};
    int alarmHour = 0;
    int alarmMinute = 0;
    bool alarmOn = false;

    BoardClock clock;

    // The flag stored at a setting address, or nullptr when the address holds no
    // flag. The alarm's on flag (0102) is one of them.
    bool *FlagAt(std::string_view address);
};

const char *DirectionName(Direction direction);
const char *ModeName(BoardMode mode);
