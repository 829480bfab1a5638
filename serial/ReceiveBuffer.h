#pragma once

#include <cstddef>
#include <string>

// The component's own receive buffer: first in first out, bounded. Bytes are
// appended at the back and taken from a read offset at the front; the taken part
// is dropped only now and then, so taking one byte at a time stays cheap. Once it
// holds Capacity bytes the component stops reading the line, and the kernel holds
// the sender back: nothing is lost, and the buffer never grows past Capacity.
class ReceiveBuffer {
public:
    static constexpr size_t Capacity = 4 * 1024 * 1024;

    size_t Size() const { return m_bytes.size() - m_head; }
    bool Empty() const { return Size() == 0; }
    // How many more bytes it takes before it is full.
    size_t Room() const { return Capacity - Size(); }

    // Where up to `count` (<= Room()) decoded bytes go: append to the returned
    // string, never change what is in it. Appending them does not reallocate.
    std::string &Back(size_t count);

    // Removes up to `count` bytes from the front into `out` (replacing its text).
    void TakeInto(std::string &out, size_t count)
    {
        // The receive poll may take one character at a time: keep that path short.
        if (count == 1 && m_head + 1 < m_bytes.size()) {
            out.resize(1);
            out[0] = m_bytes[m_head++];
            return;
        }
        TakeSlow(out, count);
    }

    // Empties it and gives its memory back.
    void Release();

private:
    void TakeSlow(std::string &out, size_t count);

    std::string m_bytes;
    size_t m_head = 0;  // bytes before it have been taken
};
