#pragma once

#include <QTime>

#include <cstdint>
#include <string>
#include <string_view>

// Hex rows of 16 bytes: offset, the bytes in hex, and the printable ones as text:
// "00000000  4f 4b 0d 0a                                      |OK..|".
// Whole rows come out as soon as they fill; Flush gives the row begun so far, and
// the next bytes start a new row at their own offset.
class HexRows {
public:
    std::string Append(std::string_view bytes);
    std::string Flush();
    bool HasPartialRow() const { return !m_row.empty(); }

private:
    std::string RowText() const;

    std::uint64_t m_rowOffset = 0;
    std::string m_row;
};

// Puts "HH:MM:SS.mmm " before the first byte of every line (after each "\n"),
// at the moment that byte arrives.
class LineStamps {
public:
    std::string Stamp(std::string_view bytes, const QTime &now);

private:
    bool m_atLineStart = true;
};
