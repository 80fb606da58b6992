/*
 * Works out the board's geometry at a given scale, plus a background colour and a file name, from
 * arguments and constants alone. designSize is the base that scaledSize multiplies and fitScale
 * divides by. The one rounding rule in scaled serves positions and sizes alike, so the window and
 * its children agree on where an edge falls.
 */
#include "board/boardpresentation.h"

#include "board/panelgeometry.h"

#include <algorithm>
#include <cmath>

namespace presentation {

QSize designSize() {
    return {platform::twipsToPixels(panel::kBoardSizeTwips.width()),
            platform::twipsToPixels(panel::kBoardSizeTwips.height())};
}

int scaled(int pixels, qreal scale) {
    return int(std::floor(pixels * scale + 0.5));
}

// At scale 1.5 a rectangle at left 5, width 3 runs from 8 to 12, and its neighbour at 8 starts at
// 12. Rounding the width by itself would give 5 and overlap it.
QRect scaledRect(const QRect& design, qreal scale) {
    const int left = scaled(design.left(), scale);
    const int top = scaled(design.top(), scale);
    const int right = scaled(design.left() + design.width(), scale);
    const int bottom = scaled(design.top() + design.height(), scale);
    return {left, top, right - left, bottom - top};
}

QSize scaledSize(qreal scale) {
    const QSize d = designSize();
    return {scaled(d.width(), scale), scaled(d.height(), scale)};
}

qreal fitScale(const QSize& available) {
    const QSize d = designSize();
    if (available.isEmpty()) return 1.0;
    return std::min(qreal(available.width()) / d.width(), qreal(available.height()) / d.height());
}

QRegion boardRegion(const QSize& size, qreal scale) {
    const int w = size.width(), h = size.height();
    const qreal r = std::max<qreal>(scale, 0.0);
    const int rows = std::min<int>(int(std::ceil(r)), h / 2);
    if (w < 3 || h < 3 || rows <= 0) return QRegion(0, 0, w, h);
    QRegion region(0, rows, w, h - 2 * rows);
    for (int y = 0; y < rows; ++y) {
        // How far the corner ellipse keeps this row in from each side, measured at the row's middle.
        const qreal dy = r - (y + 0.5);
        // At scale 1 the only row has dy 0.5, so the inset is 1 - sqrt(0.75), about 0.134, and
        // rounds up to one pixel.
        const qreal inset = r - std::sqrt(std::max<qreal>(0.0, r * r - dy * dy));
        const int in = std::min(int(std::ceil(inset - 1e-9)), w / 2);
        region += QRegion(in, y, w - 2 * in, 1);
        region += QRegion(in, h - 1 - y, w - 2 * in, 1);
    }
    return region;
}

QColor backgroundColor(ProgramSettings::Background background) {
    if (background == ProgramSettings::Background::Transparent) return QColor(Qt::transparent);
    return QColor::fromRgb(QRgb(ProgramSettings::backgroundRgb(background)));
}

QString snapshotFileName(const QString& route, const QString& stop) {
    QString name = QStringLiteral("運賃表示器");
    if (!route.trimmed().isEmpty()) name += QStringLiteral("_系統") + route.trimmed();
    if (!stop.trimmed().isEmpty()) name += u'_' + stop.trimmed();
    // Runs over the finished name, so route "1/2" becomes 運賃表示器_系統1_2.png.
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c)) c = u'_';
    return name + QStringLiteral(".png");
}

} // namespace presentation
