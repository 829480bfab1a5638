#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// Cuts the bytes coming from the console into messages. Frames and typed commands
// carry no terminator, but each is written in one piece and followed by a pause,
// so a short silence on the line ends a message.
class MessageFramer {
public:
    using Instant = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // A message that keeps growing without a pause is cut at this length.
    static constexpr std::size_t MaxMessage = 4096;

    void Feed(const char *bytes, std::size_t count, Instant now);
    // The message, once `silence` has passed since its last byte.
    std::optional<std::string> Take(Instant now, Duration silence);
    // When the message being received ends if nothing more comes.
    std::optional<Instant> EndsAt(Duration silence) const;
    // When its last byte came (meaningful while a message is pending or just taken).
    Instant LastByteAt() const { return m_lastByte; }

private:
    std::string m_pending;
    Instant m_lastByte{};
};

// The silence that ends a message: three characters of 10 bits at the line's baud
// rate, at least 5 ms (also when the baud rate is unknown, 0).
std::chrono::steady_clock::duration MessageSilence(int baud);
