#include "board/paneldrawing.h"

#include "board/panelgeometry.h"
#include "companion/colorref.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"
#include "digit/segmentglyphs.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace panel {
namespace {

const QColor kFrameLight(0xe6, 0xe6, 0xe6);
const QColor kFrameDark(0xb4, 0xb4, 0xb4);
const QColor kPanel(0x00, 0x00, 0x00);
const QColor kStrip(0x18, 0x18, 0x18);
const QColor kWindow(0x80, 0x80, 0x80); // the cells' own background
const QColor kBevelDark(0x5a, 0x5a, 0x5a);
const QColor kBevelLight(0xa8, 0xa8, 0xa8);
const QColor kCaption(0xf0, 0xf0, 0xf0);

constexpr QRect kPanelRect(5, 5, 745, 224);
constexpr int kPanelRadius = 10;
constexpr int kDigitsPerWindow = 4;

// `extent`: the whole image in the picture's units. At a scale that does not make the picture a whole
// number of device pixels the image is a little larger, and its last column and row are frame too.
void drawFrame(QPainter& p, const QSizeF& extent) {
    QLinearGradient g(0, 0, 0, kPictureSize.height());
    g.setColorAt(0, kFrameLight);
    g.setColorAt(1, kFrameDark);
    p.fillRect(QRectF(QPointF(0, 0), extent), g);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(kPanelRect).adjusted(-0.5, -0.5, 0.5, 0.5), kPanelRadius, kPanelRadius);
    p.setRenderHint(QPainter::Antialiasing, false);
}

// In the labels' face: its kanji are the very glyphs of the fixed-pitch IPA Gothic, and the board then
// opens one font file at start-up instead of two.
void drawCaption(QPainter& p) {
    QFont small(QStringLiteral("IPAPGothic"));
    small.setPixelSize(10);
    small.setBold(true);
    p.setFont(small);
    p.setPen(kCaption);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect top(kPanelRect.left() + 2, labelStripRect(1).top(), 36, 14);
    p.drawText(top, Qt::AlignCenter, QStringLiteral("整理券"));

    // 運賃 stands vertically beside the fare rows, one character above the other.
    QFont large(QStringLiteral("IPAPGothic"));
    large.setPixelSize(26);
    large.setBold(true);
    p.setFont(large);
    const int left = kPanelRect.left() + 2;
    const int rowsTop = cellRect(13).top();
    const int rowsBottom = cellRect(49).bottom();
    const int middle = (rowsTop + rowsBottom) / 2;
    p.drawText(QRect(left, middle - 40, 36, 36), Qt::AlignCenter, QStringLiteral("運"));
    p.drawText(QRect(left, middle + 4, 36, 36), Qt::AlignCenter, QStringLiteral("賃"));
}

// The eights are the cells' own unlit pattern (face B, size class 0, in the unlit colour), rasterised
// at the picture's device scale as the cells rasterise theirs, so a window looks the same with or
// without its cell in front of it. Marked with that scale as its pixel ratio, the glyph is drawn one
// device pixel for one.
void drawEights(QPainter& p, const QRect& cell, qreal deviceScale) {
    const QRgb unlit = platform::fromColorRef(M_Degit::kDefaultBaseForeColor).rgb();
    QImage eight =
        segment::glyphImage(segment::Style::B, 0, true, deviceScale, segment::segmentsOf(u'8'), unlit);
    eight.setDevicePixelRatio(deviceScale);
    const int advance = segment::sizeClass(0).advance();
    for (int d = 0; d < kDigitsPerWindow; ++d)
        p.drawImage(QPoint(cell.left() + d * advance, cell.top() - 1), eight);
}

void drawWindow(QPainter& p, int index, qreal deviceScale) {
    const QRect strip = labelStripRect(index);
    const QRect window = digitWindowRect(index);
    p.fillRect(strip, kStrip);

    // A sunken grey window: dark bevel top and left, light bottom and right. The bevel is filled as
    // one-pixel rectangles, which land on whole device pixels at every scale (a scaled line is centred
    // on the pixel edge instead).
    p.fillRect(window, kWindow);
    p.fillRect(QRect(window.left(), window.top(), window.width(), 1), kBevelDark);
    p.fillRect(QRect(window.left(), window.top(), 1, window.height()), kBevelDark);
    p.fillRect(QRect(window.left() + 1, window.bottom(), window.width() - 1, 1), kBevelLight);
    p.fillRect(QRect(window.right(), window.top() + 1, 1, window.height() - 1), kBevelLight);

    // Clipped to the inside of the bevel, as the cell clips its own face.
    const QRect cell = cellRect(index);
    p.save();
    p.setClipRect(cell);
    drawEights(p, cell, deviceScale);
    p.restore();
}

} // namespace

QImage drawBuiltInPanel(qreal scale, qreal devicePixelRatio) {
    const qreal deviceScale = scale * devicePixelRatio;
    const QSize size(int(std::ceil(kPictureSize.width() * deviceScale - 1e-9)),
                     int(std::ceil(kPictureSize.height() * deviceScale - 1e-9)));
    QImage image(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter p(&image);
    p.scale(scale, scale);
    drawFrame(p, QSizeF(size) / deviceScale);
    drawCaption(p);
    for (int i = 1; i <= kCellCount; ++i)
        drawWindow(p, i, deviceScale);
    return image;
}

} // namespace panel
