#include "board/Form1.h"

#include "board/boardpresentation.h"
#include "board/paneldrawing.h"
#include "board/panelgeometry.h"
#include "companion/fontload.h"
#include "companion/paintbyrects.h"
#include "companion/platform.h"
#include "companion/propertybag.h"
#include "digit/M_Degit.h"
#include "strip/ChimeiCtl_B.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace {

using platform::twipsToPixels;

constexpr int kClockInterval = 1000; // ms

// Children outside the visible grid, in twips.
constexpr QRect kHiddenCellTwips(2100, 30, 780, 300);
constexpr QRect kHiddenLabelTwips(1185, 45, 780, 240);
constexpr std::array<QPoint, 2> kClockTopLeftTwips{QPoint(5445, 30), QPoint(5850, 30)};
constexpr QSize kClockSizeTwips(390, 300);
// The stop-name strip, left of the panel's caption column (its left edge lies off the window).
constexpr QRect kStripTwips(-210, 360, 525, 2880);

QRect pixels(const QRect& twips) {
    return panel::twipsRect(twips.left(), twips.top(), twips.size());
}

// The stored design of a fare cell and of a clock cell, as the board's layout keeps them.
PropertyBag fareCellDesign() {
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("keta"), QVariant::fromValue<int16_t>(4));
    bag.WriteProperty(QStringLiteral("degitsize"), QVariant::fromValue<int16_t>(0));
    return bag;
}

PropertyBag clockCellDesign() {
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("keta"), QVariant::fromValue<int16_t>(2));
    return bag;
}

// The strip as the board's layout keeps it: orange dots on the grey ground, a flat viewport.
PropertyBag stripDesign() {
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("ForeColor"), 0x80C0FF, int(ChimeiCtl_B::kDefaultForeColor));
    bag.WriteProperty(QStringLiteral("Appearance"), 0, int(ChimeiCtl_B::kDefaultAppearance));
    return bag;
}

// A ticket-number label. It holds the text, font, colours and place, and its changes repaint what lies
// under it; the board draws its text in the board's own paint, one painter for all sixty labels instead
// of a paint of its own for each (the labels have no background, so the board paints under them anyway).
class BoardLabel : public QLabel {
  public:
    using QLabel::QLabel;
    void setDrawScale(qreal scale) {
        if (scale == m_scale) return;
        m_scale = scale;
        update();
    }

    // The text as the label itself would draw it, with `p` at the label's top-left corner. At another
    // scale the font stays the design font that the label styles set, and the text is laid out anew in
    // that font scaled, never a small text stretched.
    void drawText(QPainter& p) const {
        if (m_scale == 1.0) {
            // What QLabel draws for plain text: no frame, no margin, no indent.
            p.setFont(font());
            const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
            const int flags =
                QStyle::visualAlignment(direction, alignment()) |
                (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
            style()->drawItemText(&p, contentsRect(), flags, palette(), isEnabled(), text(),
                                  foregroundRole());
            return;
        }
        QFont scaledFont = font();
        if (scaledFont.pointSizeF() > 0)
            scaledFont.setPointSizeF(scaledFont.pointSizeF() * m_scale);
        else
            scaledFont.setPixelSize(std::max(1, int(std::lround(scaledFont.pixelSize() * m_scale))));
        p.setFont(scaledFont);
        style()->drawItemText(&p, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                              palette(), isEnabled(), text(), foregroundRole());
    }

  protected:
    void paintEvent(QPaintEvent*) override {}

  private:
    qreal m_scale = 1.0;
};

} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setFixedSize(twipsToPixels(panel::kBoardSizeTwips.width()),
                 twipsToPixels(panel::kBoardSizeTwips.height()));
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Labels first: the cells lie over the labels' lowest pixels, as they did on the original board.
    createLabels();
    createCells();
    createClock();
    createStrip();
    // The picture's captions need the font database, which start-up loads meanwhile, and fonts of
    // their own: drawn on a worker thread, the picture is ready before the board first paints, and the
    // board is built without waiting for the fonts.
    startBuiltInPictures();

    m_timer = new QTimer(this);
    m_timer->setInterval(kClockInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { clockTick(QTime::currentTime()); });
}

Form1::~Form1() {
    if (m_labelsDrawing.valid()) m_labelsDrawing.wait();
    if (m_drawing.valid()) m_drawing.wait();
}

void Form1::createLabels() {
    QFont font(kLabelFontFamily);
    font.setPointSizeF(kLabelFontPointSize);
    font.setBold(true);
    QPalette pal;
    pal.setColor(QPalette::WindowText, Qt::white);
    for (int i = 0; i <= kCellCount; ++i) {
        auto* label = new BoardLabel(this);
        label->setObjectName(QStringLiteral("lblSeiriNum(%1)").arg(i));
        label->setGeometry(i == 0 ? pixels(kHiddenLabelTwips) : panel::labelRect(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(font);
        label->setPalette(pal);
        label->setAutoFillBackground(false);
        label->setVisible(i != 0);
        m_labels[i] = label;
    }
}

void Form1::createCells() {
    const PropertyBag design = fareCellDesign();
    for (int i = 0; i <= kCellCount; ++i) {
        auto* cell = new M_Degit(this);
        cell->setObjectName(QStringLiteral("Degit(%1)").arg(i));
        cell->setAccessibleName(QStringLiteral("運賃 %1").arg(i));
        cell->ReadProperties(design);
        cell->setGeometry(i == 0 ? pixels(kHiddenCellTwips) : panel::cellRect(i));
        cell->setVisible(i != 0);
        if (i != 0) connect(cell, &M_Degit::DblClick, this, [this, i] { spreadDegitSettings(i); });
        m_cells[i] = cell;
    }
}

void Form1::createClock() {
    const PropertyBag design = clockCellDesign();
    for (int i = 0; i < 2; ++i) {
        auto* cell = new M_Degit(this);
        cell->setObjectName(QStringLiteral("TimeDegit(%1)").arg(i));
        cell->setAccessibleName(i == 0 ? QStringLiteral("時") : QStringLiteral("分"));
        cell->ReadProperties(design);
        cell->setGeometry(pixels(QRect(kClockTopLeftTwips[i], kClockSizeTwips)));
        cell->hide();
        m_clock[i] = cell;
    }
}

void Form1::createStrip() {
    m_chimei = new ChimeiCtl_B(this);
    m_chimei->setObjectName(QStringLiteral("ChimeiCtl"));
    m_chimei->ReadProperties(stripDesign());
    m_chimei->setGeometry(pixels(kStripTwips));
    m_chimei->hide();
}

M_Degit* Form1::Degit(int index) const {
    return index >= 0 && index <= kCellCount ? m_cells[index] : nullptr;
}

QLabel* Form1::lblSeiriNum(int index) const {
    return index >= 0 && index <= kCellCount ? m_labels[index] : nullptr;
}

M_Degit* Form1::TimeDegit(int index) const {
    return index >= 0 && index < int(m_clock.size()) ? m_clock[index] : nullptr;
}

void Form1::drawBuiltInPictures() {
    takeBuiltInPictures();
    m_builtIn.fill(QPixmap::fromImage(panel::drawBuiltInPanel(m_contentScale, devicePixelRatioF())));
}

void Form1::startBuiltInPictures() {
    // Painting on a QImage and the font database may be used from any thread; the pixmap, which may
    // live on the window system, is made from the image on this one.
    m_drawing = std::async(std::launch::async, [scale = m_contentScale, dpr = devicePixelRatioF()] {
        // Drawn once start-up's fonts are loaded, rather than filling the font database here meanwhile.
        FontLoad::waitUntilLoaded();
        return panel::drawBuiltInPanel(scale, dpr);
    });
    m_showsPendingBuiltIn = true;
}

void Form1::takeBuiltInPictures() const {
    if (!m_drawing.valid()) return;
    m_builtIn.fill(QPixmap::fromImage(m_drawing.get()));
    m_drawing = {};
    if (m_showsPendingBuiltIn) m_picture = m_builtIn[0];
    m_showsPendingBuiltIn = false;
}

bool Form1::isBuiltIn(const QPixmap& picture) const {
    takeBuiltInPictures();
    return picture.cacheKey() == m_builtIn[0].cacheKey();
}

const QPixmap& Form1::imgRes(int index) const {
    static const QPixmap none;
    takeBuiltInPictures();
    return index >= 0 && index < int(m_builtIn.size()) ? m_builtIn[index] : none;
}

void Form1::showBuiltInPicture(int mode) {
    if (m_drawing.valid() && m_showsPendingBuiltIn && mode >= 0 && mode < int(m_builtIn.size()))
        return; // every mode's built-in picture is the one still being drawn, which shows already
    setPicture(imgRes(mode));
}

const QPixmap& Form1::picture() const {
    takeBuiltInPictures();
    return m_picture;
}

void Form1::setPicture(const QPixmap& picture) {
    takeBuiltInPictures();
    if (picture.cacheKey() == m_picture.cacheKey()) return;
    m_picture = picture;
    update();
}

void Form1::InitDegit() {
    for (int i = 1; i <= kCellCount; ++i) {
        m_cells[i]->setDegitStyle(1);
        m_cells[i]->ResetDegit(0);
    }
}

void Form1::GetFormInfo(FormInfo& info) const {
    // Full screen is a way of showing the board, not a place: the window's own place is kept.
    m_place.fromPixels(m_fullScreen ? m_windowedPos : pos(), info.Left, info.Top);
}

void Form1::SetFormInfo(const FormInfo& info) {
    const QPoint place = m_place.toPixels(info.Left, info.Top);
    if (m_fullScreen)
        m_windowedPos = place;
    else
        move(place);
}

void Form1::applyRegion() {
    m_regionApplied = true;
    updateShape();
}

bool Form1::showsBackground() const {
    return m_fullScreen || m_translucent || m_background != QColor(Qt::black);
}

void Form1::updateShape() {
    if (!m_regionApplied) return;
    // Cut to its shape the window shows the desktop in its corners; a window that shows the capture
    // background paints the corners itself.
    if (showsBackground())
        clearMask();
    else
        setMask(presentation::boardRegion(size(), m_contentScale));
}

QRect Form1::contentRect() const {
    return QRect(m_contentOrigin, presentation::scaledSize(m_contentScale));
}

void Form1::layoutContent(qreal scale, const QPoint& origin) {
    const bool rescaled = scale != m_contentScale;
    m_contentScale = scale;
    m_contentOrigin = origin;
    const auto place = [&](QWidget* w, const QRect& design) {
        w->setGeometry(presentation::scaledRect(design, scale).translated(origin));
    };
    for (int i = 0; i <= kCellCount; ++i) {
        static_cast<BoardLabel*>(m_labels[i])->setDrawScale(scale);
        place(m_labels[i], i == 0 ? pixels(kHiddenLabelTwips) : panel::labelRect(i));
        m_cells[i]->setDrawScale(scale);
        place(m_cells[i], i == 0 ? pixels(kHiddenCellTwips) : panel::cellRect(i));
    }
    for (int i = 0; i < 2; ++i) {
        m_clock[i]->setDrawScale(scale);
        place(m_clock[i], pixels(QRect(kClockTopLeftTwips[i], kClockSizeTwips)));
    }
    // The strip stays hidden on this board: it keeps its design size, so what it draws is the same at
    // every scale of the board.
    if (rescaled) {
        const bool showingBuiltIn = isBuiltIn(m_picture);
        drawBuiltInPictures();
        if (showingBuiltIn) m_picture = m_builtIn[0];
    }
    update();
}

void Form1::setBoardScale(qreal scale) {
    if (!(scale > 0)) return;
    m_windowScale = scale;
    if (m_fullScreen) return; // taken up again when full screen ends
    // Everything is placed before the window takes its new size, so it is painted once, complete.
    layoutContent(scale, QPoint());
    setFixedSize(presentation::scaledSize(scale));
    updateShape();
    emit presentationChanged();
}

void Form1::setFullScreenOn(QScreen* screen) {
    if (screen) {
        if (!m_fullScreen) m_windowedPos = pos();
        m_fullScreen = true;
        const QRect area = screen->geometry();
        const qreal scale = presentation::fitScale(area.size());
        const QSize board = presentation::scaledSize(scale);
        layoutContent(scale,
                      QPoint((area.width() - board.width()) / 2, (area.height() - board.height()) / 2));
        setFixedSize(area.size());
        updateShape();
        if (QWindow* window = windowHandle()) window->setScreen(screen);
        move(area.topLeft());
        setWindowState(windowState() | Qt::WindowFullScreen);
    } else {
        if (!m_fullScreen) return;
        m_fullScreen = false;
        layoutContent(m_windowScale, QPoint());
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        setFixedSize(presentation::scaledSize(m_windowScale));
        updateShape();
        move(m_windowedPos);
    }
    emit presentationChanged();
}

void Form1::setBackground(const QColor& color, bool translucent) {
    if (color == m_background && translucent == m_translucent) return;
    if (translucent != m_translucent) {
        // A window takes its alpha channel when it is created: it is made again with or without one.
        const bool shown = isVisible();
        if (shown) hide();
        if (windowHandle()) destroy();
        setAttribute(Qt::WA_TranslucentBackground, translucent);
        setAttribute(Qt::WA_OpaquePaintEvent, !translucent);
        m_translucent = translucent;
        if (shown) show();
    }
    m_background = color;
    updateShape();
    update();
}

QImage Form1::snapshot() {
    const QRect board = contentRect();
    const qreal dpr = devicePixelRatioF();
    QImage image(board.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(m_background);
    {
        // The board as the window shows it, then the corners outside its shape in the background.
        QImage content(image.size(), QImage::Format_ARGB32_Premultiplied);
        content.setDevicePixelRatio(dpr);
        content.fill(Qt::transparent);
        render(&content, QPoint(), QRegion(board), RenderFlags(DrawWindowBackground | DrawChildren));
        QPainter p(&image);
        p.setClipRegion(presentation::boardRegion(board.size(), m_contentScale));
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, content);
    }
    return image;
}

void Form1::DeleteRgn() {
    // The mask is owned by the widget and released with it; nothing to do at shut-down.
}

void Form1::clockTick(const QTime& now) {
    // Hours and minutes are read back from the hh:mm:ss text, as numbers.
    const QString text = now.toString(QStringLiteral("hh:mm:ss"));
    m_clock[0]->setValue(text.mid(0, 2).toDouble());
    m_clock[1]->setValue(text.mid(3, 2).toDouble());
}

void Form1::spreadDegitSettings(int index) {
    M_Degit* source = m_cells[index];
    if (!source->UserSet()) return;

    if (m_controlPanel) m_controlPanel->setEnabled(false);
    if (source->ShowSetDlg() == 1) {
        const int16_t zeroMode = source->ZeroMode();
        const int16_t shift = source->Shift();
        const int16_t fillZero = source->FillZero();
        for (int i = 1; i <= kCellCount; ++i) {
            M_Degit* cell = m_cells[i];
            const QVariant value = cell->Value();
            // Each cell limits the settings by its own Keta; setting the value again redraws it.
            cell->setShift(shift);
            cell->setFillZero(fillZero);
            cell->setZeroMode(zeroMode);
            cell->setValue(value);
        }
    }
    if (m_controlPanel) m_controlPanel->setEnabled(true);
}

void Form1::closeEvent(QCloseEvent* event) {
    // The board has no way out of its own: closing it closes the console, question and all. Only a
    // console that has already ended lets the board go.
    event->setAccepted(m_controlPanel && m_controlPanel->close());
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first time only: the labels the settings gave are drawn while the console paints.
    if (!m_labelsAheadTried) startLabelsAhead();
}

bool Form1::picturesWithLabelsAhead() const {
    // The board as designed, drawn one device pixel for one on its own picture, in a style that draws
    // a label's text with the label's pen and nothing else.
    if (m_contentScale != 1.0 || m_contentOrigin != QPoint() || showsBackground() ||
        devicePixelRatioF() != 1.0)
        return false;
    const QByteArray styleName = style()->metaObject()->className();
    return styleName == "QFusionStyle" || styleName == "QWindowsStyle";
}

std::vector<Form1::LabelText> Form1::labelTextsAhead() const {
    std::vector<LabelText> texts;
    if (!picturesWithLabelsAhead()) return texts;
    for (const QLabel* label : m_labels) {
        if (!label->isVisibleTo(this) || label->text().isEmpty()) continue;
        // Disabled, the plain style etches its text.
        if (!label->isEnabled() || label->textFormat() == Qt::RichText) return {};
        const Qt::LayoutDirection direction =
            label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags =
            QStyle::visualAlignment(direction, label->alignment()) |
            (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        texts.push_back({label->geometry(), label->contentsRect(), flags, label->text(), label->font(),
                         label->palette().brush(label->foregroundRole())});
    }
    return texts;
}

void Form1::startLabelsAhead() {
    m_labelsAheadTried = true;
    std::vector<LabelText> texts = labelTextsAhead();
    if (texts.empty()) return;
    // The picture the board will show: the built-in one still being drawn, or one already at hand.
    std::shared_future<QImage> pending;
    QImage picture;
    if (m_showsPendingBuiltIn && m_drawing.valid()) {
        pending = m_drawing;
    } else {
        if (m_picture.isNull() || m_picture.hasAlphaChannel()) return;
        picture = m_picture.toImage();
        m_labelsPictureKey = m_picture.cacheKey();
    }
    for (LabelText& t : texts) {
        // A font of the worker's own: a font caches its engine for the thread that used it last.
        const bool kerning = t.font.kerning();
        t.font.setKerning(!kerning);
        t.font.setKerning(kerning);
    }
    m_labelsDrawn = texts;
    m_labelsDrawing = std::async(std::launch::async, [pending, picture, texts = std::move(texts)]() mutable {
        QImage image = pending.valid() ? pending.get() : picture;
        // The raster the board's own paint would draw the labels on.
        if (image.format() != QImage::Format_RGB32 || image.devicePixelRatio() != 1.0) return QImage();
        const QRect inside = image.rect();
        for (const LabelText& t : texts)
            if (!inside.contains(t.place)) return QImage();
        image.detach();
        QPainter p(&image);
        // What drawLabels does for each label, as the style's drawItemText does it.
        for (const LabelText& t : texts) {
            p.save();
            p.translate(t.place.topLeft());
            p.setClipRect(QRect(QPoint(), t.place.size()));
            p.setPen(QPen(t.brush, 1));
            p.setFont(t.font);
            p.drawText(t.textRect, t.flags, t.text);
            p.restore();
        }
        return image;
    });
}

const QImage* Form1::labelsAhead() {
    if (m_labelsDrawing.valid()) m_withLabels = m_labelsDrawing.get();
    if (m_withLabels.isNull()) return nullptr;
    const qint64 pictureKey = m_labelsPictureKey != 0 ? m_labelsPictureKey : m_builtIn[0].cacheKey();
    if (m_picture.cacheKey() != pictureKey || labelTextsAhead() != m_labelsDrawn) {
        // Changed since: drawn in place from now on.
        m_withLabels = QImage();
        m_labelsDrawn.clear();
        return nullptr;
    }
    return &m_withLabels;
}

void Form1::paintEvent(QPaintEvent* event) {
    takeBuiltInPictures();
    // Moved to a screen of another pixel ratio: the built-in picture is drawn again for it.
    if (m_builtIn[0].devicePixelRatio() != devicePixelRatioF()) {
        const bool showingBuiltIn = isBuiltIn(m_picture);
        drawBuiltInPictures();
        if (showingBuiltIn) m_picture = m_builtIn[0];
    }
    QPainter p(this);
    m_defaultRenderHints = p.renderHints();
    const QRect board = contentRect();
    QRegion area = event->region() & board;
    if (showsBackground()) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), m_background);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        area &= presentation::boardRegion(board.size(), m_contentScale).translated(board.topLeft());
    }
    const bool asDrawn = m_contentScale == 1.0 || isBuiltIn(m_picture);
    // A user's picture is a raster of its own size: shown at the board's scale, smoothly.
    if (!asDrawn) p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The ground shows only where no opaque picture covers it (at least the built-in picture's last
    // column): what the picture covers is not filled first.
    QRegion ground = board;
    if (!m_picture.hasAlphaChannel()) {
        const QSizeF covered = m_picture.deviceIndependentSize() * (asDrawn ? 1.0 : m_contentScale);
        ground -= QRect(board.topLeft(), QSize(int(covered.width()), int(covered.height())));
    }
    const QColor groundColor = palette().color(QPalette::Button);
    const QImage* withLabels = labelsAhead();
    // The cells and the rounded shape cut the paint region into many rectangles: one at a time.
    paintByRects(p, area, [&] {
        for (const QRect& r : ground)
            p.fillRect(r, groundColor);
        if (withLabels)
            p.drawImage(board.topLeft(), *withLabels);
        else if (asDrawn)
            p.drawPixmap(board.topLeft(), m_picture);
        else
            p.drawPixmap(QRectF(board.topLeft(), m_picture.deviceIndependentSize() * m_contentScale),
                         m_picture, QRectF(m_picture.rect()));
    });
    if (!withLabels) drawLabels(p, event->region());
}

void Form1::drawLabels(QPainter& p, const QRegion& region) const {
    // Over the picture and under the cells, where the labels lie; each label's text is drawn by a
    // painter in the state a label's own painter starts in, clipped to the label.
    p.setRenderHints(p.renderHints(), false);
    p.setRenderHints(m_defaultRenderHints);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (QLabel* label : m_labels) {
        const QRect place = label->geometry();
        if (!label->isVisibleTo(this) || !region.intersects(place)) continue;
        p.save();
        p.translate(place.topLeft());
        p.setClipRect(QRect(QPoint(), place.size()));
        p.setPen(QPen(label->palette().brush(label->foregroundRole()), 1));
        static_cast<const BoardLabel*>(label)->drawText(p);
        p.restore();
    }
}

void Form1::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(event->globalPos());
}

void Form1::mousePressEvent(QMouseEvent* event) {
    // Only the board's own surface drags it: a press on a cell or a label reaches here unhandled.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint())) return;
    if (m_fullScreen) return; // a full-screen board stays where it is
    if (QWindow* window = windowHandle(); window && window->startSystemMove()) return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void Form1::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dragging = false;
}
