/*
 * Maps the console's setting addresses to the board's flags and gives the words that replies use
 * for directions and modes.
 */
#include "board/BoardState.h"

// The pointer leads into this object, so a write through it changes the state directly, and it
// must not outlive the object.
bool *BoardState::FlagAt(std::string_view address)
{
    if (address == "0050")
        return &flags[0];
    if (address == "0051")
        return &flags[1];
    if (address == "0052")
        return &flags[2];
    if (address == "0053")
        return &flags[3];
    if (address == "0102")
        return &alarmOn;
    return nullptr;
}

const char *DirectionName(Direction direction)
{
    switch (direction) {
        case Direction::Forward: return "forward";
        case Direction::Backward: return "backward";
        case Direction::Left: return "left";
        case Direction::Right: return "right";
        case Direction::Stopped: break;
    }
    return "stopped";
}

const char *ModeName(BoardMode mode)
{
    return mode == BoardMode::Driving ? "driving" : "standby";
}
