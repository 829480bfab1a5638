#pragma once

#include "app/receivelog/ReceiveLogChunks.h"
#include "app/receivelog/ReceiveLogStore.h"

#include <QChar>

#include <array>
#include <map>
#include <vector>

// The character drawn for a received byte. Control codes, which have no glyph of
// their own, become the matching control picture so that nothing received is
// invisible; 128 to 255 are their Latin-1 characters. CR and LF end lines and are
// never drawn; they map to their pictures only for completeness.
QChar receiveLogSymbol(uchar byte);

// Width of each byte's symbol in 1/64 pixel. CR and LF take no room; every other
// byte takes some, so that each one can be clicked and selected.
using ReceiveLogAdvances = std::array<quint32, 256>;

// Wrapping of the log's lines into rows of the view, without widgets.
//
// A line's characters sit at x positions that are the running sum of the advances
// from the line's start. Row k of a line holds the characters whose x lies in
// [k * band, (k + 1) * band); with band = view width - widest advance no row
// overflows the view. A line therefore has (x of its last character) / band + 1
// rows, which needs one number per line, and the character that begins a row is
// found from running sums kept every 4 KiB of the log. So appending costs what was
// appended, and finding a row costs the same in a line of 60 bytes or of 100 MB.
class ReceiveLogLayout {
public:
    static constexpr int GroupSize = 64;
    static constexpr int CheckpointBits = 12;

    struct Row {
        qint64 line = 0;
        qint64 rowInLine = 0;
    };
    struct RowSpan {
        qint64 line = 0;
        qint64 rowInLine = 0;
        qint64 from = 0;       // first byte drawn in the row
        qint64 to = 0;         // one past the last byte drawn in the row
        bool lastOfLine = false;
    };

    ReceiveLogLayout();

    // Recomputes everything for new advances: costs the log's length.
    void reset(const ReceiveLogStore &store, const ReceiveLogAdvances &advances, quint64 band);
    // A band is never narrower than the widest character, so that no row is empty.
    // Rewraps for a new band: costs the number of lines.
    void setBand(quint64 band);
    // Takes in the bytes that store.append() added after oldSize.
    void appended(const ReceiveLogStore &store, qint64 oldSize, qint64 oldLineCount);
    void clear();

    quint64 band() const { return band_; }
    quint32 advance(char byte) const { return advances_[uchar(byte)]; }
    qint64 rowCount() const { return closedRows_ + rowsFor(openExtent_); }
    qint64 rowsOfLine(qint64 line) const { return rowsFor(extent(line)); }
    qint64 firstRowOfLine(qint64 line) const;
    // The line and its row for a row of the whole log (clamped to the rows there are).
    Row rowAt(qint64 row) const;
    // The row that shows the byte at offset; a line end belongs to its line's last row.
    qint64 rowOfOffset(const ReceiveLogStore &store, qint64 offset) const;
    // First byte of a row of a line.
    qint64 rowStart(const ReceiveLogStore &store, qint64 line, qint64 rowInLine) const;
    // Sum of the advances of all bytes before offset.
    quint64 widthBefore(const ReceiveLogStore &store, qint64 offset) const;

    // Visits the rows from `row` on, in order, while visit(RowSpan) returns true.
    template <typename Visit>
    void visitRows(const ReceiveLogStore &store, qint64 row, Visit visit) const;

private:
    qint64 rowsFor(quint64 extent) const { return qint64(extent / band_) + 1; }
    quint64 extent(qint64 line) const;
    void scan(const ReceiveLogStore &store, qint64 from, qint64 to);
    void closeLine();

    ReceiveLogAdvances advances_{};
    quint64 widest_ = 1;
    quint64 band_ = 1;
    // checkpoints_[k]: sum of the advances of the first k * 4 KiB bytes.
    std::vector<quint64> checkpoints_;
    quint64 totalWidth_ = 0;
    qint64 scanned_ = 0;
    // Per closed line: x of its last character; UINT32_MAX defers to wideExtents_.
    ReceiveLogChunks<quint32, 16> extents_;
    std::map<qint64, quint64> wideExtents_;
    quint64 openStartWidth_ = 0;
    quint64 openExtent_ = 0;
    // groupFirstRow_[g]: first row of line g * GroupSize.
    std::vector<qint64> groupFirstRow_;
    qint64 closedRows_ = 0;
};

template <typename Visit>
void ReceiveLogLayout::visitRows(const ReceiveLogStore &store, qint64 row, Visit visit) const
{
    const Row first = rowAt(row);
    qint64 line = first.line;
    qint64 k = first.rowInLine;
    qint64 from = rowStart(store, line, k);
    quint64 x = k == 0 ? 0 : widthBefore(store, from) - widthBefore(store, store.lineStart(line));
    for (;;) {
        const qint64 contentEnd = store.lineContentEnd(line);
        const bool last = k + 1 >= rowsOfLine(line);
        qint64 to = contentEnd;
        if (!last) {
            const quint64 limit = quint64(k + 1) * band_;
            to = from;
            while (to < contentEnd && x < limit)
                x += advance(store.at(to++));
        }
        if (!visit(RowSpan{line, k, from, to, last}))
            return;
        if (last) {
            if (++line >= store.lineCount())
                return;
            k = 0;
            from = store.lineStart(line);
            x = 0;
        } else {
            ++k;
            from = to;
        }
    }
}
