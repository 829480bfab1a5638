#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// A fault the board plays on its replies to some frames, so that the console can be
// tried against a board that answers in two parts, late, not at all or in the wrong
// form. The frame is still carried out: only its reply changes.
struct ReplyFault {
    enum class Kind {
        Split,  // the first half at once, the rest `ms` after it
        BeginLate,  // the whole reply `ms` later than usual
        Drop,  // no reply
        Garble,  // every letter and digit of the reply as 'x'
    };
    Kind kind = Kind::Drop;
    std::string frame;  // applies to the messages that begin with these characters
    std::chrono::milliseconds ms{0};
};

// A piece of a reply and how long the line stays quiet before it: the first piece
// after the reply's usual start, a later one after the piece before has gone out.
struct ReplyPiece {
    std::string bytes;
    std::chrono::milliseconds pause{0};
};

// The pieces in which the board sends `reply` to `frame`: none when the reply is
// dropped or empty. Of each kind, the first fault given that matches applies.
std::vector<ReplyPiece> FaultedReply(const std::vector<ReplyFault> &faults, std::string_view frame,
                                     std::string reply);
