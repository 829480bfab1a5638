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
    void build(const QFont &font);

    const ReceiveLogAdvances &advances() const { return advances_; }
    quint32 widestAdvance() const { return widest_; }
    // Index into fonts(), or -1 when the byte is not drawn.
    int fontOf(char byte) const { return fontOf_[uchar(byte)]; }
    quint32 glyphOf(char byte) const { return glyphOf_[uchar(byte)]; }
    const std::vector<QRawFont> &fonts() const { return fonts_; }

private:
    ReceiveLogAdvances advances_{};
    std::array<quint32, 256> glyphOf_{};
    std::array<int, 256> fontOf_{};
    std::vector<QRawFont> fonts_;
    quint32 widest_ = 64;
};
