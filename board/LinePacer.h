#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// Holds the board's answers and says which of their bytes are due on the line: each
// character takes 10 bits at the baud rate the answer was queued with, so the bytes
// reach the console as fast as a real line would carry them, not faster.
class LinePacer {
public:
    using Instant = std::chrono::steady_clock::time_point;

    // Queues an answer whose first character starts at `start` (or when the answer
    // before it has gone out, if later, and `gap` after that). Baud 0 sends it all
    // at once.
    void Queue(std::string bytes, Instant start, int baud, std::chrono::nanoseconds gap = {});
    bool Empty() const { return m_chunks.empty(); }
    // The bytes due by `now` that have not been taken yet, in order.
    std::string_view Due(Instant now) const;
    // Marks the first `count` bytes of due() as written.
    void Taken(std::size_t count);
    // When the next byte falls due (nothing when the queue is empty).
    std::optional<Instant> NextDueAt() const;

private:
    struct Chunk {
        std::string bytes;
        Instant start;
        std::chrono::nanoseconds characterTime;
        std::size_t sent = 0;
        Instant end() const { return start + characterTime * bytes.size(); }
    };
    std::deque<Chunk> m_chunks;
};

// How long one character of 10 bits takes at a baud rate; zero for baud 0.
std::chrono::nanoseconds CharacterTime(int baud);
