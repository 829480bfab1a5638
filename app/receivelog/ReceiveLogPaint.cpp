#include "app/receivelog/ReceiveLog.h"

#include "app/receivelog/ReceiveLogHex.h"
#include "app/receivelog/ReceiveLogImpl.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QPainter>
#include <QScrollBar>

using namespace ReceiveLogMetrics;

void ReceiveLog::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    painter.fillRect(viewport()->rect(), palette().color(group, QPalette::Base));
    if (d->hexView)
        PaintHex(painter);
    else
        PaintText(painter);
}

void ReceiveLog::PaintText(QPainter &painter)
{
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QColor textColour = palette().color(group, QPalette::Text);
    const QColor selectedColour = palette().color(group, QPalette::HighlightedText);
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor stampColour = palette().color(group, QPalette::PlaceholderText);
    const qint64 selFrom = SelectionStart();
    const qint64 selTo = SelectionEnd();
    const quint32 lineEndWidth = d->layout.Advance(' ');
    const int bottom = viewport()->height();
    const int left = TextLeft();
    const auto &fonts = d->glyphs.Fonts();
    int y = TopMargin;

    d->layout.visitRows(d->store, d->topRow, [&](const ReceiveLogLayout::RowSpan &row) {
        if (y >= bottom)
            return false;
        if (d->stampsShown && row.rowInLine == 0) {
            if (const qint64 stamp = d->stamps.Stamp(row.line); stamp >= 0) {
                painter.setPen(stampColour);
                painter.drawText(
                    QPointF(SideMargin, y + d->ascent),
                    QDateTime::fromMSecsSinceEpoch(stamp).toString(QStringLiteral("HH:mm:ss.zzz")));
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

void ReceiveLog::PaintHex(QPainter &painter)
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
    painter.setFont(d->hexFont);

    for (qint64 row = d->topRow, y = TopMargin; y < viewport()->height() && row < TotalRows();
         ++row, y += d->hexRowHeight) {
        const qint64 rowOffset = row * BytesPerRow;
        const QByteArray bytes = d->store.Bytes(rowOffset, rowOffset + BytesPerRow);
        const QString text = RowText(rowOffset, bytes);
        const qreal baseline = qreal(y + d->hexAscent);
        painter.setPen(offsetColour);
        painter.drawText(QPointF(left, baseline), text.left(8));
        for (int i = 0; i < bytes.size(); ++i) {
            const bool selected = rowOffset + i >= selFrom && rowOffset + i < selTo;
            const int hexX = left + HexColumn(i) * cell;
            const int textX = left + (TextColumn + i) * cell;
            if (selected) {
                const bool nextSelected = i + 1 < bytes.size() && rowOffset + i + 1 < selTo;
                const int hexWidth = nextSelected ? (HexColumn(i + 1) - HexColumn(i)) * cell : 2 * cell;
                painter.fillRect(hexX, int(y), hexWidth, d->hexRowHeight, highlight);
                painter.fillRect(textX, int(y), cell, d->hexRowHeight, highlight);
            }
            painter.setPen(selected ? selectedColour : textColour);
            painter.drawText(QPointF(hexX, baseline), text.mid(HexColumn(i), 2));
            painter.drawText(QPointF(textX, baseline), QString(text[TextColumn + i]));
        }
    }
}
