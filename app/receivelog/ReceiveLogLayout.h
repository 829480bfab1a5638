#pragma once

#include "app/receivelog/ReceiveLogChunks.h"
#include "app/receivelog/ReceiveLogStore.h"

#include <QChar>

#include <array>
#include <map>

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
// A row holds the characters whose x, counted from the row's start, lies below the
// band (view width less the widest advance, so no character overflows the view).
// A row that would overflow breaks after the last blank in it; only a word longer
// than a row breaks between characters. A blank that is the first character not
// to fit stays at the row's end, where it takes no visible room.
//
// Only the rows that do not begin a line are kept: their starting offsets, four
// bytes each, in one ascending list. A line whose last character starts inside the
// band (known from one number per line) has one row and costs nothing to rewrap.
// Finding a row, its start, or the row of an offset is a binary search, the same
// in a log of short lines as in one line of 100 MB; appending wraps only what was
// appended.
class ReceiveLogLayout {
public:
    struct Row {
        qint64 line = 0;
        qint64 rowInLine = 0;
    };
    struct RowSpan {
        qint64 line = 0;
        qint64 rowInLine = 0;
        qint64 from = 0;  // first byte drawn in the row
        qint64 to = 0;  // one past the last byte drawn in the row
        bool lastOfLine = false;
    };

    ReceiveLogLayout();

    // Recomputes everything for new advances: costs the log's length.
    void Reset(const ReceiveLogStore &store, const ReceiveLogAdvances &advances, quint64 band);
    // A band is never narrower than the widest character, so that no row is empty.
    // Rewraps for a new band: costs the lines plus the bytes of the lines that wrap.
    void SetBand(const ReceiveLogStore &store, quint64 band);
    // Takes in the bytes that store.append() added after oldSize.
    void Appended(const ReceiveLogStore &store, qint64 oldSize, qint64 oldLineCount);
    void Clear();

    quint64 Band() const { return m_band; }
    // How wide the longest line is, unwrapped, in 1/64 pixel (its last character
    // counted as the widest one): what a view that does not wrap scrolls across.
    quint64 WidestLine() const;
    quint32 Advance(char byte) const { return m_advances[uchar(byte)]; }
    qint64 RowCount() const { return m_lines + m_breaks.Size(); }
    qint64 RowsOfLine(const ReceiveLogStore &store, qint64 line) const;
    qint64 FirstRowOfLine(const ReceiveLogStore &store, qint64 line) const;
    // The line and its row for a row of the whole log (clamped to the rows there are).
    Row RowAt(const ReceiveLogStore &store, qint64 row) const;
    // The row that shows the byte at offset; a line end belongs to its line's last row.
    qint64 RowOfOffset(const ReceiveLogStore &store, qint64 offset) const;
    // First byte of a row of a line.
    qint64 RowStart(const ReceiveLogStore &store, qint64 line, qint64 rowInLine) const;

    // Visits the rows from `row` on, in order, while visit(RowSpan) returns true.
    template <typename Visit> void visitRows(const ReceiveLogStore &store, qint64 row, Visit visit) const;

private:
    // Greedy wrapping of one line, fed a byte at a time.
    struct Wrap {
        qint64 rowStart = 0;
        quint64 x = 0;  // where the next byte starts, from the row's start
        qint64 afterBlank = -1;  // just after the row's last blank, or -1
        quint64 xAfterBlank = 0;
        bool blankHangs = false;
        quint64 lineWidth = 0;  // from the line's start, for its extent
        quint64 lastLeft = 0;  // x of the last character, from the line's start
    };
    void Feed(Wrap &wrap, const char *bytes, qint64 n, qint64 pos);
    void EndRows(Wrap &wrap, qint64 pos, char byte);
    void WrapBytes(const ReceiveLogStore &store, qint64 from, qint64 to);
    void CloseLine(qint64 nextStart);
    quint64 Extent(qint64 line) const;

    ReceiveLogAdvances m_advances{};
    quint64 m_widest = 1;
    quint64 m_band = 1;
    // Starts of the rows that continue a line, ascending.
    ReceiveLogLineStarts m_breaks;
    // Per closed line: x of its last character; UINT32_MAX defers to wideExtents_.
    ReceiveLogChunks<quint32, 16> m_extents;
    std::map<qint64, quint64> m_wideExtents;
    quint64 m_widestExtent = 0;  // the largest extent of a closed line
    qint64 m_lines = 1;
    Wrap m_open;
};

template <typename Visit>
void ReceiveLogLayout::visitRows(const ReceiveLogStore &store, qint64 row, Visit visit) const
{
    const Row first = RowAt(store, row);
    qint64 line = first.line;
    qint64 k = first.rowInLine;
    qint64 next = m_breaks.CountBelow(store.LineStart(line)) + k;  // the break that ends this row
    qint64 from = RowStart(store, line, k);
    for (;;) {
        const qint64 contentEnd = store.LineContentEnd(line);
        const bool last = next >= m_breaks.Size() || m_breaks[next] >= contentEnd;
        const qint64 to = last ? contentEnd : m_breaks[next];
        if (!visit(RowSpan{line, k, from, to, last}))
            return;
        if (last) {
            if (++line >= store.LineCount())
                return;
            k = 0;
            from = store.LineStart(line);
        } else {
            ++k;
            ++next;
            from = to;
        }
    }
}
