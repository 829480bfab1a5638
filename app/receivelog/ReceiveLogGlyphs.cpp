#include "app/receivelog/ReceiveLogGlyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>

namespace {

QList<QGlyphRun> GlyphRuns(const QString &symbol, const QFont &font)
{
    QTextLayout layout(symbol, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

bool Draws(const QList<QGlyphRun> &runs, const QString &symbol)
{
    return !runs.isEmpty() && !runs.front().glyphIndexes().isEmpty() &&
           runs.front().rawFont().supportsCharacter(symbol.front());
}

} // namespace

void ReceiveLogGlyphs::build(const QFont &font)
{
    const QFontMetricsF metrics(font);
    fonts_.clear();
    widest_ = 64;
    for (int byte = 0; byte < 256; ++byte) {
        fontOf_[size_t(byte)] = -1;
        glyphOf_[size_t(byte)] = 0;
        if (byte == '\r' || byte == '\n') {
            advances_[size_t(byte)] = 0;
            continue;
        }
        const QString symbol(receiveLogSymbol(uchar(byte)));
        // At least one pixel, so that every byte can be clicked and selected.
        const quint32 advance = quint32(std::max(64, qRound(metrics.horizontalAdvance(symbol) * 64)));
        advances_[size_t(byte)] = advance;
        widest_ = std::max(widest_, advance);

        QList<QGlyphRun> runs = GlyphRuns(symbol, font);
        if (!Draws(runs, symbol)) {
            // The control pictures are often only in the regular weight of a
            // fallback font: a bold request would find none and draw a box.
            QFont regular = font;
            regular.setBold(false);
            const QList<QGlyphRun> plain = GlyphRuns(symbol, regular);
            if (Draws(plain, symbol))
                runs = plain;
        }
        if (runs.isEmpty() || runs.front().glyphIndexes().isEmpty())
            continue;
        const QRawFont raw = runs.front().rawFont();
        auto known = std::find(fonts_.begin(), fonts_.end(), raw);
        if (known == fonts_.end())
            known = fonts_.insert(fonts_.end(), raw);
        fontOf_[size_t(byte)] = int(known - fonts_.begin());
        glyphOf_[size_t(byte)] = runs.front().glyphIndexes().front();
    }
}
