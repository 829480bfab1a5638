/*
 * Fills the per-byte tables of advances, font indexes and glyph indexes by laying out each byte's
 * symbol once. Build() has to run before the tables are used, and again for another font, as it
 * replaces every entry and the font list the indexes point into.
 */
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

// Having a glyph is not enough, because layout can return a "missing character" box; the font is
// asked as well.
bool Draws(const QList<QGlyphRun> &runs, const QString &symbol)
{
    return !runs.isEmpty() && !runs.front().glyphIndexes().isEmpty()
           && runs.front().rawFont().supportsCharacter(symbol.front());
}

}  // namespace

void ReceiveLogGlyphs::Build(const QFont &font)
{
    const QFontMetricsF metrics(font);
    m_fonts.clear();
    m_widest = 64;
    for (int byte = 0; byte < 256; ++byte) {
        // Set first, so that a byte skipped by either continue below stays undrawn.
        m_fontOf[size_t(byte)] = -1;
        m_glyphOf[size_t(byte)] = 0;
        if (byte == '\r' || byte == '\n') {
            m_advances[size_t(byte)] = 0;
            continue;
        }
        // Advances are in 1/64 pixel: a symbol 8.5 pixels wide gives 544, and one of no width is
        // raised to 64.
        const QString symbol(receiveLogSymbol(uchar(byte)));
        // At least one pixel, so that every byte can be clicked and selected.
        const quint32 advance = quint32(std::max(64, qRound(metrics.horizontalAdvance(symbol) * 64)));
        m_advances[size_t(byte)] = advance;
        m_widest = std::max(m_widest, advance);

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
        // Each distinct font is kept once and new ones go at the end, so indexes already stored
        // stay valid.
        auto known = std::find(m_fonts.begin(), m_fonts.end(), raw);
        if (known == m_fonts.end())
            known = m_fonts.insert(m_fonts.end(), raw);
        m_fontOf[size_t(byte)] = int(known - m_fonts.begin());
        m_glyphOf[size_t(byte)] = runs.front().glyphIndexes().front();
    }
}
