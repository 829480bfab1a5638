#pragma once

#include <QByteArray>
#include <QSize>

// What the receive log's tests append, and the log's size in the main window.

// 5295 x 6315 twips.
inline constexpr QSize LogSize(353, 421);

// Every byte value once, from 0 to 255.
inline QByteArray AllCodes()
{
    QByteArray bytes;
    for (int c = 0; c < 256; ++c)
        bytes.append(char(c));
    return bytes;
}

// "line N" and a line end, for `count` numbers from `from` on.
inline QByteArray NumberedLines(int from, int count)
{
    QByteArray bytes;
    for (int i = from; i < from + count; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    return bytes;
}
