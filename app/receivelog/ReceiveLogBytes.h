#pragma once

#include <QtGlobal>

#include <cstring>

// Scans of the log's text look eight bytes at a time, since most of it is plain
// text with a line end or a blank only now and then.
inline quint64 ReadWord(const char *at)
{
    quint64 word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether one of the eight bytes of `word` is `c`.
inline bool WordHasByte(quint64 word, char c)
{
    constexpr quint64 Ones = 0x0101010101010101ULL;
    constexpr quint64 Highs = 0x8080808080808080ULL;
    const quint64 x = word ^ (Ones * uchar(c));
    return ((x - Ones) & ~x & Highs) != 0;
}
