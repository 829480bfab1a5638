#pragma once

#include "app/receivelog/ReceiveLogLayout.h"

#include <QFont>
#include <QRawFont>

#include <array>
#include <vector>

// The glyph and advance of every byte's symbol in one font, looked up once so that
// drawing a row is a table lookup per byte. Symbols the font lacks come from the
// fallback font that text layout would use for them.
class ReceiveLogGlyphs {
public:
    void Build(const QFont &font);

    const ReceiveLogAdvances &Advances() const { return m_advances; }
    quint32 WidestAdvance() const { return m_widest; }
    // Index into fonts(), or -1 when the byte is not drawn.
    int FontOf(char byte) const { return m_fontOf[uchar(byte)]; }
    quint32 GlyphOf(char byte) const { return m_glyphOf[uchar(byte)]; }
    const std::vector<QRawFont> &Fonts() const { return m_fonts; }

private:
    ReceiveLogAdvances m_advances{};
    std::array<quint32, 256> m_glyphOf{};
    std::array<int, 256> m_fontOf{};
    std::vector<QRawFont> m_fonts;
    quint32 m_widest = 64;
};
