// Draws the board's built-in panel picture and writes it as a PNG:
//   make_panel board/panel.png
// A light grey frame round a black panel with rounded corners; at the left the caption 整理券 with 運賃
// written vertically below it; to the right one window per fare cell, a black strip for the ticket
// number above a grey digit window that shows faint eights. Every window is placed from the same tables
// the board places its cells and labels from.
#include "board/panelgeometry.h"
#include "companion/colorref.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"
#include "digit/segmentglyphs.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>

namespace {

const QColor kFrameLight(0xe6, 0xe6, 0xe6);
const QColor kFrameDark(0xb4, 0xb4, 0xb4);
const QColor kPanel(0x00, 0x00, 0x00);
const QColor kStrip(0x18, 0x18, 0x18);
const QColor kWindow(0x80, 0x80, 0x80); // the cells' own background
const QColor kBevelDark(0x5a, 0x5a, 0x5a);
const QColor kBevelLight(0xa8, 0xa8, 0xa8);
const QColor kCaption(0xf0, 0xf0, 0xf0);

constexpr QRect kPanelRect(5, 5, 745, 224);
constexpr int kPanelRadius = 10;
constexpr int kDigitsPerWindow = 4;

void drawFrame(QPainter& p) {
    QLinearGradient g(0, 0, 0, panel::kPictureSize.height());
    g.setColorAt(0, kFrameLight);
    g.setColorAt(1, kFrameDark);
    p.fillRect(QRect(QPoint(0, 0), panel::kPictureSize), g);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(kPanelRect).adjusted(-0.5, -0.5, 0.5, 0.5), kPanelRadius, kPanelRadius);
    p.setRenderHint(QPainter::Antialiasing, false);
}

void drawCaption(QPainter& p) {
    QFont small(QStringLiteral("IPAGothic"));
    small.setPixelSize(10);
    small.setBold(true);
    p.setFont(small);
    p.setPen(kCaption);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect top(kPanelRect.left() + 2, panel::labelStripRect(1).top(), 36, 14);
    p.drawText(top, Qt::AlignCenter, QStringLiteral("整理券"));

    // 運賃 stands vertically beside the fare rows, one character above the other.
    QFont large(QStringLiteral("IPAGothic"));
    large.setPixelSize(26);
    large.setBold(true);
    p.setFont(large);
    const int left = kPanelRect.left() + 2;
    const int rowsTop = panel::cellRect(13).top();
    const int rowsBottom = panel::cellRect(49).bottom();
    const int middle = (rowsTop + rowsBottom) / 2;
    p.drawText(QRect(left, middle - 40, 36, 36), Qt::AlignCenter, QStringLiteral("運"));
    p.drawText(QRect(left, middle + 4, 36, 36), Qt::AlignCenter, QStringLiteral("賃"));
}

// The eights are the cells' own unlit pattern (face B, size class 0, in the unlit colour), so a window
// looks the same with or without its cell in front of it.
void drawEights(QPainter& p, const QRect& cell) {
    const QRgb unlit = platform::fromColorRef(M_Degit::kDefaultBaseForeColor).rgb();
    const QImage eight =
        segment::glyphImage(segment::Style::B, 0, true, 1.0, segment::segmentsOf(u'8'), unlit);
    const int advance = segment::sizeClass(0).advance();
    for (int d = 0; d < kDigitsPerWindow; ++d)
        p.drawImage(cell.left() + d * advance, cell.top() - 1, eight);
}

void drawWindow(QPainter& p, int index) {
    const QRect strip = panel::labelStripRect(index);
    const QRect window = panel::digitWindowRect(index);
    p.fillRect(strip, kStrip);

    // A sunken grey window: dark bevel top and left, light bottom and right.
    p.fillRect(window, kWindow);
    p.setPen(kBevelDark);
    p.drawLine(window.topLeft(), window.topRight());
    p.drawLine(window.topLeft(), window.bottomLeft());
    p.setPen(kBevelLight);
    p.drawLine(window.bottomLeft() + QPoint(1, 0), window.bottomRight());
    p.drawLine(window.topRight() + QPoint(0, 1), window.bottomRight());

    // Clipped to the inside of the bevel, as the cell clips its own face.
    const QRect cell = panel::cellRect(index);
    p.save();
    p.setClipRect(cell);
    drawEights(p, cell);
    p.restore();
}

QImage drawPanel() {
    QImage image(panel::kPictureSize, QImage::Format_RGB32);
    QPainter p(&image);
    drawFrame(p);
    drawCaption(p);
    for (int i = 1; i <= panel::kCellCount; ++i)
        drawWindow(p, i);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: make_panel OUTPUT.png\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!drawPanel().save(out, "PNG")) {
        err << "make_panel: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
