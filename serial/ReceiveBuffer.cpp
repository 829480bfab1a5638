#include "serial/ReceiveBuffer.h"

#include <algorithm>

namespace {
// Taken bytes are dropped once they are this many and at least half of the storage.
constexpr size_t CompactAfter = 64 * 1024;
} // namespace

void ReceiveBuffer::takeSlow(std::string &out, size_t count)
{
    count = std::min(count, size());
    out.assign(m_bytes, m_head, count);
    m_head += count;
    if (m_head == m_bytes.size())
        clear();
    else
        compact();
}

void ReceiveBuffer::compact()
{
    if (m_head >= CompactAfter && m_head * 2 >= m_bytes.size()) {
        m_bytes.erase(0, m_head);
        m_head = 0;
    }
}

void ReceiveBuffer::clear()
{
    m_bytes.clear();
    m_head = 0;
}
