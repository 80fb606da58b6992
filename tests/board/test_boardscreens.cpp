// The board on a desktop of two screens of different sizes: a board that fits its screen fits the one it
// is on, when it is first shown there and when it is moved from one to the other; a fixed scale stays.
#include "board/Form1.h"
#include "board/boardpresentation.h"
#include "board/boardpresenter.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Scale = ProgramSettings::Scale;

QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

QSize fitted(QScreen* screen) {
    return presentation::scaledSize(presentation::fitScale(screen->availableGeometry().size()));
}

} // namespace

class TestBoardScreens : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY(screenNamed("small"));
        QVERIFY(screenNamed("large"));
        QVERIFY(fitted(screenNamed("small")) != fitted(screenNamed("large")));
    }

    void fitFollowsTheScreen() {
        QScreen* small = screenNamed("small");
        QScreen* large = screenNamed("large");
        Form1 board;
        board.applyRegion();
        BoardPresenter presenter(board, QString(), false);
        ProgramSettings::Board fit = presenter.current();
        fit.scale = Scale::Fit;
        presenter.setForThisRun(fit);
        QCOMPARE(board.size(), fitted(small));

        // Its place restored on the other screen before it is first shown, as start-up does it.
        board.move(large->geometry().topLeft() + QPoint(10, 10));
        presenter.applyFullScreen();
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QTRY_COMPARE(board.size(), fitted(large));

        board.move(small->geometry().topLeft() + QPoint(10, 10));
        QTRY_COMPARE(board.size(), fitted(small));
        board.move(large->geometry().topLeft() + QPoint(20, 20));
        QTRY_COMPARE(board.size(), fitted(large));

        presenter.setScale(Scale::x2);
        QCOMPARE(board.size(), presentation::scaledSize(2.0));
        board.move(small->geometry().topLeft() + QPoint(10, 10));
        QTRY_COMPARE(board.screen(), small);
        QCOMPARE(board.size(), presentation::scaledSize(2.0));
    }
};

int main(int argc, char** argv) {
    // Two screens side by side, the second larger, on the offscreen platform.
    QTemporaryDir dir;
    const QString config = dir.filePath("screens.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(R"({"screens": [
        {"name": "small", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "dpr": 1},
        {"name": "large", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    QApplication app(argc, argv);
    TestBoardScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_boardscreens.moc"
