/*
 * Turns bytes into fixed-column hex rows and maps a column back to its byte. Both directions use
 * the column functions of the header, so a change of layout there reaches them together.
 */
#include "app/receivelog/ReceiveLogHex.h"

#include "app/receivelog/ReceiveLogLayout.h"

namespace ReceiveLogHex {

// With 8 bytes per row the text part covers columns 35 to 42, so column 37 is byte 2. Column 13 is
// byte 1 by its hex digits, and column 12, a gap, gives -1.
int ByteAtColumn(int column, int perRow)
{
    if (column >= TextColumn(perRow) && column < Columns(perRow))
        return column - TextColumn(perRow);
    for (int i = 0; i < perRow; ++i) {
        if (column >= HexColumn(i) && column < HexColumn(i) + 2)
            return i;
    }
    return -1;
}

QChar Symbol(uchar byte)
{
    return receiveLogSymbol(byte);
}

QString RowText(qint64 rowOffset, QByteArrayView bytes, int perRow, int first)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString row(Columns(perRow), u' ');
    const QString offset = QString::number(rowOffset, 16).toUpper().rightJustified(8, u'0');
    row.replace(0, 8, offset);
    for (qsizetype k = 0; k < bytes.size() && first + k < perRow; ++k) {
        const int i = first + int(k);
        const uchar byte = uchar(bytes[k]);
        row[HexColumn(i)] = QLatin1Char(Digits[byte >> 4]);
        row[HexColumn(i) + 1] = QLatin1Char(Digits[byte & 15]);
        row[TextColumn(perRow) + i] = Symbol(byte);
    }
    return row;
}

// Rows are aligned to multiples of perRow, not to `from`: 20 bytes from offset 19, at 16 per row,
// give a row at 16 with 13 bytes from column 3 on, then a row at 32 with 7. No bytes give an empty
// string.
QString Dump(qint64 from, QByteArrayView bytes, int perRow)
{
    QString text;
    qint64 pos = from;
    const qint64 end = from + bytes.size();
    while (pos < end) {
        const qint64 rowOffset = pos - pos % perRow;
        const qint64 rowEnd = std::min(end, rowOffset + perRow);
        text += RowText(rowOffset, bytes.sliced(pos - from, rowEnd - pos), perRow, int(pos - rowOffset));
        text += u'\n';
        pos = rowEnd;
    }
    return text;
}

}  // namespace ReceiveLogHex
