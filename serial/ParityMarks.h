#pragma once

#include <string>
#include <string_view>

// Undoes the kernel's marking of received bytes (termios PARMRK with INPCK):
// a real 0xFF arrives as 0xFF 0xFF and a byte with a parity or framing error as
// 0xFF 0x00 X. The decoder gives back the 0xFF, turns the bad byte into '?', and
// keeps every other byte (NUL included). A mark split over two reads is completed
// by the next call.
class ParityMarkDecoder {
public:
    // Appends the decoded bytes of `raw` to `out`.
    void Decode(std::string_view raw, std::string &out);
    // Forgets a mark left incomplete (the line was closed or hung up).
    void Reset() { m_state = State::Plain; }

private:
    enum class State { Plain, AfterMark, AfterErrorMark };
    State m_state = State::Plain;
};
