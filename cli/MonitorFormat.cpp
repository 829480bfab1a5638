/*
 * Turns a stream that arrives in arbitrary pieces into hex rows or stamped lines. Both classes
 * carry their position from one call to the next, so where a read happens to end does not change
 * the row offsets or the line starts.
 */
#include "cli/MonitorFormat.h"

#include <cstdio>

namespace {

constexpr size_t RowBytes = 16;

}  // namespace

std::string HexRows::RowText() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%08llx  ", static_cast<unsigned long long>(m_rowOffset));
    std::string out = text;
    for (size_t i = 0; i < RowBytes; ++i) {
        if (i < m_row.size()) {
            // Without the cast a byte such as 0xff could be sign-extended and print as ffffffff.
            std::snprintf(text, sizeof text, "%02x ", static_cast<unsigned char>(m_row[i]));
            out += text;
        } else {
            // Three blanks stand for a missing byte, so the text column of a short row stays
            // aligned.
            out += "   ";
        }
    }
    out += " |";
    for (const char c : m_row)
        out += c >= 0x20 && c < 0x7f ? c : '.';
    return out + "|\n";
}

std::string HexRows::Append(std::string_view bytes)
{
    std::string out;
    while (!bytes.empty()) {
        // With 10 bytes held and 20 arriving, 6 complete the row and 14 begin the next.
        const size_t take = std::min(RowBytes - m_row.size(), bytes.size());
        m_row.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_row.size() == RowBytes)
            out += Flush();
    }
    return out;
}

std::string HexRows::Flush()
{
    if (m_row.empty())
        return {};
    std::string out = RowText();
    // After a flushed row of 4 bytes at offset 0, the next row starts at 00000004.
    m_rowOffset += m_row.size();
    m_row.clear();
    return out;
}

std::string LineStamps::Stamp(std::string_view bytes, const QTime &now)
{
    const std::string stamp = now.toString(QStringLiteral("HH:mm:ss.zzz ")).toStdString();
    std::string out;
    out.reserve(bytes.size() + stamp.size());
    for (const char c : bytes) {
        // The stamp waits for a line's first byte, so a newline at the end of one call is stamped
        // with the time of the next.
        if (m_atLineStart)
            out += stamp;
        out += c;
        m_atLineStart = c == '\n';
    }
    return out;
}
