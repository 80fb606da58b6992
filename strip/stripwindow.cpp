#include "strip/stripwindow.h"

#include "companion/colorref.h"
#include "companion/platform.h"
#include "strip/ChimeiCtl_B.h"

#include <QCloseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// A picture of the whole canvas is kept up to this size; a name long enough to pass it (hundreds of
// cells at a large scale) is drawn row by row at each paint instead.
constexpr qint64 kMaxPictureBytes = 48 * 1024 * 1024;

// Strip pixel edge `v` at device scale `d`. Every dot, band and edge goes through this one rounding,
// so neighbouring dots keep one pitch and at scale 1 every pixel lands where the strip has it.
int edge(double v, double d) {
    return int(std::lround(v * d));
}

// The device rectangle that covers the strip pixels of `r`.
QRect deviceRect(const QRect& r, double d) {
    const int left = edge(r.x(), d);
    const int top = edge(r.y(), d);
    return QRect(left, top, edge(r.x() + r.width(), d) - left, edge(r.y() + r.height(), d) - top);
}

// Draws canvas rows first..last (inclusive) with the canvas's top-left corner at device point `origin`:
// each run of equal pixels of a row as one rectangle, dots and ground alike.
void drawCanvasRows(QPainter& p, const QImage& canvas, QPoint origin, int first, int last, double d) {
    for (int y = first; y <= last; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        const int top = origin.y() + edge(y, d);
        const int height = origin.y() + edge(y + 1, d) - top;
        for (int x = 0; x < canvas.width();) {
            int end = x + 1;
            while (end < canvas.width() && row[end] == row[x])
                ++end;
            const int left = origin.x() + edge(x, d);
            p.fillRect(QRect(left, top, origin.x() + edge(end, d) - left, height), QColor(row[x]));
            x = end;
        }
    }
}

// The viewport's three-dimensional border, two strip pixels deep, drawn as bands at the scale: the outer
// line darker above and left, lighter below and right, the inner line likewise, as the strip's own
// sunken panel has it.
void drawSunkenBorder(QPainter& p, const QRect& v, const QPalette& pal, double d) {
    const int x = v.x(), y = v.y(), w = v.width(), h = v.height();
    if (w < 2 || h < 2) return;
    const auto band = [&](int bx, int by, int bw, int bh, const QColor& c) {
        if (bw > 0 && bh > 0) p.fillRect(deviceRect(QRect(bx, by, bw, bh), d), c);
    };
    const QColor outerLight = pal.light().color(), outerDark = pal.dark().color();
    const QColor innerDark = pal.shadow().color(), innerLight = pal.midlight().color();
    band(x, y, w - 1, 1, outerDark);
    band(x, y, 1, h - 1, outerDark);
    band(x, y + h - 1, w, 1, outerLight);
    band(x + w - 1, y, 1, h, outerLight);
    if (w <= 4 || h <= 4) return;
    band(x + 1, y + 1, w - 3, 1, innerDark);
    band(x + 1, y + 1, 1, h - 3, innerDark);
    band(x + 1, y + h - 2, w - 2, 1, innerLight);
    band(x + w - 2, y + 1, 1, h - 2, innerLight);
}

} // namespace

StripWindow::StripWindow(ChimeiCtl_B* strip, QWidget* parent) : QWidget(parent, Qt::Window), m_strip(strip) {
    setWindowTitle(QStringLiteral("停名表示器"));
    setAccessibleName(QStringLiteral("停名表示器"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Closing the strip window never ends the program, and the program's end does not wait for it.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (m_strip) {
        connect(m_strip, &ChimeiCtl_B::pictureChanged, this, &StripWindow::followPicture);
        connect(m_strip, &ChimeiCtl_B::canvasMoved, this, &StripWindow::followMove);
    }
    fitToStrip();
}

StripWindow::~StripWindow() {
    if (m_strip) m_strip->setShownElsewhere(false);
}

QSize StripWindow::sizeAt(QSize stripSize, double factor) {
    return QSize(edge(stripSize.width(), factor), edge(stripSize.height(), factor));
}

void StripWindow::setScale(double factor) {
    if (!(factor > 0)) factor = 1.0; // also NaN
    factor = std::clamp(factor, kMinScale, kMaxScale);
    if (factor == m_scale) return;
    m_scale = factor;
    m_pictureValid = false;
    fitToStrip();
    update();
}

void StripWindow::fitToStrip() {
    const QSize strip = m_strip ? m_strip->size() : QSize(ChimeiCtl_B::kWidth, ChimeiCtl_B::kHeight);
    setFixedSize(sizeAt(strip, m_scale));
}

double StripWindow::deviceScale() const {
    return m_scale * devicePixelRatioF();
}

int StripWindow::canvasTopAt(double d) const {
    // At scale 1 the strip's own whole pixel; larger, the fraction a scroll has reached shows as well.
    return m_scale == 1.0 && devicePixelRatioF() == 1.0 ? m_strip->canvasTop()
                                                        : int(std::lround(m_strip->exactCanvasTop() * d));
}

void StripWindow::followPicture() {
    m_pictureValid = false;
    if (isVisible()) update();
}

void StripWindow::followMove() {
    if (!isVisible() || !m_strip) return;
    if (canvasTopAt(deviceScale()) != m_paintedTop) update();
}

const QImage& StripWindow::canvasPicture(double d) {
    if (m_pictureValid && m_pictureScale == d) return m_canvasPicture;
    const QImage& canvas = m_strip->canvasImage();
    const QSize size(edge(canvas.width(), d), edge(canvas.height(), d));
    if (qint64(size.width()) * size.height() * 4 > kMaxPictureBytes) {
        m_canvasPicture = QImage();
    } else {
        m_canvasPicture = QImage(size, QImage::Format_RGB32);
        QPainter p(&m_canvasPicture);
        drawCanvasRows(p, canvas, QPoint(0, 0), 0, canvas.height() - 1, d);
    }
    m_pictureScale = d;
    m_pictureValid = true;
    return m_canvasPicture;
}

void StripWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    p.scale(1.0 / dpr, 1.0 / dpr); // below, everything is in device pixels
    const double d = deviceScale();
    const QRect whole(QPoint(0, 0), size() * dpr);
    // Where the viewport leaves the strip's area uncovered, the window's ground shows, as the board's
    // would around the strip.
    p.fillRect(whole, palette().window());
    if (!m_strip) return;

    // The window is a whole number of logical pixels; on a screen of fractional scale a device pixel may
    // be left over past the strip's last edge. What reaches that edge reaches the window's.
    const QSize stripSize = m_strip->size();
    const auto toDevice = [&](const QRect& r) {
        QRect out = deviceRect(r, d);
        if (r.x() + r.width() >= stripSize.width()) out.setRight(std::max(out.right(), whole.right()));
        if (r.y() + r.height() >= stripSize.height()) out.setBottom(std::max(out.bottom(), whole.bottom()));
        return out;
    };
    const QRect viewport = m_strip->viewportGeometry();
    const QRect client = m_strip->clientGeometry();
    p.fillRect(toDevice(viewport), platform::fromColorRef(m_strip->BackColor()));
    if (m_strip->Appearance() != 0) drawSunkenBorder(p, viewport, m_strip->viewportPalette(), d);

    const QRect clip = toDevice(client) & whole;
    p.setClipRect(clip);
    m_paintedTop = canvasTopAt(d);
    const QPoint origin(edge(client.x(), d), edge(client.y(), d) + m_paintedTop);
    const QImage& picture = canvasPicture(d);
    if (!picture.isNull()) {
        p.drawImage(origin, picture);
        return;
    }
    // Only the rows that reach the clipped area.
    const QImage& canvas = m_strip->canvasImage();
    const int first = std::max(0, int(std::floor((clip.top() - origin.y()) / d)) - 1);
    const int last = std::min(canvas.height() - 1, int(std::ceil((clip.bottom() + 1 - origin.y()) / d)) + 1);
    if (first <= last) drawCanvasRows(p, canvas, origin, first, last, d);
}

void StripWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_pictureValid = false;
    if (m_strip) m_strip->setShownElsewhere(true);
}

void StripWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_strip) m_strip->setShownElsewhere(false);
}

void StripWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit closedByUser();
}
