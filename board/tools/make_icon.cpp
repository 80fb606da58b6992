// Draws the program's icon, a miniature of the fare board, and writes it as a scalable SVG and as PNGs:
//   make_icon OUTDIR NAME SIZE...
// writes OUTDIR/scalable/apps/NAME.svg and OUTDIR/SIZExSIZE/apps/NAME.png for every SIZE, the layout of
// an icon theme. The miniature is the left end of the board: the caption 整理券 / 運賃 and the first four
// columns of all five rows, each a ticket-number strip over a digit window with a lit fare. Every window
// is placed from the table the board places its cells and labels from, so the icon is the board itself.
// The picture is built once as a list of filled paths; the SVG writes those paths and each PNG paints
// them, so every size shows the same drawing.
#include "board/panelgeometry.h"
#include "companion/colorref.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>
#include <vector>

namespace {

constexpr int kColumnsShown = 4;

struct Shape {
    QPainterPath path;
    QColor fill;
    bool gradient = false; // the frame's light-to-dark fill, top to bottom
};

// The part of the board the icon shows, in board pixels: from the board's left edge to a panel margin
// right of the fourth column's digit window, the board's full height.
QRectF boardPart() {
    const int right = panel::digitWindowRect(kColumnsShown).right() + 1 + 11;
    return QRectF(0, 0, right, panel::kPictureSize.height());
}

QPainterPath rect(const QRectF& r) {
    QPainterPath p;
    p.addRect(r);
    return p;
}

// Text as outlines, so the SVG needs no font and looks the same everywhere.
QPainterPath text(const QString& s, int pixelSize, const QRectF& box) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    QPainterPath p;
    p.addText(0, 0, font, s);
    const QRectF ink = p.boundingRect();
    p.translate(box.center() - ink.center());
    return p;
}

// A seven-segment digit in the box of one digit of a fare cell, segments as plain bars.
QPainterPath segments(const QRectF& box, QChar c) {
    static const char* const lit[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                        "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
    const qreal l = box.left() + box.width() * 0.16, r = box.right() - box.width() * 0.1;
    const qreal top = box.top() + box.height() * 0.14, bottom = box.bottom() - box.height() * 0.14;
    const qreal mid = (top + bottom) / 2;
    const qreal t = (r - l) * 0.2, g = t * 0.15;
    QPainterPath p;
    for (const char* s = lit[c.digitValue()]; *s; ++s) {
        switch (*s) {
        case 'a':
            p.addRect(QRectF(QPointF(l + g, top), QPointF(r - g, top + t)));
            break;
        case 'b':
            p.addRect(QRectF(QPointF(r - t, top + g), QPointF(r, mid - g)));
            break;
        case 'c':
            p.addRect(QRectF(QPointF(r - t, mid + g), QPointF(r, bottom - g)));
            break;
        case 'd':
            p.addRect(QRectF(QPointF(l + g, bottom - t), QPointF(r - g, bottom)));
            break;
        case 'e':
            p.addRect(QRectF(QPointF(l, mid + g), QPointF(l + t, bottom - g)));
            break;
        case 'f':
            p.addRect(QRectF(QPointF(l, top + g), QPointF(l + t, mid - g)));
            break;
        case 'g':
            p.addRect(QRectF(QPointF(l + g, mid - t / 2), QPointF(r - g, mid + t / 2)));
            break;
        }
    }
    return p;
}

// The fare shown in a cell: falling from the first cell, as at a stop far along the route.
int fareOf(int row, int column) {
    return 340 - 10 * (row * kColumnsShown + column);
}

std::vector<Shape> drawing() {
    const QRectF part = boardPart();
    const QColor unlit = platform::fromColorRef(M_Degit::kDefaultBaseForeColor);
    const QColor lit = platform::fromColorRef(M_Degit::kDefaultDegitForeColor);
    const QColor window = platform::fromColorRef(M_Degit::kDefaultBackColor);
    std::vector<Shape> shapes;

    QPainterPath frame;
    frame.addRoundedRect(part, 14, 14);
    shapes.push_back({frame, QColor(0x70, 0x70, 0x70)});
    QPainterPath frameInside;
    frameInside.addRoundedRect(part.adjusted(1, 1, -1, -1), 13, 13);
    shapes.push_back({frameInside, QColor(0xe6, 0xe6, 0xe6), true});
    QPainterPath blackPanel;
    blackPanel.addRoundedRect(part.adjusted(5, 5, -5, -5), 10, 10);
    shapes.push_back({blackPanel, Qt::black});

    const QColor caption(0xf0, 0xf0, 0xf0);
    const qreal captionLeft = 7, captionWidth = 36;
    shapes.push_back({text(QStringLiteral("整理券"), 10,
                           QRectF(captionLeft, panel::labelStripRect(1).top(), captionWidth, 14)),
                      caption});
    const qreal middle = (panel::cellRect(13).top() + panel::cellRect(49).bottom()) / 2.0;
    shapes.push_back(
        {text(QStringLiteral("運"), 26, QRectF(captionLeft, middle - 40, captionWidth, 36)), caption});
    shapes.push_back(
        {text(QStringLiteral("賃"), 26, QRectF(captionLeft, middle + 4, captionWidth, 36)), caption});

    for (int row = 0; row < panel::kRows; ++row) {
        for (int column = 0; column < kColumnsShown; ++column) {
            const int index = row * panel::kColumns + column + 1;
            const QRect strip = panel::labelStripRect(index);
            const QRect digits = panel::digitWindowRect(index);
            const QRect cell = panel::cellRect(index);
            shapes.push_back({rect(strip), QColor(0x18, 0x18, 0x18)});
            shapes.push_back({text(QString::number(index), 9, QRectF(strip).adjusted(0, 0, 0, -2)), caption});
            shapes.push_back({rect(digits), window});
            // Four digit places: the unlit eights, then the fare right-aligned over them.
            const QString fare = QString::number(fareOf(row, column)).rightJustified(4, u' ');
            const qreal advance = cell.width() / 4.0;
            QPainterPath eights, fareDigits;
            for (int d = 0; d < 4; ++d) {
                const QRectF box(cell.left() + d * advance, cell.top(), advance, cell.height());
                eights.addPath(segments(box, u'8'));
                if (fare[d] != u' ') fareDigits.addPath(segments(box, fare[d]));
            }
            shapes.push_back({eights, unlit});
            shapes.push_back({fareDigits, lit});
        }
    }
    return shapes;
}

// Board pixels to a square icon of `side` units, the board part centred with a small margin.
QTransform toIcon(qreal side) {
    const QRectF part = boardPart();
    const qreal margin = side / 32;
    const qreal scale = (side - 2 * margin) / part.width();
    QTransform t;
    t.translate(margin, (side - part.height() * scale) / 2);
    t.scale(scale, scale);
    return t;
}

QLinearGradient frameGradient() {
    QLinearGradient g(0, 0, 0, boardPart().height());
    g.setColorAt(0, QColor(0xe6, 0xe6, 0xe6));
    g.setColorAt(1, QColor(0xb4, 0xb4, 0xb4));
    return g;
}

QImage png(const std::vector<Shape>& shapes, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setTransform(toIcon(side));
    p.setPen(Qt::NoPen);
    for (const Shape& s : shapes) {
        p.setBrush(s.gradient ? QBrush(frameGradient()) : QBrush(s.fill));
        p.drawPath(s.path);
    }
    return image;
}

QString number(qreal v) {
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString pathData(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::LineToElement:
            d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::CurveToElement:
            d += QStringLiteral("C%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::CurveToDataElement:
            d += QStringLiteral(" %1 %2").arg(number(e.x), number(e.y));
            break;
        }
    }
    return d;
}

QString svg(const std::vector<Shape>& shapes) {
    constexpr int kSide = 256;
    const QTransform t = toIcon(kSide);
    QString out;
    QTextStream s(&out);
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSide << "\" height=\"" << kSide
      << "\" viewBox=\"0 0 " << kSide << ' ' << kSide << "\">\n"
      << "<defs><linearGradient id=\"frame\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"0\" "
         "y2=\""
      << number(boardPart().height()) << "\"><stop offset=\"0\" stop-color=\"#e6e6e6\"/>"
      << "<stop offset=\"1\" stop-color=\"#b4b4b4\"/></linearGradient></defs>\n"
      << "<g transform=\"matrix(" << number(t.m11()) << ' ' << number(t.m12()) << ' ' << number(t.m21())
      << ' ' << number(t.m22()) << ' ' << number(t.dx()) << ' ' << number(t.dy()) << ")\">\n";
    for (const Shape& shape : shapes) {
        const QString fill = shape.gradient ? QStringLiteral("url(#frame)") : shape.fill.name();
        s << "<path fill=\"" << fill << "\" fill-rule=\"evenodd\" d=\"" << pathData(shape.path) << "\"/>\n";
    }
    s << "</g>\n</svg>\n";
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        err << "usage: make_icon OUTDIR NAME SIZE...\n";
        return 2;
    }
    const QString dir = args[0], name = args[1];
    const std::vector<Shape> shapes = drawing();
    const QString svgPath = QStringLiteral("%1/scalable/apps/%2.svg").arg(dir, name);
    if (!writeFile(svgPath, svg(shapes).toUtf8())) {
        err << "make_icon: cannot write " << svgPath << "\n";
        return 1;
    }
    for (const QString& size : args.mid(2)) {
        const int side = size.toInt();
        const QString path = QStringLiteral("%1/%2x%2/apps/%3.png").arg(dir).arg(side).arg(name);
        QDir().mkpath(QFileInfo(path).path());
        if (side <= 0 || !png(shapes, side).save(path, "PNG")) {
            err << "make_icon: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
