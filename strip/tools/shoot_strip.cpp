// Draws the picture of a long stop name for docs/: the whole canvas of the name as the strip draws it
// (the part that rises through the column), magnified so that every dot shows, and cut into pieces one
// column high that are set side by side from right to left, the way vertical text is read.
// Usage: shoot_strip DOCS_FOLDER
#include "strip/ChimeiCtl_B.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: shoot_strip DOCS_FOLDER\n");
        return 2;
    }
    constexpr int kZoom = 4;
    constexpr int kMargin = 8;
    ChimeiCtl_B strip;
    strip.SetChimei(QStringLiteral("運動公園前（北口ロータリー）→市民病院"));
    strip.stopScroll();
    const QImage& canvas = strip.canvasImage();
    const QRgb ground = canvas.pixel(0, 0);
    const int column = chimei::kColumnHeight;
    const int pieces = (canvas.height() + column - 1) / column;
    const int pieceWidth = canvas.width() * kZoom + kMargin;
    QImage picture(pieces * pieceWidth + kMargin, column * kZoom + 2 * kMargin, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x20, 0x20));
    for (int piece = 0; piece < pieces; ++piece) {
        const int left = kMargin + (pieces - 1 - piece) * pieceWidth;
        for (int y = 0; y < column; ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const int cy = piece * column + y;
                const QRgb c = cy < canvas.height() ? canvas.pixel(x, cy) : ground;
                // A dot is a square a little smaller than its pitch; the ground shows between dots.
                for (int dy = 0; dy < kZoom; ++dy)
                    for (int dx = 0; dx < kZoom; ++dx) {
                        const bool inDot = c != ground && dx < kZoom - 1 && dy < kZoom - 1;
                        picture.setPixel(left + x * kZoom + dx, kMargin + y * kZoom + dy, inDot ? c : ground);
                    }
            }
    }
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath("strip-long-name.png");
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
