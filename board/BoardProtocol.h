#pragma once

#include "board/BoardState.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char *BoardVersion = "1.1";

// The board's whole answer to one message from the console (a command frame, a few
// frames sent back to back, or a typed text command), updating the state on the
// way. An empty answer means the board stays quiet (an empty message).
std::string BoardReply(BoardState &state, std::string_view message, BoardClock::Instant now);

// One frame of a message (or the whole typed text) and the board's reply to it.
struct FrameAnswer {
    std::string frame;
    std::string reply;
};

// BoardReply's answer frame by frame: one for each of several frames back to back,
// none for a blank message.
std::vector<FrameAnswer> BoardAnswers(BoardState &state, std::string_view message, BoardClock::Instant now);

// The answer to one command frame, or nothing when the text has no frame's shape.
std::optional<std::string> FrameReply(BoardState &state, std::string_view frame, BoardClock::Instant now);

// The answer to a typed text command ("help", "status", "version"), or an error line.
std::string TextCommandReply(const BoardState &state, std::string_view text, BoardClock::Instant now);

// "DD/MM/YY" and "HH:MM:SS" of the board's clock.
std::string DateText(const BoardState &state, BoardClock::Instant now);
std::string TimeText(const BoardState &state, BoardClock::Instant now);
