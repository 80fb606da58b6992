// The board on a screen of device pixel ratio 2: its built-in picture is drawn for that ratio, so the
// board shows it at full sharpness rather than a 1x picture scaled up.
#include "board/Form1.h"
#include "board/paneldrawing.h"
#include "board/panelgeometry.h"

#include <QApplication>
#include <QTest>

class TestBoardHiDpi : public QObject {
    Q_OBJECT

  private slots:
    void pictureDrawnForTheScreen() {
        Form1 board;
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QCOMPARE(board.devicePixelRatioF(), 2.0);
        const QImage expected = panel::drawBuiltInPanel(1.0, 2.0);
        for (int mode = 0; mode < 3; ++mode) {
            QCOMPARE(board.imgRes(mode).devicePixelRatio(), 2.0);
            QCOMPARE(board.imgRes(mode).toImage(), expected);
        }
        QCOMPARE(board.picture().toImage(), expected);

        // What the board paints: the frame below the last row is the 2x drawing's, device pixel for
        // device pixel.
        const QImage shown = board.grab().toImage();
        QCOMPARE(shown.devicePixelRatio(), 2.0);
        const QRect below(200, 2 * 230, 2 * 300, 2 * 4);
        QCOMPARE(shown.copy(below).convertToFormat(QImage::Format_RGB32),
                 expected.copy(below).convertToFormat(QImage::Format_RGB32));
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestBoardHiDpi test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_boardhidpi.moc"
