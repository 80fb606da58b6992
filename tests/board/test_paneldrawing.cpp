// The built-in panel picture drawn at run time: at scale 1 the picture in the tree, pixel for pixel; at
// larger scales and device pixel ratios drawn at size, with sharp edges, never a scaled-up raster.
#include "board/Form1.h"
#include "board/boardpresentation.h"
#include "board/paneldrawing.h"
#include "board/panelgeometry.h"
#include "companion/colorref.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"
#include "imagediff.h"

#include <QApplication>
#include <QTest>
#include <cmath>

namespace {

QImage reference() {
    return QImage(QStringLiteral(FB_SOURCE_DIR "/board/panel.png")).convertToFormat(QImage::Format_RGB32);
}

// Every device pixel of the logical `area` has the colour of its logical pixel in `ref`.
QString areaAtSize(const QImage& image, const QImage& ref, const QRect& area, qreal f) {
    for (int y = int(std::ceil(area.top() * f)); y < int(std::floor((area.bottom() + 1) * f)); ++y)
        for (int x = int(std::ceil(area.left() * f)); x < int(std::floor((area.right() + 1) * f)); ++x) {
            const QRgb want = ref.pixel(int(x / f), int(y / f));
            if (image.pixel(x, y) != want)
                return QStringLiteral("device pixel %1,%2 is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(image.pixel(x, y), 8, 16)
                    .arg(want, 8, 16);
        }
    return {};
}

int unlitSegmentPixels(const QImage& image, const QRect& deviceArea) {
    const QRgb unlit = platform::fromColorRef(M_Degit::kDefaultBaseForeColor).rgb();
    int n = 0;
    for (int y = deviceArea.top(); y <= deviceArea.bottom(); ++y)
        for (int x = deviceArea.left(); x <= deviceArea.right(); ++x)
            n += image.pixel(x, y) == unlit;
    return n;
}

QRect toDevice(const QRect& r, qreal f) {
    return QRect(QPoint(int(std::ceil(r.left() * f)), int(std::ceil(r.top() * f))),
                 QPoint(int(std::floor((r.right() + 1) * f)) - 1, int(std::floor((r.bottom() + 1) * f)) - 1));
}

} // namespace

class TestPanelDrawing : public QObject {
    Q_OBJECT

  private slots:
    // The drawing and the board's own picture are the picture in the tree, pixel for pixel.
    void scaleOneIsThePictureInTheTree() {
        const QImage ref = reference();
        QVERIFY(!ref.isNull());
        const QImage drawn = panel::drawBuiltInPanel();
        QCOMPARE(drawn.devicePixelRatio(), 1.0);
        QCOMPARE(firstDifference(drawn.convertToFormat(QImage::Format_RGB32), ref), QString());

        Form1 board;
        for (int mode = 0; mode < 3; ++mode)
            QCOMPARE(firstDifference(board.imgRes(mode).toImage().convertToFormat(QImage::Format_RGB32), ref),
                     QString());
    }

    void drawnAtSize_data() {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("scale 2") << 2.0 << 1.0;
        QTest::newRow("scale 3") << 3.0 << 1.0;
        QTest::newRow("scale 1 on a 2x screen") << 1.0 << 2.0;
        QTest::newRow("scale 1.5 on a 2x screen") << 1.5 << 2.0;
    }

    // The windows' strips and bevels and the panel's border are whole device pixels of the picture's
    // own colours: an edge scaled up from the small picture would show a ramp of mixed greys.
    void drawnAtSize() {
        QFETCH(qreal, scale);
        QFETCH(qreal, dpr);
        const qreal f = scale * dpr;
        const QImage ref = reference();
        const QImage image = panel::drawBuiltInPanel(scale, dpr).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), panel::kPictureSize * f);
        QCOMPARE(panel::drawBuiltInPanel(scale, dpr).devicePixelRatio(), dpr);

        for (int i = 1; i <= panel::kCellCount; ++i) {
            const QRect window = panel::digitWindowRect(i);
            const QRect cell = panel::cellRect(i);
            for (const QRect& area :
                 {panel::labelStripRect(i), QRect(window.left(), window.top(), window.width(), 1),
                  QRect(window.left(), window.top(), 1, window.height()),
                  QRect(window.left(), window.bottom(), window.width(), 1),
                  QRect(window.right(), window.top(), 1, window.height())})
                QVERIFY2(areaAtSize(image, ref, area, f).isEmpty(),
                         qPrintable(QStringLiteral("window %1: ").arg(i) + areaAtSize(image, ref, area, f)));

            // The eights are drawn at size: about as many unlit pixels as the small picture's, times f².
            const int small = unlitSegmentPixels(ref, cell);
            const int large = unlitSegmentPixels(image, toDevice(cell, f));
            QVERIFY2(std::abs(large - small * f * f) < 0.25 * small * f * f,
                     qPrintable(QStringLiteral("window %1: %2 against %3").arg(i).arg(large).arg(small)));
        }

        // Across the panel's straight border at the middle of each side: the frame, the border's grey
        // and the black panel, with no pixel between them of any other colour.
        const int midY = panel::kPictureSize.height() / 2, midX = panel::kPictureSize.width() / 2;
        QVERIFY(areaAtSize(image, ref, QRect(4, midY - 10, 2, 20), f).isEmpty());
        QVERIFY(areaAtSize(image, ref, QRect(749, midY - 10, 2, 20), f).isEmpty());
        QVERIFY(areaAtSize(image, ref, QRect(midX - 10, 4, 20, 2), f).isEmpty());
        QVERIFY(areaAtSize(image, ref, QRect(midX - 10, 228, 20, 2), f).isEmpty());
        const QRgb frame = image.pixel(0, int(midY * f));
        QCOMPARE(image.pixel(int(4 * f) - 1, int(midY * f)), frame);
    }

    void partPixelEdgesAreFrame_data() {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("fit on 1280 x 1024") << presentation::fitScale(QSize(1280, 1024)) << 1.0;
        QTest::newRow("fit on 1920 x 1080, 1.25x screen") << presentation::fitScale(QSize(1536, 864)) << 1.25;
    }

    // At a scale that makes the picture a fraction of a pixel wider than a whole number, the image is
    // rounded up: its last column, which the board shows, and its last row are the frame as well,
    // never pixels left undrawn.
    void partPixelEdgesAreFrame() {
        QFETCH(qreal, scale);
        QFETCH(qreal, dpr);
        const QImage image = panel::drawBuiltInPanel(scale, dpr).convertToFormat(QImage::Format_RGB32);
        const int w = image.width(), h = image.height();
        QVERIFY(w > panel::kPictureSize.width() * scale * dpr);
        const auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
                   std::abs(qBlue(a) - qBlue(b)) <= 2;
        };
        for (int y = 0; y < h; ++y)
            QVERIFY2(near(image.pixel(w - 1, y), image.pixel(w - 2, y)),
                     qPrintable(QStringLiteral("row %1: %2 beside %3")
                                    .arg(y)
                                    .arg(image.pixel(w - 1, y), 8, 16)
                                    .arg(image.pixel(w - 2, y), 8, 16)));
        for (int x = 0; x < w; x += 7)
            QVERIFY2(near(image.pixel(x, h - 1), image.pixel(x, h - 2)), qPrintable(QString::number(x)));
    }
};

QTEST_MAIN(TestPanelDrawing)
#include "test_paneldrawing.moc"
