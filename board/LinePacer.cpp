/*
 * Releases queued bytes at the pace of a serial line. Queue fixes when a chunk starts, Due shows
 * what has arrived of the front chunk, and Taken moves past what was written and drops a finished
 * chunk. The view from Due points into the queue, so use it before calling Taken.
 */
#include "board/LinePacer.h"

#include <algorithm>

using namespace std::chrono;

nanoseconds CharacterTime(int baud)
{
    if (baud <= 0)
        return nanoseconds(0);
    // At 9600 baud this is 1041666 ns, a little over a millisecond.
    return nanoseconds(10'000'000'000LL / baud);
}

void LinePacer::Queue(std::string bytes, Instant start, int baud, nanoseconds gap)
{
    if (bytes.empty())
        return;
    if (!m_chunks.empty())
        start = std::max(start, m_chunks.back().end() + gap);
    m_chunks.push_back(Chunk{std::move(bytes), start, CharacterTime(baud)});
}

std::string_view LinePacer::Due(Instant now) const
{
    if (m_chunks.empty())
        return {};
    const Chunk &chunk = m_chunks.front();
    std::size_t arrived = 0;
    if (chunk.characterTime.count() == 0) {
        arrived = now >= chunk.start ? chunk.bytes.size() : 0;
    } else if (now >= chunk.start) {
        // A character is written once its last bit would have arrived.
        arrived = std::size_t((now - chunk.start) / chunk.characterTime);
        arrived = std::min(arrived, chunk.bytes.size());
    }
    if (arrived <= chunk.sent)
        return {};
    return std::string_view(chunk.bytes).substr(chunk.sent, arrived - chunk.sent);
}

void LinePacer::Taken(std::size_t count)
{
    if (m_chunks.empty())
        return;
    Chunk &chunk = m_chunks.front();
    chunk.sent = std::min(chunk.bytes.size(), chunk.sent + count);
    if (chunk.sent == chunk.bytes.size())
        m_chunks.pop_front();
}

std::optional<LinePacer::Instant> LinePacer::NextDueAt() const
{
    if (m_chunks.empty())
        return std::nullopt;
    const Chunk &chunk = m_chunks.front();
    // With 1 ms per character and two bytes sent, the third is due 3 ms after the start.
    return chunk.start + chunk.characterTime * (chunk.sent + 1);
}
