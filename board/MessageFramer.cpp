/*
 * Collects incoming bytes with Feed and hands them out as one message from Take once the line has
 * been silent long enough.
 */
#include "board/MessageFramer.h"

using namespace std::chrono;

void MessageFramer::Feed(const char *bytes, std::size_t count, Instant now)
{
    if (count == 0)
        return;
    m_pending.append(bytes, count);
    m_lastByte = now;
}

std::optional<std::string> MessageFramer::Take(Instant now, Duration silence)
{
    if (m_pending.empty())
        return std::nullopt;
    // A long message goes out without the silence. Feed does not cut, so it may exceed MaxMessage.
    if (now - m_lastByte < silence && m_pending.size() < MaxMessage)
        return std::nullopt;
    std::string message;
    message.swap(m_pending);
    return message;
}

std::optional<MessageFramer::Instant> MessageFramer::EndsAt(Duration silence) const
{
    if (m_pending.empty())
        return std::nullopt;
    return m_lastByte + silence;
}

steady_clock::duration MessageSilence(int baud)
{
    const steady_clock::duration floor = milliseconds(5);
    if (baud <= 0)
        return floor;
    // At 1200 baud this is 25 ms; at 9600 it is 3.125 ms, so the floor applies.
    const auto threeCharacters = duration_cast<steady_clock::duration>(microseconds(30'000'000LL / baud));
    return std::max(floor, threeCharacters);
}
