#include "app/receivelog/ReceiveLog.h"

#include "app/receivelog/ReceiveLogHex.h"
#include "app/receivelog/ReceiveLogImpl.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

using namespace ReceiveLogMetrics;

void ReceiveLog::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QRect area = event->rect();
    // Filled in bands a few rows high: Qt hands a large fill to its worker
    // threads, which costs more in wake-ups than the fill itself.
    const QColor base = palette().color(group, QPalette::Base);
    for (int y = area.top(); y <= area.bottom(); y += FillBand)
        painter.fillRect(QRect(area.left(), y, area.width(), std::min(FillBand, area.bottom() + 1 - y)),
                         base);
    // Only the rows the paint reaches are drawn, with one more on either side for
    // what a glyph draws past its row.
    const int rowHeight = d->CurrentRowHeight();
    const qint64 skip = std::max(0, (area.top() - TopMargin) / rowHeight - 1);
    const qint64 firstRow = d->shownTop + skip;
    const int top = TopMargin + int(skip) * rowHeight;
    const int bottom = std::min(viewport()->height(), area.bottom() + 1 + rowHeight);
    if (firstRow >= TotalRows())
        return;
    if (d->hexView)
        PaintHex(painter, firstRow, top, bottom);
    else
        PaintText(painter, firstRow, top, bottom);
}

void ReceiveLog::RepaintAll()
{
    if (d->scrollBarBehind)
        SyncScrollBar();
    d->shownTop = d->topRow;
    d->pendingFrom = -1;
    d->frameTimer.stop();
    viewport()->update();
}

// Notes what an append changed: the rows from the one that held the old end on,
// and where the view now stands; the scroll bar follows with the frame. The first
// change after a quiet spell is shown at once; the rest wait for the next frame,
// so a steady stream costs one paint a frame however often it is appended.
void ReceiveLog::RepaintAppended(qint64 oldLastRow)
{
    // Below the view only the scroll bar shows the append.
    if (d->topRow != d->shownTop || oldLastRow <= d->topRow + PageRows())
        d->pendingFrom = d->pendingFrom < 0 ? oldLastRow : std::min(d->pendingFrom, oldLastRow);
    if (d->frameTimer.isActive())
        return;
    const qint64 since = d->lastFrame.isValid() ? d->lastFrame.elapsed() : StreamGapMs;
    d->streamFrames = since < StreamGapMs ? d->streamFrames + 1 : 0;
    const int pace = d->streamFrames > StreamFastFrames ? StreamFrameMs : FrameMs;
    if (since >= pace)
        ShowFrame();
    else
        d->frameTimer.start(int(pace - since));
}

// Brings the picture up to the view: when the view followed the end, the rows that
// stay in view are moved up on the screen as they are rather than painted again.
void ReceiveLog::ShowFrame()
{
    d->lastFrame.start();
    const qint64 from = d->pendingFrom;
    const qint64 shift = d->topRow - d->shownTop;
    const qint64 page = PageRows();
    d->shownTop = d->topRow;
    d->pendingFrom = -1;
    if (d->scrollBarBehind)
        SyncScrollBar();
    if (from < 0 && shift == 0)
        return;
    QWidget *view = viewport();
    if (from < 0 || shift < 0 || shift >= page || from < d->topRow) {
        view->update();
        return;
    }
    if (from > d->topRow + page)
        return;
    const int rowHeight = d->CurrentRowHeight();
    if (shift > 0) {
        view->scroll(0, -int(shift) * rowHeight,
                     QRect(0, TopMargin, view->width(), view->height() - TopMargin));
        // The mark in the corner stays where it is; what scrolled under it is redrawn.
        if (d->logMark->isVisible())
            view->update(d->logMark->geometry());
    }
    const int changedTop = TopMargin + int(from - d->topRow) * rowHeight;
    view->update(QRect(0, changedTop, view->width(), view->height() - changedTop));
}

void ReceiveLog::PaintText(QPainter &painter, qint64 firstRow, int top, int bottom)
{
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QColor textColour = palette().color(group, QPalette::Text);
    const QColor selectedColour = palette().color(group, QPalette::HighlightedText);
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor stampColour = palette().color(group, QPalette::PlaceholderText);
    const qint64 selFrom = SelectionStart();
    const qint64 selTo = SelectionEnd();
    const quint32 lineEndWidth = d->layout.Advance(' ');
    // Without wrapping the text scrolls sideways under the time stamps, which stay.
    const int left = TextLeft() - TextScroll();
    const bool clipText = TextScroll() > 0 && d->stampsShown;
    if (clipText)
        painter.setClipRect(QRect(TextLeft(), 0, viewport()->width(), viewport()->height()));
    const auto &fonts = d->glyphs.Fonts();
    int y = top;

    d->layout.visitRows(d->store, firstRow, [&](const ReceiveLogLayout::RowSpan &row) {
        if (y >= bottom)
            return false;
        if (d->stampsShown && row.rowInLine == 0) {
            if (const qint64 stamp = d->stamps.Stamp(row.line); stamp >= 0) {
                painter.setClipping(false);
                painter.setPen(stampColour);
                painter.drawText(
                    QPointF(SideMargin, y + d->ascent),
                    QDateTime::fromMSecsSinceEpoch(stamp).toString(QStringLiteral("HH:mm:ss.zzz")));
                painter.setClipping(clipText);
            }
        }
        for (auto &list : d->rowGlyphs)
            list.clear();
        for (auto &list : d->rowPositions)
            list.clear();
        quint64 x = 0;
        qint64 selX0 = -1;
        qint64 selX1 = -1;
        for (qint64 p = row.from; p < row.to; ++p) {
            const char byte = d->store.At(p);
            const quint32 advance = d->layout.Advance(byte);
            const bool selected = p >= selFrom && p < selTo;
            if (selected) {
                if (selX0 < 0)
                    selX0 = qint64(x);
                selX1 = qint64(x + advance);
            }
            if (const int font = d->glyphs.FontOf(byte); font >= 0) {
                const size_t list = size_t(font) * 2 + (selected ? 1 : 0);
                d->rowGlyphs[list].append(d->glyphs.GlyphOf(byte));
                d->rowPositions[list].append(QPointF(x / 64.0, 0));
            }
            x += advance;
        }
        // A selected line end shows as a blank's width of highlight after the row.
        if (row.lastOfLine && row.line + 1 < d->store.LineCount() && selFrom < d->store.LineEnd(row.line)
            && selTo > row.to) {
            if (selX0 < 0)
                selX0 = qint64(x);
            selX1 = qint64(x + lineEndWidth);
        }
        if (selX0 >= 0)
            painter.fillRect(QRectF(left + selX0 / 64.0, y, (selX1 - selX0) / 64.0, d->rowHeight), highlight);
        const QPointF origin(left, y + d->ascent);
        for (size_t list = 0; list < d->rowGlyphs.size(); ++list) {
            if (d->rowGlyphs[list].isEmpty())
                continue;
            QGlyphRun run;
            run.setRawFont(fonts[list / 2]);
            run.setGlyphIndexes(d->rowGlyphs[list]);
            run.setPositions(d->rowPositions[list]);
            painter.setPen(list % 2 ? selectedColour : textColour);
            painter.drawGlyphRun(origin, run);
        }
        y += d->rowHeight;
        return true;
    });
}

void ReceiveLog::PaintHex(QPainter &painter, qint64 firstRow, int top, int bottom)
{
    using namespace ReceiveLogHex;
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QColor textColour = palette().color(group, QPalette::Text);
    const QColor selectedColour = palette().color(group, QPalette::HighlightedText);
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor offsetColour = palette().color(group, QPalette::PlaceholderText);
    const qint64 selFrom = SelectionStart();
    const qint64 selTo = SelectionEnd();
    const int cell = d->hexCell;
    const int left = SideMargin - horizontalScrollBar()->value();
    const int perRow = d->hexPerRow;
    painter.setFont(d->hexFont);

    for (qint64 row = firstRow, y = top; y < bottom && row < TotalRows(); ++row, y += d->hexRowHeight) {
        const qint64 rowOffset = row * perRow;
        const QByteArray bytes = d->store.Bytes(rowOffset, rowOffset + perRow);
        const QString text = RowText(rowOffset, bytes, perRow);
        const qreal baseline = qreal(y + d->hexAscent);
        painter.setPen(offsetColour);
        painter.drawText(QPointF(left, baseline), text.left(8));
        for (int i = 0; i < bytes.size(); ++i) {
            const bool selected = rowOffset + i >= selFrom && rowOffset + i < selTo;
            const int hexX = left + HexColumn(i) * cell;
            const int textX = left + (TextColumn(perRow) + i) * cell;
            if (selected) {
                const bool nextSelected = i + 1 < bytes.size() && rowOffset + i + 1 < selTo;
                const int hexWidth = nextSelected ? (HexColumn(i + 1) - HexColumn(i)) * cell : 2 * cell;
                painter.fillRect(hexX, int(y), hexWidth, d->hexRowHeight, highlight);
                painter.fillRect(textX, int(y), cell, d->hexRowHeight, highlight);
            }
            painter.setPen(selected ? selectedColour : textColour);
            painter.drawText(QPointF(hexX, baseline), text.mid(HexColumn(i), 2));
            painter.drawText(QPointF(textX, baseline), QString(text[TextColumn(perRow) + i]));
        }
    }
}
