#include "serial/ReceiveBuffer.h"

#include <algorithm>

namespace {
// Taken bytes are dropped once they are this many and at least half of the storage,
// or when what is to be appended would not fit behind them.
constexpr size_t CompactAfter = 64 * 1024;
// The storage holds this much beyond Capacity, so that a full buffer taken a few
// bytes at a time is not moved for every few bytes that come in: taken bytes are
// dropped only once they would not fit behind the slack.
constexpr size_t Slack = 1024 * 1024;
}  // namespace

std::string &ReceiveBuffer::Back(size_t count)
{
    if (m_bytes.capacity() < Capacity + Slack)
        m_bytes.reserve(Capacity + Slack);
    const bool wouldGrow = m_bytes.size() + count > Capacity + Slack;
    if (m_head > 0 && (wouldGrow || (m_head >= CompactAfter && m_head * 2 >= m_bytes.size()))) {
        m_bytes.erase(0, m_head);
        m_head = 0;
    }
    return m_bytes;
}

void ReceiveBuffer::TakeSlow(std::string &out, size_t count)
{
    count = std::min(count, Size());
    out.assign(m_bytes, m_head, count);
    m_head += count;
    if (m_head == m_bytes.size()) {
        // Keeps the storage: a line in use is likely to bring more soon.
        m_bytes.clear();
        m_head = 0;
    }
}

void ReceiveBuffer::Release()
{
    std::string().swap(m_bytes);
    m_head = 0;
}
