#pragma once

#include <QByteArrayView>
#include <QString>

// The hex view's rows: 8 or 16 bytes each, as many as the view's width takes, as
// their offset, the bytes in hex (a gap after the eighth) and the same bytes as the
// log's symbols, in fixed columns:
//   "00000010  48 65 6C 6C 6F 20 57 6F  72 6C 64 0D 0A 00 01 02  Hello World␍␊␀␁␂"
//   "00000008  72 6C 64 0D 0A 00 01 02  rld␍␊␀␁␂"
namespace ReceiveLogHex {

constexpr int NarrowRow = 8;
constexpr int WideRow = 16;

// Column of the first hex digit of byte i of a row.
constexpr int HexColumn(int i)
{
    return 10 + 3 * i + (i >= 8 ? 1 : 0);
}
// Where the text part of a row of `perRow` bytes begins, two blanks after the hex.
constexpr int TextColumn(int perRow)
{
    return HexColumn(perRow - 1) + 4;
}
// How many columns a row of `perRow` bytes takes.
constexpr int Columns(int perRow)
{
    return TextColumn(perRow) + perRow;
}
// The bytes a row holds in a view `columns` wide: 16 when they fit, else 8.
constexpr int BytesPerRowFor(int columns)
{
    return columns >= Columns(WideRow) ? WideRow : NarrowRow;
}

// The byte of a row that a column shows, in its hex or its text part; -1 for none.
int ByteAtColumn(int column, int perRow);
// The symbol shown for a byte in the text part; line ends are shown too.
QChar Symbol(uchar byte);
// A whole row. `bytes` starts at column `first` (for a selection that begins
// inside a row); the columns of missing bytes are blank.
QString RowText(qint64 rowOffset, QByteArrayView bytes, int perRow, int first = 0);
// The rows of [from, from + bytes.size()), one per line, each ending in "\n".
QString Dump(qint64 from, QByteArrayView bytes, int perRow);

}  // namespace ReceiveLogHex
