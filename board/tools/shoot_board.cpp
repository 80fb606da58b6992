// Renders the fare board offscreen for the documentation:
//   shoot_board OUTPUT_DIR
// writes board.png (after start-up: every cell shows its unlit pattern) and board-fares.png (a stop's
// fares shown in the cells, with ticket numbers in the labels).
#include "board/Form1.h"
#include "digit/M_Degit.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    if (!ok) err << "shoot_board: cannot write into " << out.path() << "\n";
    return ok ? 0 : 1;
}
