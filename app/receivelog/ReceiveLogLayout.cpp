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
    checkpoints_.assign(1, 0);
    totalWidth_ = 0;
    scanned_ = 0;
    extents_.clear();
    wideExtents_.clear();
    openStartWidth_ = 0;
    openExtent_ = 0;
    groupFirstRow_.clear();
    closedRows_ = 0;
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

void ReceiveLogLayout::setBand(quint64 band)
{
    band_ = std::max(band, widest_);
    groupFirstRow_.clear();
    closedRows_ = 0;
    for (qint64 line = 0; line < extents_.size(); ++line) {
        if (line % GroupSize == 0)
            groupFirstRow_.push_back(closedRows_);
        closedRows_ += rowsOfLine(line);
    }
}

void ReceiveLogLayout::appended(const ReceiveLogStore &store, qint64 oldSize, qint64 oldLineCount)
{
    // A CR LF split over two appends moves the open line's start past the LF but
    // leaves the number of lines alone, so new lines begin at oldLineCount.
    qint64 pos = oldSize;
    for (qint64 line = oldLineCount; line < store.lineCount(); ++line) {
        const qint64 start = store.lineStart(line);
        scan(store, pos, start);
        pos = start;
        closeLine();
    }
    scan(store, pos, store.size());
}

void ReceiveLogLayout::scan(const ReceiveLogStore &store, qint64 from, qint64 to)
{
    constexpr qint64 mask = (qint64(1) << CheckpointBits) - 1;
    store.forEachSpan(from, to, [&](const char *bytes, qint64 n) {
        for (qint64 i = 0; i < n; ++i) {
            const quint32 a = advances_[uchar(bytes[i])];
            if (a != 0) {
                openExtent_ = totalWidth_ - openStartWidth_;
                totalWidth_ += a;
            }
            if ((++scanned_ & mask) == 0)
                checkpoints_.push_back(totalWidth_);
        }
    });
}

void ReceiveLogLayout::closeLine()
{
    const qint64 line = extents_.size();
    if (line % GroupSize == 0)
        groupFirstRow_.push_back(closedRows_);
    constexpr quint32 wide = std::numeric_limits<quint32>::max();
    if (openExtent_ >= wide)
        wideExtents_[line] = openExtent_;
    extents_.push_back(quint32(std::min<quint64>(openExtent_, wide)));
    closedRows_ += rowsFor(openExtent_);
    openStartWidth_ = totalWidth_;
    openExtent_ = 0;
}

quint64 ReceiveLogLayout::extent(qint64 line) const
{
    if (line >= extents_.size())
        return openExtent_;
    const quint32 e = extents_[line];
    return e == std::numeric_limits<quint32>::max() ? wideExtents_.at(line) : e;
}

qint64 ReceiveLogLayout::firstRowOfLine(qint64 line) const
{
    const qint64 group = line / GroupSize;
    qint64 row = group < qint64(groupFirstRow_.size()) ? groupFirstRow_[size_t(group)] : closedRows_;
    for (qint64 l = group * GroupSize; l < line; ++l)
        row += rowsOfLine(l);
    return row;
}

ReceiveLogLayout::Row ReceiveLogLayout::rowAt(qint64 row) const
{
    row = std::clamp<qint64>(row, 0, rowCount() - 1);
    if (row >= closedRows_)
        return {extents_.size(), row - closedRows_};
    const auto group = std::upper_bound(groupFirstRow_.begin(), groupFirstRow_.end(), row) - 1;
    qint64 first = *group;
    for (qint64 line = (group - groupFirstRow_.begin()) * qint64(GroupSize);; ++line) {
        const qint64 rows = rowsOfLine(line);
        if (row < first + rows)
            return {line, row - first};
        first += rows;
    }
}

quint64 ReceiveLogLayout::widthBefore(const ReceiveLogStore &store, qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, store.size());
    if (offset == store.size())
        return totalWidth_;
    const qint64 block = offset >> CheckpointBits;
    quint64 width = checkpoints_[size_t(block)];
    store.forEachSpan(block << CheckpointBits, offset, [&](const char *bytes, qint64 n) {
        for (qint64 i = 0; i < n; ++i)
            width += advances_[uchar(bytes[i])];
    });
    return width;
}

qint64 ReceiveLogLayout::rowStart(const ReceiveLogStore &store, qint64 line, qint64 rowInLine) const
{
    const qint64 start = store.lineStart(line);
    if (rowInLine <= 0)
        return start;
    const qint64 contentEnd = store.lineContentEnd(line);
    const quint64 startWidth = widthBefore(store, start);
    const quint64 target = startWidth + quint64(rowInLine) * band_;

    // Start from the last checkpoint inside the line that is not past the target.
    const auto first = checkpoints_.begin() + ((start >> CheckpointBits) + 1);
    const auto last = checkpoints_.begin() + ((contentEnd >> CheckpointBits) + 1);
    qint64 pos = start;
    quint64 width = startWidth;
    if (first < last) {
        const auto at = std::upper_bound(first, last, target);
        if (at != first) {
            pos = qint64(at - 1 - checkpoints_.begin()) << CheckpointBits;
            width = *(at - 1);
        }
    }
    while (pos < contentEnd && width < target)
        width += advance(store.at(pos++));
    return pos;
}

qint64 ReceiveLogLayout::rowOfOffset(const ReceiveLogStore &store, qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, store.size());
    const qint64 line = store.lineOf(offset);
    const qint64 start = store.lineStart(line);
    const qint64 at = std::min(offset, store.lineContentEnd(line));
    qint64 k = 0;
    if (at > start) {
        // The byte at `at` starts at this x; a line end counts as its last character's row.
        const quint64 x = widthBefore(store, at) - widthBefore(store, start);
        const quint64 lastX = at == offset ? x : x - 1;
        k = qint64(lastX / band_);
    }
    return firstRowOfLine(line) + std::min(k, rowsOfLine(line) - 1);
}
