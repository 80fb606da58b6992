#include "digit/segmentglyphs.h"

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

namespace segment {

namespace {

constexpr std::array<SizeClass, 4> kSizeClasses{{
    {18, 195, 300},
    {24, 255, 390},
    {27, 285, 435},
    {14, 165, 225},
}};

// The ink rectangle of each size class inside the face, in device-independent pixels: side margin, and
// the margins above and below the ink measured on the face (whose glyph boxes start one pixel above it).
struct InkMargins {
    int side;
    int top;
    int bottom;
};
constexpr std::array<InkMargins, 4> kInk{{{2, 2, 2}, {3, 3, 3}, {3, 3, 3}, {2, 2, 2}}};

// Per style and size class: thickness of the horizontal and of the vertical segments, gap between
// segment ends, slant of the top against the bottom. A: thin square-ended segments; B: mitred segments
// with open corners, the board's classic look; C: heavy verticals on block corners, leaning right.
// Segment ends: square (the corners stay open), mitred (diagonal ends meeting at the corners), or block
// (the horizontal bars run over the corners and the verticals stop short of them).
enum class Ends { Square, Mitred, Block };
struct StyleShape {
    std::array<int, 4> horizontal;
    std::array<int, 4> vertical;
    double gap;
    std::array<int, 4> slant;
    Ends ends;
};
constexpr StyleShape kStyles[3] = {
    {{1, 2, 2, 1}, {1, 2, 2, 1}, 0.0, {0, 0, 0, 0}, Ends::Square},
    {{2, 3, 3, 2}, {2, 3, 3, 2}, 0.5, {0, 0, 0, 0}, Ends::Mitred},
    {{2, 3, 3, 2}, {3, 4, 4, 2}, 0.0, {2, 3, 3, 1}, Ends::Block},
};

// The shape of one glyph in box coordinates (device-independent pixels, box top-left at 0, 0).
struct Geometry {
    double left, right, top, bottom; // ink rectangle
    double th, tv;                   // thickness of horizontal and vertical segments
    double gap;
    double slant;
    Ends ends;
    double midTop; // upper edge of the middle bar
};

Geometry geometryOf(Style style, int sizeClass, bool bold) {
    const SizeClass& size = kSizeClasses[size_t(sizeClass)];
    const InkMargins& ink = kInk[size_t(sizeClass)];
    const StyleShape& shape = kStyles[int(style)];
    Geometry g{};
    g.left = ink.side;
    g.right = size.advance() - ink.side;
    // The glyph box starts one pixel above the face.
    g.top = ink.top + 1;
    g.bottom = size.height() - ink.bottom + 1;
    const int thin = bold ? 0 : 1;
    const int th = std::max(1, shape.horizontal[size_t(sizeClass)] - thin);
    g.th = th;
    g.tv = std::max(1, shape.vertical[size_t(sizeClass)] - thin);
    g.gap = shape.gap;
    g.slant = shape.slant[size_t(sizeClass)];
    g.ends = shape.ends;
    const int inkHeight = int(g.bottom - g.top);
    g.midTop = g.top + (inkHeight - th) / 2;
    return g;
}

// Whether a point lies on a segment: q is its offset across the segment from the centre line, u its
// distance along it from the segment's midpoint, halfLength the distance from there to the centre line
// of the crossing segments at either end.
bool onSegment(const Geometry& g, bool horizontal, double u, double q, double halfLength) {
    const double own = horizontal ? g.th : g.tv;
    const double other = horizontal ? g.tv : g.th;
    if (q < -own / 2 || q >= own / 2) return false;
    switch (g.ends) {
    case Ends::Square:
        return std::fabs(u) <= halfLength - other / 2 - g.gap;
    case Ends::Mitred:
        return std::fabs(u) <= halfLength - std::fabs(q) * other / own - g.gap;
    case Ends::Block:
        return horizontal ? std::fabs(u) < halfLength + other / 2
                          : std::fabs(u) <= halfLength - other / 2 - g.gap;
    }
    return false;
}

bool covered(const Geometry& g, uint8_t segments, double x, double y) {
    // Undo the slant: the top of the glyph leans right by half the slant, the bottom left.
    const double inkHeight = g.bottom - g.top;
    x -= g.slant * ((g.top + g.bottom) / 2 - y) / inkHeight;

    const double xl = g.left + g.tv / 2, xr = g.right - g.tv / 2; // centre lines of the verticals
    const double yt = g.top + g.th / 2, ym = g.midTop + g.th / 2, yb = g.bottom - g.th / 2; // horizontals
    const double xMid = (xl + xr) / 2, xHalf = (xr - xl) / 2;
    const double upperMid = (yt + ym) / 2, upperHalf = (ym - yt) / 2;
    const double lowerMid = (ym + yb) / 2, lowerHalf = (yb - ym) / 2;

    if ((segments & A) && onSegment(g, true, x - xMid, y - yt, xHalf)) return true;
    if ((segments & G) && onSegment(g, true, x - xMid, y - ym, xHalf)) return true;
    if ((segments & D) && onSegment(g, true, x - xMid, y - yb, xHalf)) return true;
    if ((segments & F) && onSegment(g, false, y - upperMid, x - xl, upperHalf)) return true;
    if ((segments & B) && onSegment(g, false, y - upperMid, x - xr, upperHalf)) return true;
    if ((segments & E) && onSegment(g, false, y - lowerMid, x - xl, lowerHalf)) return true;
    if ((segments & C) && onSegment(g, false, y - lowerMid, x - xr, lowerHalf)) return true;
    if (segments & DP) {
        const double s = std::max(2.0, g.th);
        const double cx = (g.left + g.right) / 2;
        if (x >= cx - s / 2 && x < cx + s / 2 && y >= g.bottom - s && y < g.bottom) return true;
    }
    return false;
}

} // namespace

uint8_t segmentsOf(QChar c) {
    switch (c.unicode()) {
    case u'0':
        return A | B | C | D | E | F;
    case u'1':
        return B | C;
    case u'2':
        return A | B | D | E | G;
    case u'3':
        return A | B | C | D | G;
    case u'4':
        return B | C | F | G;
    case u'5':
        return A | C | D | F | G;
    case u'6':
        return A | C | D | E | F | G;
    case u'7':
        return A | B | C;
    case u'8':
        return A | B | C | D | E | F | G;
    case u'9':
        return A | B | C | D | F | G;
    case u'-':
        return G;
    case u'.':
        return DP;
    default:
        return 0;
    }
}

int normalisedSize(int degitSize) {
    return degitSize >= 1 && degitSize <= 3 ? degitSize : 0;
}

const SizeClass& sizeClass(int degitSize) {
    return kSizeClasses[size_t(normalisedSize(degitSize))];
}

Style styleOf(int degitStyle) {
    if (degitStyle == 1) return Style::B;
    if (degitStyle == 2) return Style::C;
    return Style::A;
}

QImage glyphMask(Style style, int sizeClassIndex, bool bold, qreal dpr, uint8_t segments) {
    const int sizeIndex = normalisedSize(sizeClassIndex);
    const SizeClass& size = kSizeClasses[size_t(sizeIndex)];
    const int w = int(std::ceil(size.advance() * dpr));
    const int h = int(std::ceil(size.height() * dpr));
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    if (segments == 0) return mask;
    const Geometry g = geometryOf(style, sizeIndex, bold);
    for (int y = 0; y < h; ++y) {
        uchar* line = mask.scanLine(y);
        const double py = (y + 0.5) / dpr;
        for (int x = 0; x < w; ++x)
            if (covered(g, segments, (x + 0.5) / dpr, py)) line[x] = 0xFF;
    }
    return mask;
}

QImage glyphImage(Style style, int sizeClassIndex, bool bold, qreal dpr, uint8_t segments, QRgb color) {
    // Cells share their glyphs: the board's 60 cells use a handful of colours and one size.
    // Keyed by the exact scale: boards fitted to a screen draw at scales that differ in the last digits.
    // The board's picture is drawn on a worker thread while the cells paint on the window's.
    static QHash<std::pair<quint64, quint64>, QImage> cache;
    static QMutex lock;
    const QMutexLocker locked(&lock);
    const std::pair<quint64, quint64> key{quint64(int(style)) | quint64(normalisedSize(sizeClassIndex)) << 2 |
                                              quint64(bold) << 4 | quint64(segments) << 5 |
                                              quint64(color & 0xFFFFFF) << 13,
                                          std::bit_cast<quint64>(double(dpr))};
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    if (cache.size() >= 4096) cache.clear();

    const QImage mask = glyphMask(style, sizeClassIndex, bold, dpr, segments);
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb ink = qRgb(qRed(color), qGreen(color), qBlue(color));
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* in = mask.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            out[x] = in[x] ? ink : 0;
    }
    cache.insert(key, image);
    return image;
}

} // namespace segment
