#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The component's own receive buffer: unbounded, first in first out. Bytes are
// appended at the back and taken from a read offset at the front; the taken part
// is dropped only now and then, so taking one byte at a time stays cheap.
class ReceiveBuffer {
public:
    size_t size() const { return m_bytes.size() - m_head; }
    bool empty() const { return size() == 0; }

    // Where decoded bytes go: append to the returned string, never change what is in it.
    std::string &back()
    {
        compact();
        return m_bytes;
    }
    // Removes up to `count` bytes from the front into `out` (replacing its text).
    void takeInto(std::string &out, size_t count)
    {
        // The receive poll takes one character at a time: keep that path short.
        if (count == 1 && m_head + 1 < m_bytes.size()) {
            out.resize(1);
            out[0] = m_bytes[m_head++];
            return;
        }
        takeSlow(out, count);
    }
    void clear();

private:
    void takeSlow(std::string &out, size_t count);
    void compact();

    std::string m_bytes;
    size_t m_head = 0;  // bytes before it have been taken
};
