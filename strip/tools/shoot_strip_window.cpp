// Takes the picture of the strip window for docs/: two strip windows at 3 x on a virtual screen with a
// window manager, frames and titles included, one with a long name half-way up the column and one with
// a two-cell name. Run on an X server (the target in strip/CMakeLists.txt starts a virtual one); the tool
// starts the window manager openbox there and ends it afterwards.
// Usage: shoot_strip_window DOCS_FOLDER
#include "strip/ChimeiCtl_B.h"
#include "strip/stripwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <memory>

namespace {

// A strip as the board keeps it: orange dots on grey, a flat viewport.
std::unique_ptr<ChimeiCtl_B> boardStrip() {
    auto strip = std::make_unique<ChimeiCtl_B>();
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("ForeColor"), 0x80C0FF);
    bag.WriteProperty(QStringLiteral("Appearance"), 0);
    strip->ReadProperties(bag);
    return strip;
}

void settle(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: shoot_strip_window DOCS_FOLDER\n");
        return 2;
    }
    QProcess windowManager;
    windowManager.start(QStringLiteral("openbox"), {});
    settle(1000);

    // The long name stands still half-way through its rise: its clock is held at that moment.
    qint64 now = 0;
    auto scrolling = boardStrip();
    scrolling->setScrollClock([&now] { return now; });
    scrolling->setScrollStartWait(0);
    scrolling->setSpeed(200);
    scrolling->SetChimei(QStringLiteral("県立総合運動公園北口前"));
    for (now = 16; now <= 300; now += 16)
        scrolling->advanceScroll();
    auto still = boardStrip();
    still->SetChimei(QStringLiteral("駅前"));

    StripWindow left(scrolling.get());
    StripWindow right(still.get());
    constexpr double kScale = 3;
    left.setScale(kScale);
    right.setScale(kScale);
    left.move(40, 40);
    right.move(40 + left.width() + 60, 40);
    left.show();
    right.show();
    settle(1500); // the window manager frames and places both

    const QRect frames = left.frameGeometry() | right.frameGeometry();
    const QRect area = frames.adjusted(-20, -20, 20, 20) & left.screen()->geometry();
    const QImage shot = left.screen()->grabWindow(0).toImage().copy(area);
    windowManager.terminate();
    windowManager.waitForFinished(3000);
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath("strip-window.png");
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
