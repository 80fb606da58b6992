// The strip window on a screen of device pixel ratio 2: at 1.5 x every strip pixel is a square of 3 x 3
// device pixels, drawn for the screen rather than a picture at the window's own size scaled up.
#include "strip/ChimeiCtl_B.h"
#include "strip/stripwindow.h"

#include <QApplication>
#include <QTest>

class TestStripWindowHiDpi : public QObject {
    Q_OBJECT

  private slots:
    void squaresOfDevicePixels() {
        ChimeiCtl_B strip;
        PropertyBag bag;
        bag.WriteProperty(QStringLiteral("Appearance"), 0); // the viewport covers the whole strip
        strip.ReadProperties(bag);
        strip.SetChimei(QStringLiteral("駅前"));
        StripWindow window(&strip);
        window.setScale(1.5);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.devicePixelRatioF(), 2.0);
        const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(106, 576)); // 53 logical pixels: one device column past the strip's 105

        const QImage& canvas = strip.canvasImage();
        int dots = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb want = canvas.pixel(std::min(x / 3, 34), y / 3);
                if (shown.pixel(x, y) != want)
                    QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2)").arg(x).arg(y)));
                dots += want != canvas.pixel(0, 0);
            }
        QVERIFY(dots > 9 * 50);
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestStripWindowHiDpi test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_stripwindowhidpi.moc"
