#include "app/receivelog/ReceiveLogLayout.h"

#include "app/receivelog/ReceiveLogBytes.h"

#include <algorithm>
#include <limits>

QChar receiveLogSymbol(uchar byte)
{
    if (byte < 32)
        return QChar(char16_t(0x2400 + byte));
    if (byte == 127)
        return QChar(char16_t(0x2421));
    return QChar(char16_t(byte));
}

ReceiveLogLayout::ReceiveLogLayout()
{
    Clear();
}

void ReceiveLogLayout::Clear()
{
    m_breaks.Clear();
    m_extents.clear();
    m_wideExtents.clear();
    m_widestExtent = 0;
    m_lines = 1;
    m_open = Wrap{};
}

void ReceiveLogLayout::Reset(const ReceiveLogStore &store, const ReceiveLogAdvances &advances, quint64 band)
{
    m_advances = advances;
    m_advances['\r'] = 0;
    m_advances['\n'] = 0;
    m_widest = std::max<quint64>(1, *std::max_element(m_advances.begin(), m_advances.end()));
    m_band = std::max(band, m_widest);
    Clear();
    Appended(store, 0, 1);
}

void ReceiveLogLayout::SetBand(const ReceiveLogStore &store, quint64 band)
{
    m_band = std::max(band, m_widest);
    m_breaks.Clear();
    for (qint64 line = 0; line < m_extents.size(); ++line) {
        if (Extent(line) < m_band)
            continue;  // one row, nothing to find
        Wrap wrap{store.LineStart(line)};
        const qint64 end = store.LineContentEnd(line);
        store.forEachSpan(wrap.rowStart, end, [&, pos = wrap.rowStart](const char *bytes, qint64 n) mutable {
            Feed(wrap, bytes, n, pos);
            pos += n;
        });
    }
    const qint64 openStart = store.LineStart(store.LineCount() - 1);
    m_open = Wrap{openStart};
    WrapBytes(store, openStart, store.Size());
}

void ReceiveLogLayout::Appended(const ReceiveLogStore &store, qint64 oldSize, qint64 oldLineCount)
{
    // A CR LF split over two appends moves the open line's start past the LF but
    // leaves the number of lines alone, so new lines begin at oldLineCount.
    qint64 pos = oldSize;
    for (qint64 line = oldLineCount; line < store.LineCount(); ++line) {
        const qint64 start = store.LineStart(line);
        WrapBytes(store, pos, start);
        pos = start;
        CloseLine(start);
    }
    // Until the open line has a character, its first row starts where the line does.
    if (m_open.lineWidth == 0)
        m_open.rowStart = store.LineStart(store.LineCount() - 1);
    WrapBytes(store, pos, store.Size());
}

void ReceiveLogLayout::WrapBytes(const ReceiveLogStore &store, qint64 from, qint64 to)
{
    store.forEachSpan(from, to, [&](const char *bytes, qint64 n) {
        Feed(m_open, bytes, n, from);
        from += n;
    });
}

namespace {

// Where the last blank in bytes[from, to) is, or -1.
qint64 LastBlank(const char *bytes, qint64 from, qint64 to)
{
    qint64 at = to;
    while (at - 8 >= from && !WordHasByte(ReadWord(bytes + at - 8), ' '))
        at -= 8;
    for (qint64 j = at - 1; j >= from; --j) {
        if (bytes[j] == ' ')
            return j;
    }
    return -1;
}

}  // namespace

void ReceiveLogLayout::Feed(Wrap &wrap, const char *bytes, qint64 n, qint64 pos)
{
    // Bytes go in blocks: a block whose characters all start before the band
    // cannot end a row, so it is summed in one go and its last blank found after.
    // Only the block that reaches the band is walked a character at a time.
    constexpr qint64 Block = 16;
    const quint64 band = m_band;
    const bool blankAdvance = m_advances[uchar(' ')] != 0;
    quint64 x = wrap.x;
    quint64 lineWidth = wrap.lineWidth;
    quint64 lastLeft = wrap.lastLeft;
    qint64 i = 0;
    while (i < n) {
        const qint64 end = std::min(n, i + Block);
        quint64 sum = 0;
        for (qint64 j = i; j < end; ++j)
            sum += m_advances[uchar(bytes[j])];
        quint32 lastAdvance = 0;
        for (qint64 j = end - 1; j >= i && !lastAdvance; --j)
            lastAdvance = m_advances[uchar(bytes[j])];
        // The last character with room starts furthest right.
        if (x + sum - lastAdvance < band) {
            if (sum > 0)
                lastLeft = lineWidth + sum - lastAdvance;
            if (blankAdvance) {
                if (const qint64 blankAt = LastBlank(bytes, i, end); blankAt >= 0) {
                    quint64 after = 0;
                    for (qint64 j = blankAt + 1; j < end; ++j)
                        after += m_advances[uchar(bytes[j])];
                    wrap.afterBlank = pos + (blankAt - i) + 1;
                    wrap.xAfterBlank = x + sum - after;
                }
            }
            lineWidth += sum;
            x += sum;
            pos += end - i;
            i = end;
            continue;
        }
        for (; i < end; ++i, ++pos) {
            const char byte = bytes[i];
            const quint32 a = m_advances[uchar(byte)];
            if (a == 0)
                continue;  // a line end takes no room and never starts a row
            if (x >= band && pos > wrap.rowStart) {
                wrap.x = x;
                EndRows(wrap, pos, byte);
                x = wrap.x;
            }
            lastLeft = lineWidth;
            lineWidth += a;
            x += a;
            if (byte == ' ') {
                wrap.afterBlank = pos + 1;
                wrap.xAfterBlank = x;
            }
        }
    }
    wrap.x = x;
    wrap.lineWidth = lineWidth;
    wrap.lastLeft = lastLeft;
}

// The byte at pos starts past the band: the row ends after its last blank, or
// here if it has none; a blank that is the first not to fit stays on the row.
void ReceiveLogLayout::EndRows(Wrap &wrap, qint64 pos, char byte)
{
    while (wrap.x >= m_band && pos > wrap.rowStart) {
        if (byte == ' ' && !wrap.blankHangs) {
            wrap.blankHangs = true;
            return;
        }
        const bool atBlank = wrap.afterBlank > wrap.rowStart;
        const qint64 start = atBlank ? wrap.afterBlank : pos;
        wrap.x = atBlank ? wrap.x - wrap.xAfterBlank : 0;
        wrap.rowStart = start;
        wrap.afterBlank = -1;
        wrap.blankHangs = false;
        m_breaks.push_back(start);
    }
}

void ReceiveLogLayout::CloseLine(qint64 nextStart)
{
    const qint64 line = m_extents.size();
    const quint64 lineExtent = m_open.lastLeft;
    constexpr quint32 wide = std::numeric_limits<quint32>::max();
    if (lineExtent >= wide)
        m_wideExtents[line] = lineExtent;
    m_extents.push_back(quint32(std::min<quint64>(lineExtent, wide)));
    m_widestExtent = std::max(m_widestExtent, lineExtent);
    ++m_lines;
    m_open = Wrap{nextStart};
}

quint64 ReceiveLogLayout::WidestLine() const
{
    return std::max(m_widestExtent, m_open.lastLeft) + m_widest;
}

quint64 ReceiveLogLayout::Extent(qint64 line) const
{
    if (line >= m_extents.size())
        return m_open.lastLeft;
    const quint32 e = m_extents[line];
    return e == std::numeric_limits<quint32>::max() ? m_wideExtents.at(line) : e;
}

qint64 ReceiveLogLayout::RowsOfLine(const ReceiveLogStore &store, qint64 line) const
{
    const qint64 end
        = line + 1 < store.LineCount() ? store.LineStart(line + 1) : std::numeric_limits<qint64>::max();
    return 1 + m_breaks.CountBelow(end) - m_breaks.CountBelow(store.LineStart(line));
}

qint64 ReceiveLogLayout::FirstRowOfLine(const ReceiveLogStore &store, qint64 line) const
{
    return line + m_breaks.CountBelow(store.LineStart(line));
}

ReceiveLogLayout::Row ReceiveLogLayout::RowAt(const ReceiveLogStore &store, qint64 row) const
{
    row = std::clamp<qint64>(row, 0, RowCount() - 1);
    // The last line whose first row is at or before `row`.
    qint64 lo = 0;
    qint64 hi = store.LineCount() - 1;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo + 1) / 2;
        if (FirstRowOfLine(store, mid) <= row)
            lo = mid;
        else
            hi = mid - 1;
    }
    return {lo, row - FirstRowOfLine(store, lo)};
}

qint64 ReceiveLogLayout::RowStart(const ReceiveLogStore &store, qint64 line, qint64 rowInLine) const
{
    const qint64 start = store.LineStart(line);
    if (rowInLine <= 0)
        return start;
    const qint64 k = std::min(rowInLine, RowsOfLine(store, line) - 1);
    return k <= 0 ? start : m_breaks[m_breaks.CountBelow(start) + k - 1];
}

qint64 ReceiveLogLayout::RowOfOffset(const ReceiveLogStore &store, qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, store.Size());
    const qint64 line = store.LineOf(offset);
    const qint64 at = std::min(offset, store.LineContentEnd(line));
    // Breaks inside a line lie before its content end, so a line end counts in the last row.
    return line + m_breaks.CountBelow(at + 1);
}
