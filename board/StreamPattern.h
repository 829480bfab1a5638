#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// The endless text of the board's stream mode, the same on every run, so that a
// receiver can check every byte it gets against StreamText.
//
// With a line length N above 0 the stream is made of lines: line k (from 0) holds N
// printable characters, then "\r\n". Its characters are the first N of: k as eight
// decimal digits (modulo 10^8), a blank, then the printable ASCII characters from
// '!' to '~' over and over, starting at the (k mod 94)-th.
// With N = 0 the stream has no line breaks: record k is k as eight decimal digits
// followed by ';', and the records follow each other.
std::string StreamText(std::int64_t offset, std::int64_t count, int lineLength);

// When the bytes of a stream at `bytesPerSecond` fall due; 0 means as fast as the
// line takes them. Stops at `total` bytes when that is 0 or more.
class StreamSchedule {
public:
    using Instant = std::chrono::steady_clock::time_point;

    StreamSchedule(std::int64_t bytesPerSecond, std::int64_t total);
    void Start(Instant now);
    bool Started() const { return m_started; }
    bool Finished() const { return m_total >= 0 && m_sent >= m_total; }
    std::int64_t Sent() const { return m_sent; }
    // How many bytes are due by `now` and not sent yet.
    std::int64_t Due(Instant now) const;
    void Taken(std::int64_t count) { m_sent += count; }
    // When the next byte falls due (nothing before the start or after the end).
    std::optional<Instant> NextDueAt() const;

private:
    std::int64_t m_rate;
    std::int64_t m_total;
    std::int64_t m_sent = 0;
    bool m_started = false;
    Instant m_start{};
};
