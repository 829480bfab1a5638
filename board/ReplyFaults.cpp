/*
 * Turns one reply into the timed pieces the board sends, with the matching faults applied.
 * Dropping comes first, then garbling, then the late start, then the split, so a garbled reply can
 * also be late and in two parts.
 */
#include "board/ReplyFaults.h"

#include <algorithm>

namespace {

const ReplyFault *FirstMatch(const std::vector<ReplyFault> &faults, ReplyFault::Kind kind,
                             std::string_view frame)
{
    const auto match = std::find_if(faults.begin(), faults.end(), [&](const ReplyFault &fault) {
        // substr stops at the frame's end, so a frame shorter than the fault's text does not
        // match: "AB" matches "ABC" but not "A". An empty text matches every frame.
        return fault.kind == kind && frame.substr(0, fault.frame.size()) == fault.frame;
    });
    return match == faults.end() ? nullptr : &*match;
}

// Same length and line end, but no digit anywhere, so that a console reading its
// value places from the end finds none.
std::string Garbled(std::string reply)
{
    for (char &c : reply) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            c = 'x';
    }
    return reply;
}

}  // namespace

std::vector<ReplyPiece> FaultedReply(const std::vector<ReplyFault> &faults, std::string_view frame,
                                     std::string reply)
{
    using Kind = ReplyFault::Kind;
    if (reply.empty() || FirstMatch(faults, Kind::Drop, frame))
        return {};
    if (FirstMatch(faults, Kind::Garble, frame))
        reply = Garbled(std::move(reply));
    const ReplyFault *late = FirstMatch(faults, Kind::BeginLate, frame);
    std::vector<ReplyPiece> pieces;
    // Each pause stays with its own piece: 300 ms late and 50 ms split give pauses of 300 and 50.
    pieces.push_back(ReplyPiece{std::move(reply), late ? late->ms : std::chrono::milliseconds(0)});
    const ReplyFault *split = FirstMatch(faults, Kind::Split, frame);
    if (split && pieces.front().bytes.size() >= 2) {
        // Five bytes split into 2 and 3. A single byte stays whole, as one half would be empty.
        const std::size_t half = pieces.front().bytes.size() / 2;
        std::string rest = pieces.front().bytes.substr(half);
        pieces.front().bytes.resize(half);
        pieces.push_back(ReplyPiece{std::move(rest), split->ms});
    }
    return pieces;
}
