// Renders the fare board in its backlight modes for the documentation:
//   shoot_backlight OUTPUT_DIR
// writes backlight-off.png, backlight-on1.png and backlight-on2.png (the built-in panel with the labels
// in each mode's default colour) and backlight-user-large.png and backlight-user-small.png (user panels
// larger and smaller than the board, shown unscaled at the top-left).
#include "board/Backlight.h"
#include "board/Form1.h"
#include "board/SeirikenNumSet.h"
#include "digit/M_Degit.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The built-in panel recoloured, as a user might make a panel of their own, on a canvas of `size`.
QImage userPanel(const QPixmap& builtIn, QSize size, QColor tint) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(tint.darker(300));
    QPainter p(&image);
    // Stripes across the whole canvas: where the board cuts a larger panel off shows at its edges.
    p.setPen(QPen(tint, 6));
    for (int x = -size.height(); x < size.width(); x += 40)
        p.drawLine(x, size.height(), x + size.height(), 0);
    p.drawPixmap(0, 0, builtIn);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(QRect(QPoint(0, 0), builtIn.size()), tint);
    // A caption across the lower frame that runs past the board's right and bottom edges.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(24);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QPoint(600, 240), QStringLiteral("ユーザーパネル　ユーザーパネル"));
    return image;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: shoot_backlight OUTPUT_DIR\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir work;
    if (!work.isValid()) {
        err << "shoot_backlight: no temporary folder\n";
        return 1;
    }

    Form1 board;
    board.InitDegit();
    SeirikenDefaults().SetDefaultInfo(board);
    board.applyRegion();
    // A stop in the middle of a route: tickets 1-14 have boarded before it.
    for (int i = 1; i <= 14; ++i)
        board.Degit(i)->setValue(QVariant::fromValue<int16_t>(int16_t(500 - (i - 1) * 30)));

    bool ok = true;
    BacklightSettings settings;
    const char* const modeNames[] = {"off", "on1", "on2"};
    for (int16_t mode = 0; mode < kBacklightModeCount; ++mode) {
        Option4_Click(board, settings, mode);
        ok = board.grab().save(out.filePath(QStringLiteral("backlight-%1.png").arg(modeNames[mode]))) && ok;
    }

    // ON1 and ON2 with panels of the user's own: a JPEG larger than the board, a bitmap smaller.
    settings.individual = true;
    settings.userPanel = {false, true, true};
    settings.panelFile[1] = work.filePath(QStringLiteral("large.jpg"));
    settings.panelFile[2] = work.filePath(QStringLiteral("small.bmp"));
    ok = userPanel(board.imgRes(0), QSize(900, 300), QColor(120, 200, 255))
             .save(settings.panelFile[1], "JPEG", 92) &&
         ok;
    ok = userPanel(board.imgRes(0), QSize(900, 300), QColor(255, 170, 90))
             .copy(0, 0, 560, 180)
             .save(settings.panelFile[2], "BMP") &&
         ok;
    Option4_Click(board, settings, 1);
    ok = board.grab().save(out.filePath(QStringLiteral("backlight-user-large.png"))) && ok;
    Option4_Click(board, settings, 2);
    ok = board.grab().save(out.filePath(QStringLiteral("backlight-user-small.png"))) && ok;

    if (!ok) err << "shoot_backlight: cannot write into " << out.path() << "\n";
    return ok ? 0 : 1;
}
