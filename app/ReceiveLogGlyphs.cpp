/*
 * Works out once per font, for each byte value, which glyph of which raw font draws it and how far
 * it advances. Advances are in 1/64 pixel: a width of 7.5 pixels is kept as 480.
 */
#include "app/ReceiveLogGlyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>

void ReceiveLogGlyphs::build(const QFont &font)
{
    const QFontMetricsF metrics(font);
    fonts_.clear();
    widest_ = 64;
    for (int byte = 0; byte < 256; ++byte) {
        fontOf_[size_t(byte)] = -1;
        glyphOf_[size_t(byte)] = 0;
        // Line ends take no width and have no glyph.
        if (byte == '\r' || byte == '\n') {
            advances_[size_t(byte)] = 0;
            continue;
        }
        const QString symbol(receiveLogSymbol(uchar(byte)));
        // At least one pixel, so that every byte can be clicked and selected.
        const quint32 advance = quint32(std::max(64, qRound(metrics.horizontalAdvance(symbol) * 64)));
        advances_[size_t(byte)] = advance;
        widest_ = std::max(widest_, advance);

        QTextLayout layout(symbol, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // Without a glyph the byte keeps font index -1 but also its advance, so it still takes up
        // room.
        if (runs.isEmpty() || runs.front().glyphIndexes().isEmpty())
            continue;
        const QRawFont raw = runs.front().rawFont();
        // Each raw font is stored once, and bytes refer to it by index.
        auto known = std::find(fonts_.begin(), fonts_.end(), raw);
        if (known == fonts_.end())
            known = fonts_.insert(fonts_.end(), raw);
        fontOf_[size_t(byte)] = int(known - fonts_.begin());
        glyphOf_[size_t(byte)] = runs.front().glyphIndexes().front();
    }
}
