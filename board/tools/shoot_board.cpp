// Renders the fare board offscreen for the documentation:
//   shoot_board OUTPUT_DIR
// writes board.png (after start-up: every cell shows its unlit pattern), board-fares.png (a stop's
// fares shown in the cells, with ticket numbers in the labels), board-3x.png (the same at scale 3) and
// board-fullscreen-green.png (full screen on a 1920 x 1080 screen on the chroma-key green).
#include "board/Form1.h"
#include "digit/M_Degit.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv) {
    // One offscreen screen the size of a television, for the full-screen picture.
    QTemporaryDir config;
    QFile screens(config.filePath(QStringLiteral("screens.json")));
    if (screens.open(QIODevice::WriteOnly))
        screens.write(
            R"({"screens":[{"name":"tv","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"dpr":1}]})");
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: shoot_board OUTPUT_DIR\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    Form1 board;
    board.InitDegit();
    board.applyRegion();
    bool ok = board.grab().save(out.filePath(QStringLiteral("board.png")));

    // A stop in the middle of a route: tickets 1-14 have boarded before it, fares rising with distance.
    for (int i = 1; i <= Form1::kCellCount; ++i) {
        QString number = QString::number(i);
        for (QChar& c : number)
            c = QChar(c.unicode() - u'0' + 0xFF10); // full-width digits, as the labels show them
        board.lblSeiriNum(i)->setText(number);
        if (i <= 14) board.Degit(i)->setValue(QVariant::fromValue<int16_t>(int16_t(500 - (i - 1) * 30)));
    }
    ok = board.grab().save(out.filePath(QStringLiteral("board-fares.png"))) && ok;

    board.setBoardScale(3);
    ok = board.snapshot().save(out.filePath(QStringLiteral("board-3x.png"))) && ok;
    board.setBoardScale(1);
    board.setBackground(QColor(0, 255, 0), false);
    board.setFullScreenOn(QGuiApplication::primaryScreen());
    ok = board.grab().save(out.filePath(QStringLiteral("board-fullscreen-green.png"))) && ok;
    if (!ok) err << "shoot_board: cannot write into " << out.path() << "\n";
    return ok ? 0 : 1;
}
