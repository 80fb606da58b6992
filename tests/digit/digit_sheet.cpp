// digit_sheet OUT.png [ratio]: one cell in each face style and size class, in the board's colours, for
// the documentation. Rendered offscreen at the given device pixel ratio (2 by default).
#include "digit/M_Degit.h"

#include <QApplication>
#include <QPainter>
#include <cstdio>

int main(int argc, char** argv) {
    // QApplication takes the options it knows out of argc and argv, so the argument count is
    // checked only after it is built.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: digit_sheet OUT.png [ratio]\n");
        return 2;
    }
    // Text that atof cannot read counts as 0 and so becomes 1, like any ratio below 1.
    const qreal ratio = argc > 2 ? std::max(1.0, atof(argv[2])) : 2.0;
    const QString values[4] = {QStringLiteral("1230"), QStringLiteral("-45"), QStringLiteral("8.5"),
                               QStringLiteral("7")};
    const int columnWidth = 120, rowHeight = 48, left = 64, top = 40;
    // The sheet is 544 x 184 logical pixels, so at ratio 2 the image holds 1088 x 368. With the
    // ratio set on the image before the painter opens, all coordinates below stay logical.
    QImage sheet(QSize(left + 4 * columnWidth, top + 3 * rowHeight) * ratio, QImage::Format_RGB32);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QColor(48, 48, 52));
    QPainter p(&sheet);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("IPAGothic"), 8));
    for (int style = 0; style < 3; ++style)
        p.drawText(8, top + style * rowHeight + 16, QStringLiteral("Style %1").arg(QChar(u'A' + style)));
    for (int size = 0; size < 4; ++size) {
        M_Degit d;
        d.setDegitSize(int16_t(size));
        p.drawText(left + size * columnWidth, 14, QStringLiteral("DegitSize %1").arg(size));
        p.drawText(left + size * columnWidth, 28,
                   QStringLiteral("%1 x %2 px").arg(d.width()).arg(d.height()));
    }
    for (int style = 0; style < 3; ++style)
        for (int size = 0; size < 4; ++size) {
            M_Degit d;
            d.setDegitSize(int16_t(size));
            d.setDegitStyle(int16_t(style));
            // Zero mode and fill go in before the value, because a cell applies them when its
            // value is set. The 7 then shows as 007.
            if (size == 3) {
                d.setZeroMode(1);
                d.setFillZero(3);
            }
            d.setValue(values[size]);
            QImage cell(d.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            cell.setDevicePixelRatio(ratio);
            d.render(&cell);
            p.drawImage(QPoint(left + size * columnWidth, top + style * rowHeight), cell);
        }
    // The painter must let go of the image before it is saved. A failed save gives exit code 1,
    // wrong usage 2.
    p.end();
    return sheet.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
