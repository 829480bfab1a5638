#include "app/receivelog/ReceiveLogLayout.h"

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
    clear();
}

void ReceiveLogLayout::clear()
{
    breaks_.clear();
    extents_.clear();
    wideExtents_.clear();
    lines_ = 1;
    open_ = Wrap{};
}

void ReceiveLogLayout::reset(const ReceiveLogStore &store, const ReceiveLogAdvances &advances, quint64 band)
{
    advances_ = advances;
    advances_['\r'] = 0;
    advances_['\n'] = 0;
    widest_ = std::max<quint64>(1, *std::max_element(advances_.begin(), advances_.end()));
    band_ = std::max(band, widest_);
    clear();
    appended(store, 0, 1);
}

void ReceiveLogLayout::setBand(const ReceiveLogStore &store, quint64 band)
{
    band_ = std::max(band, widest_);
    breaks_.clear();
    for (qint64 line = 0; line < extents_.size(); ++line) {
        if (extent(line) < band_)
            continue;  // one row, nothing to find
        Wrap wrap{store.lineStart(line)};
        const qint64 end = store.lineContentEnd(line);
        store.forEachSpan(wrap.rowStart, end, [&, pos = wrap.rowStart](const char *bytes, qint64 n) mutable {
            feed(wrap, bytes, n, pos);
            pos += n;
        });
    }
    const qint64 openStart = store.lineStart(store.lineCount() - 1);
    open_ = Wrap{openStart};
    wrapBytes(store, openStart, store.size());
}

void ReceiveLogLayout::appended(const ReceiveLogStore &store, qint64 oldSize, qint64 oldLineCount)
{
    // A CR LF split over two appends moves the open line's start past the LF but
    // leaves the number of lines alone, so new lines begin at oldLineCount.
    qint64 pos = oldSize;
    for (qint64 line = oldLineCount; line < store.lineCount(); ++line) {
        const qint64 start = store.lineStart(line);
        wrapBytes(store, pos, start);
        pos = start;
        closeLine(start);
    }
    // Until the open line has a character, its first row starts where the line does.
    if (open_.lineWidth == 0)
        open_.rowStart = store.lineStart(store.lineCount() - 1);
    wrapBytes(store, pos, store.size());
}

void ReceiveLogLayout::wrapBytes(const ReceiveLogStore &store, qint64 from, qint64 to)
{
    store.forEachSpan(from, to, [&](const char *bytes, qint64 n) {
        feed(open_, bytes, n, from);
        from += n;
    });
}

// The common case, a byte that fits, stays in this loop; only a row's end leaves it.
void ReceiveLogLayout::feed(Wrap &wrap, const char *bytes, qint64 n, qint64 pos)
{
    const quint64 band = band_;
    quint64 x = wrap.x;
    quint64 lineWidth = wrap.lineWidth;
    quint64 lastLeft = wrap.lastLeft;
    for (qint64 i = 0; i < n; ++i, ++pos) {
        const char byte = bytes[i];
        const quint32 a = advances_[uchar(byte)];
        if (a == 0)
            continue;  // a line end takes no room and never starts a row
        if (x >= band && pos > wrap.rowStart) {
            wrap.x = x;
            endRows(wrap, pos, byte);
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
    wrap.x = x;
    wrap.lineWidth = lineWidth;
    wrap.lastLeft = lastLeft;
}

// The byte at pos starts past the band: the row ends after its last blank, or
// here if it has none; a blank that is the first not to fit stays on the row.
void ReceiveLogLayout::endRows(Wrap &wrap, qint64 pos, char byte)
{
    while (wrap.x >= band_ && pos > wrap.rowStart) {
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
        breaks_.push_back(start);
    }
}

void ReceiveLogLayout::closeLine(qint64 nextStart)
{
    const qint64 line = extents_.size();
    const quint64 lineExtent = open_.lastLeft;
    constexpr quint32 wide = std::numeric_limits<quint32>::max();
    if (lineExtent >= wide)
        wideExtents_[line] = lineExtent;
    extents_.push_back(quint32(std::min<quint64>(lineExtent, wide)));
    ++lines_;
    open_ = Wrap{nextStart};
}

quint64 ReceiveLogLayout::extent(qint64 line) const
{
    if (line >= extents_.size())
        return open_.lastLeft;
    const quint32 e = extents_[line];
    return e == std::numeric_limits<quint32>::max() ? wideExtents_.at(line) : e;
}

qint64 ReceiveLogLayout::rowsOfLine(const ReceiveLogStore &store, qint64 line) const
{
    const qint64 end = line + 1 < store.lineCount() ? store.lineStart(line + 1) : std::numeric_limits<qint64>::max();
    return 1 + breaks_.countBelow(end) - breaks_.countBelow(store.lineStart(line));
}

qint64 ReceiveLogLayout::firstRowOfLine(const ReceiveLogStore &store, qint64 line) const
{
    return line + breaks_.countBelow(store.lineStart(line));
}

ReceiveLogLayout::Row ReceiveLogLayout::rowAt(const ReceiveLogStore &store, qint64 row) const
{
    row = std::clamp<qint64>(row, 0, rowCount() - 1);
    // The last line whose first row is at or before `row`.
    qint64 lo = 0;
    qint64 hi = store.lineCount() - 1;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo + 1) / 2;
        if (firstRowOfLine(store, mid) <= row)
            lo = mid;
        else
            hi = mid - 1;
    }
    return {lo, row - firstRowOfLine(store, lo)};
}

qint64 ReceiveLogLayout::rowStart(const ReceiveLogStore &store, qint64 line, qint64 rowInLine) const
{
    const qint64 start = store.lineStart(line);
    if (rowInLine <= 0)
        return start;
    const qint64 k = std::min(rowInLine, rowsOfLine(store, line) - 1);
    return k <= 0 ? start : breaks_[breaks_.countBelow(start) + k - 1];
}

qint64 ReceiveLogLayout::rowOfOffset(const ReceiveLogStore &store, qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, store.size());
    const qint64 line = store.lineOf(offset);
    const qint64 at = std::min(offset, store.lineContentEnd(line));
    // Breaks inside a line lie before its content end, so a line end counts in the last row.
    return line + breaks_.countBelow(at + 1);
}
