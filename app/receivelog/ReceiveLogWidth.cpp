// The receive log across its width: where rows wrap, how many bytes a hex row
// holds, and the horizontal scroll bar of whatever does not fit.
#include "app/receivelog/ReceiveLog.h"

#include "app/receivelog/ReceiveLogHex.h"
#include "app/receivelog/ReceiveLogImpl.h"

#include <QScrollBar>

#include <limits>

using namespace ReceiveLogMetrics;

namespace {

// A band no line reaches: without wrapping every line is one row. Far below the
// largest value, so that adding an advance to a position never overflows.
constexpr quint64 NoWrapBand = std::numeric_limits<quint64>::max() / 4;

// Row band in 1/64 pixel: the text width less the widest symbol, so that a row's
// last character always ends inside the view.
quint64 BandFor(int textWidth, quint64 widest)
{
    const quint64 width = quint64(std::max(0, textWidth)) * 64;
    return width > 2 * widest ? width - widest : widest;
}

}  // namespace

quint64 ReceiveLog::CurrentBand() const
{
    if (!d->wordWrap)
        return NoWrapBand;
    return BandFor(viewport()->width() - TextLeft() - SideMargin, d->glyphs.WidestAdvance());
}

int ReceiveLog::HexRowFit() const
{
    return ReceiveLogHex::BytesPerRowFor((viewport()->width() - 2 * SideMargin) / d->hexCell);
}

int ReceiveLog::HexBytesPerRow() const
{
    return d->hexPerRow;
}

bool ReceiveLog::HexTopIsTextTop() const
{
    return d->textTopByte >= 0 && d->textTopByte / d->hexPerRow == d->topRow;
}

void ReceiveLog::FitHexRows()
{
    const int perRow = HexRowFit();
    if (perRow == d->hexPerRow)
        return;
    // The byte at the top stays in the top row, and the text's top byte is still
    // found there when the view goes back to the text.
    const qint64 top = HexTopIsTextTop() ? d->textTopByte : TopOffset();
    d->hexPerRow = perRow;
    if (d->hexView)
        d->topRow = RowOfOffset(top);
}

int ReceiveLog::TextScroll() const
{
    return d->wordWrap || d->hexView ? 0 : horizontalScrollBar()->value();
}

void ReceiveLog::UpdateHorizontalScrollBar()
{
    QScrollBar *bar = horizontalScrollBar();
    int width = 0;
    int step = 1;
    if (d->hexView) {
        // Only a view too narrow for even the short rows scrolls.
        width = ReceiveLogHex::Columns(d->hexPerRow) * d->hexCell + 2 * SideMargin;
        step = d->hexCell;
    } else if (!d->wordWrap) {
        const quint64 widest = d->layout.WidestLine() / 64 + 1;
        width = int(std::min<quint64>(widest, quint64(std::numeric_limits<int>::max() / 2))) + TextLeft()
                + SideMargin;
        step = std::max(1, int(d->layout.Advance('0') / 64));
    }
    bar->setRange(0, std::max(0, width - viewport()->width()));
    bar->setPageStep(viewport()->width());
    bar->setSingleStep(step);
    // Set only when it changes: each setting lays the scroll area out again, and
    // this runs once a frame while the board streams. A range that changes later
    // shows or hides the bar by itself.
    const Qt::ScrollBarPolicy policy
        = d->hexView || !d->wordWrap ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (horizontalScrollBarPolicy() != policy)
        setHorizontalScrollBarPolicy(policy);
}

void ReceiveLog::ScrollSidewaysTo(qint64 offset)
{
    if (d->wordWrap || d->hexView)
        return;
    // Unwrapped, a line is one row: the byte lies as far right as the line before it
    // is wide. Counted only for a match found, never as text arrives.
    quint64 x = 0;
    d->store.forEachSpan(d->store.LineStart(d->store.LineOf(offset)), offset,
                         [&](const char *bytes, qint64 n) {
                             for (qint64 i = 0; i < n; ++i)
                                 x += d->layout.Advance(bytes[i]);
                         });
    UpdateHorizontalScrollBar();
    QScrollBar *bar = horizontalScrollBar();
    const qint64 left = qint64(x / 64);
    const int shown = viewport()->width() - TextLeft() - SideMargin;
    const int room = int(d->glyphs.WidestAdvance() / 64) * 4;
    if (left < bar->value() || left + room > bar->value() + shown)
        bar->setValue(int(std::min<qint64>(std::max<qint64>(0, left - shown / 3), bar->maximum())));
}

bool ReceiveLog::WordWrap() const
{
    return d->wordWrap;
}

void ReceiveLog::SetWordWrap(bool on)
{
    if (on == d->wordWrap)
        return;
    d->wordWrap = on;
    horizontalScrollBar()->setValue(0);
    Rewrap();
    UpdateHorizontalScrollBar();
}
