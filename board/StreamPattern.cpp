/*
 * Produces a repeatable text by position and works out how much of it is due at a given time.
 * StreamText builds any stretch from whole numbered records, with no state between calls.
 * StreamSchedule counts from the start time and from the bytes reported through Taken, so a caller
 * asks Due, sends, then reports what went out.
 */
#include "board/StreamPattern.h"

#include <algorithm>
#include <cstdio>

using namespace std::chrono;

namespace {

std::string EightDigits(std::int64_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08lld", static_cast<long long>(value % 100000000));
    return text;
}

std::string StreamRecord(std::int64_t index, int lineLength)
{
    if (lineLength <= 0)
        return EightDigits(index) + ";";
    std::string line = EightDigits(index) + " ";
    for (int i = 0; int(line.size()) < lineLength; ++i)
        line += char('!' + (index + i) % 94);
    // The digits and the blank take 9 characters, so a shorter line is cut here.
    line.resize(std::size_t(lineLength));
    return line + "\r\n";
}

}  // namespace

std::string StreamText(std::int64_t offset, std::int64_t count, int lineLength)
{
    const std::int64_t recordSize = lineLength > 0 ? lineLength + 2 : 9;
    std::string text;
    if (count <= 0 || offset < 0)
        return text;
    text.reserve(std::size_t(count));
    // With lines of 10 the records are 12 bytes: offset 30 begins 6 bytes into record 2. Only the
    // first record is entered partway.
    std::int64_t index = offset / recordSize;
    std::size_t skip = std::size_t(offset % recordSize);
    while (std::int64_t(text.size()) < count) {
        const std::string record = StreamRecord(index++, lineLength);
        const std::size_t want = std::size_t(count - std::int64_t(text.size()));
        text.append(record, skip, want);
        skip = 0;
    }
    return text;
}

StreamSchedule::StreamSchedule(std::int64_t bytesPerSecond, std::int64_t total)
    : m_rate(bytesPerSecond),
      m_total(total)
{ }

void StreamSchedule::Start(Instant now)
{
    m_started = true;
    m_start = now;
}

std::int64_t StreamSchedule::Due(Instant now) const
{
    if (!m_started || Finished())
        return 0;
    std::int64_t allowed = m_total >= 0 ? m_total : INT64_MAX;
    if (m_rate > 0) {
        // Counting from the start, not from the last call, keeps rounding from adding up.
        const auto elapsed = duration_cast<microseconds>(now - m_start).count();
        allowed = std::min(allowed, elapsed * m_rate / 1'000'000);
    }
    return std::max<std::int64_t>(0, allowed - m_sent);
}

std::optional<StreamSchedule::Instant> StreamSchedule::NextDueAt() const
{
    if (!m_started || Finished())
        return std::nullopt;
    if (m_rate <= 0)
        return m_start;
    const std::int64_t next = m_sent + 1;
    // Rounded up, so that Due already counts the byte at that moment: at 960 bytes a second the
    // first falls due after 1042 microseconds, as 1041 would still give 0.
    return m_start + microseconds((next * 1'000'000 + m_rate - 1) / m_rate);
}
