#include "serial/ParityMarks.h"

namespace {
constexpr char Mark = '\xFF';
constexpr char ErrorFlag = '\0';
constexpr char BadByte = '?';
}  // namespace

void ParityMarkDecoder::Decode(std::string_view raw, std::string &out)
{
    size_t at = 0;
    while (at < raw.size()) {
        switch (m_state) {
            case State::Plain: {
                // Copy the run up to the next mark in one piece.
                const size_t mark = raw.find(Mark, at);
                const size_t end = mark == std::string_view::npos ? raw.size() : mark;
                out.append(raw.data() + at, end - at);
                at = end;
                if (mark != std::string_view::npos) {
                    m_state = State::AfterMark;
                    ++at;
                }
                break;
            }
            case State::AfterMark:
                if (raw[at] == ErrorFlag) {
                    m_state = State::AfterErrorMark;
                } else {
                    // 0xFF 0xFF is a real 0xFF; the kernel sends no other pair, but a
                    // stray byte is kept rather than lost.
                    out.push_back(Mark);
                    if (raw[at] != Mark)
                        out.push_back(raw[at]);
                    m_state = State::Plain;
                }
                ++at;
                break;
            case State::AfterErrorMark:
                out.push_back(BadByte);
                m_state = State::Plain;
                ++at;
                break;
        }
    }
}
