// What the program's start-up is measured against: a Qt Widgets program that shows two windows of the
// board's and the control panel's sizes, the panel first, then the board at the top-left, as the program
// does. `startup_baseline bare` shows them empty; `startup_baseline text` puts one line of Japanese in
// each, in the face the program's windows use, so that it pays for the font database as the program does.
// Says "painted" when both windows are on screen, and runs until it is ended.
#include "app/paintreport.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

namespace {
void addLine(QWidget* window, const QString& text, int points) {
    auto* layout = new QVBoxLayout(window);
    auto* label = new QLabel(text, window);
    label->setFont(QFont(QStringLiteral("IPAPGothic"), points));
    layout->addWidget(label);
}
} // namespace

int main(int argc, char** argv) {
    const bool text = argc > 1 && std::strcmp(argv[1], "text") == 0;
    QApplication app(argc, argv);
    QWidget board;
    QWidget panel;
    board.setFixedSize(756, 234);
    panel.setFixedSize(353, 173);
    if (text) {
        addLine(&board, QStringLiteral("次は　宇都宮駅東口"), 12);
        addLine(&panel, QStringLiteral("運賃表示器　操作盤"), 9);
    }
    PaintReport painted({&board, &panel});
    panel.show();
    board.move(0, 0);
    board.show();
    return QApplication::exec();
}
