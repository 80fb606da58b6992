#pragma once
// The cell's seven-segment faces: three styles in four size classes. Every glyph (digits, minus, point,
// space, and nothing for characters without a glyph) is exactly one advance wide, so a row of unlit "8"s
// drawn from the left edge and a right-aligned value line up position for position.
//
// Geometry: each size class fixes, in device-independent pixels, the advance and height of a glyph box and
// the ink rectangle inside it; each style fixes the segment thickness, the gap at the corners, the shape of
// the segment ends (square or mitred) and the slant. A glyph is rasterised by sampling pixel centres
// against those shapes at the target device pixel ratio, with no antialiasing, so segments sit on whole
// device pixels and every copy of a glyph is identical.

#include <QChar>
#include <QColor>
#include <QImage>
#include <cstdint>

namespace segment {

// Segment bits: a (top), b (upper right), c (lower right), d (bottom), e (lower left), f (upper left),
// g (middle), and the decimal point.
enum Bit : uint8_t { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64, DP = 128 };

// The segments lit for `c`; 0 for a space and for characters with no glyph.
uint8_t segmentsOf(QChar c);

struct SizeClass {
    int points;       // nominal font size
    int advanceTwips; // width per digit
    int heightTwips;  // height of the cell
    int advance() const { return advanceTwips / 15; }
    int height() const { return heightTwips / 15; }
};

// The size class of `degitSize`; any value other than 1, 2 or 3 is class 0.
const SizeClass& sizeClass(int degitSize);
int normalisedSize(int degitSize);

enum class Style { A, B, C };
// 1 = B, 2 = C, anything else = A.
Style styleOf(int degitStyle);

// A glyph of `segments` in size class `sizeClass`, as a coverage mask (Format_Alpha8) of
// ceil(advance * dpr) x ceil(height * dpr) device pixels; the box's top-left corner is pixel (0, 0).
QImage glyphMask(Style style, int sizeClass, bool bold, qreal dpr, uint8_t segments);

// The same glyph in `color`, premultiplied ARGB, from a shared cache.
QImage glyphImage(Style style, int sizeClass, bool bold, qreal dpr, uint8_t segments, QRgb color);

} // namespace segment
