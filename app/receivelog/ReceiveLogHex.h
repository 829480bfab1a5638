#pragma once

#include <QByteArrayView>
#include <QString>

// The hex view's rows: 16 bytes each, as their offset, the bytes in hex (a gap
// after the eighth) and the same bytes as the log's symbols, in fixed columns:
//   "00000010  48 65 6C 6C 6F 20 57 6F  72 6C 64 0D 0A 00 01 02  Hello World␍␊␀␁␂"
namespace ReceiveLogHex {

constexpr int BytesPerRow = 16;
constexpr int TextColumn = 60;
constexpr int Columns = TextColumn + BytesPerRow;

// Column of the first hex digit of byte i of a row.
constexpr int HexColumn(int i)
{
    return 10 + 3 * i + (i >= 8 ? 1 : 0);
}
// The byte of a row that a column shows, in its hex or its text part; -1 for none.
int ByteAtColumn(int column);
// The symbol shown for a byte in the text part; line ends are shown too.
QChar Symbol(uchar byte);
// A whole row. `bytes` starts at column `first` (for a selection that begins
// inside a row); the columns of missing bytes are blank.
QString RowText(qint64 rowOffset, QByteArrayView bytes, int first = 0);
// The rows of [from, from + bytes.size()), one per line, each ending in "\n".
QString Dump(qint64 from, QByteArrayView bytes);

}  // namespace ReceiveLogHex
