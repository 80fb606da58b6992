#include "strip/ChimeiCtl_B.h"

#include "companion/colorref.h"
#include "companion/platform.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kKeyBackColor = QStringLiteral("BackColor");
const QString kKeyForeColor = QStringLiteral("ForeColor");
const QString kKeySpeed = QStringLiteral("Speed");
const QString kKeyScrollStartWait = QStringLiteral("ScrollStartWait");
const QString kKeyMode = QStringLiteral("Mode");
const QString kKeyAppearance = QStringLiteral("Appearance");
const QString kKeyFontMode = QStringLiteral("FontMode");
const QString kKeyFontBold = QStringLiteral("FontBold");

// The viewport: 36 x 192 as placed on the strip, 35 x 185 flat or 37 x 195 with its border once the
// appearance is changed.
constexpr QSize kLayoutViewport(36, 192);
constexpr QSize kFlatViewport(35, 185);
constexpr QSize kRaisedViewport(37, 195);

QRgb rgbOf(int32_t colorRef) {
    return platform::fromColorRef(colorRef).rgb();
}

} // namespace

// The canvas: shows the image the dots are drawn on, so what was drawn survives every repaint.
class ChimeiCanvas : public QWidget {
  public:
    ChimeiCanvas(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
    }

  private:
    const QImage& m_image;
};

ChimeiCtl_B::ChimeiCtl_B(QWidget* parent) : QWidget(parent), m_glyphCell(chimei::GlyphPrinter::blankCell()) {
    resize(kWidth, kHeight);
    setAccessibleName(QStringLiteral("停名表示"));

    m_viewport = new QFrame(this);
    m_viewport->setGeometry(QRect(QPoint(0, 0), kLayoutViewport));
    m_viewport->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_viewport);
    layout->setContentsMargins(0, 0, 0, 0);
    m_client = new QWidget(m_viewport);
    m_client->setAutoFillBackground(true);
    layout->addWidget(m_client);

    m_canvasImage = QImage(chimei::kCanvasWidth, chimei::kColumnHeight, QImage::Format_RGB32);
    m_canvas = new ChimeiCanvas(m_canvasImage, m_client);
    m_canvas->setGeometry(0, 0, chimei::kCanvasWidth, chimei::kColumnHeight);

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ChimeiCtl_B::advanceScroll);
    m_monotonic.start();

    applyBorder(m_appearance);
    applyBackColor(m_backColor); // the viewport takes the canvas's ground
}

ChimeiCtl_B::~ChimeiCtl_B() {
    m_timer.stop();
}

// ---- drawing ---------------------------------------------------------------------------------------

void ChimeiCtl_B::SetChimei(const QString& strText) {
    const quint64 serial = ++m_nameSerial;
    processPendingEvents();
    applyBackColor(m_backColor); // clears the canvas and gives the viewport the same ground
    m_text = strText;
    setAccessibleDescription(strText);
    if (strText.isEmpty()) {
        // A running scroll goes on moving the blank canvas until the next name.
        placeCanvas(0);
        return;
    }
    resizeCanvas(chimei::kColumnHeight);
    const chimei::Layout layout = chimei::layoutChimei(strText, m_mode);
    placeCanvas(viewportHeight());
    if (layout.scrolls)
        resizeCanvas(layout.canvasHeight);
    else
        placeCanvas(0);
    for (const chimei::PlacedCell& cell : layout.cells) {
        int32_t x = chimei::kCellLeft;
        int32_t y = cell.y;
        QString text = cell.text;
        DrawDot16(x, y, text);
    }
    processPendingEvents();
    if (serial != m_nameSerial) return; // a later name took the strip meanwhile
    m_scrollStopped = true;
    endScroll(!layout.scrolls);
    if (layout.scrolls) {
        m_scrollStopped = false;
        startScroll();
    }
}

void ChimeiCtl_B::DrawDot16(int32_t& X, int32_t& Y, QString& strText) {
    m_glyphCell.fill(Qt::white);
    if (strText.isEmpty()) return;
    const chimei::CellForm form = chimei::cellForm(strText, m_fontMode);
    strText = form.printed;
    const chimei::Face face = chimei::faceFor(m_fontMode, chimei::cellCode(form.printed));
    m_printer.print(m_glyphCell, form.printed, face, m_fontBold, form.ox, form.oy);
    chimei::sampleGlyph(m_glyphCell, form.transposed, m_canvasImage, X, Y, rgbOf(m_foreColor));
    m_canvas->update(X, Y, chimei::kFootprint, chimei::kFootprint);
    emit pictureChanged();
}

void ChimeiCtl_B::Refresh() {
    m_canvas->update();
}

void ChimeiCtl_B::clearCanvas() {
    m_canvasImage.fill(rgbOf(m_backColor));
    m_canvas->update();
    emit pictureChanged();
}

void ChimeiCtl_B::resizeCanvas(int height) {
    if (height == m_canvasImage.height()) return;
    m_canvasImage = QImage(chimei::kCanvasWidth, height, QImage::Format_RGB32);
    m_canvasImage.fill(rgbOf(m_backColor));
    m_canvas->resize(chimei::kCanvasWidth, height);
    m_canvas->update();
    emit pictureChanged();
}

void ChimeiCtl_B::placeCanvas(double top) {
    // The display shows the canvas at a whole pixel; the fraction stays in the scroll position.
    constexpr double kLimit = 1e9;
    m_canvas->move(0, int(std::lround(std::clamp(top, -kLimit, kLimit))));
    emit canvasMoved();
}

int ChimeiCtl_B::canvasTop() const {
    return m_canvas->y();
}

QSize ChimeiCtl_B::viewportSize() const {
    return m_viewport->size();
}

QRect ChimeiCtl_B::viewportGeometry() const {
    return m_viewport->geometry();
}

QRect ChimeiCtl_B::clientGeometry() const {
    // Taken from the border rather than from the inner widget, whose layout a hidden strip may not have
    // run yet.
    return m_viewport->contentsRect().translated(m_viewport->pos());
}

QPalette ChimeiCtl_B::viewportPalette() const {
    return m_viewport->palette();
}

double ChimeiCtl_B::exactCanvasTop() const {
    // The fraction only while the canvas stands where the scroll put it (an empty name sets it to the top
    // until the next step).
    if (m_phase == Phase::Moving && std::lround(m_position) == canvasTop()) return m_position;
    return canvasTop();
}

int ChimeiCtl_B::viewportHeight() const {
    return m_viewport->height();
}

void ChimeiCtl_B::processPendingEvents() {
    // Lets what was drawn reach the screen; clicks wait until the handler that set the name is done.
    platform::processPaintEvents();
}

// ---- properties ------------------------------------------------------------------------------------

void ChimeiCtl_B::applyBackColor(int32_t color) {
    m_backColor = color;
    clearCanvas();
    for (QWidget* w : {static_cast<QWidget*>(m_viewport), m_client}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, platform::fromColorRef(color));
        w->setPalette(pal);
    }
    emit pictureChanged();
}

void ChimeiCtl_B::applyBorder(int16_t appearance) {
    m_appearance = appearance;
    m_viewport->setFrameStyle(appearance == 0 ? QFrame::NoFrame : (QFrame::WinPanel | QFrame::Sunken));
    emit pictureChanged();
}

void ChimeiCtl_B::setBackColor(int32_t color) {
    if (color == m_backColor) return;
    applyBackColor(color);
    emit propertyChanged(kKeyBackColor);
}

void ChimeiCtl_B::setForeColor(int32_t color) {
    if (color == m_foreColor) return;
    m_foreColor = color;
    emit propertyChanged(kKeyForeColor);
}

void ChimeiCtl_B::setSpeed(int16_t speed) {
    if (speed == m_speed) return;
    m_speed = speed;
    emit propertyChanged(kKeySpeed);
}

void ChimeiCtl_B::setScrollStartWait(int32_t ms) {
    if (ms == m_scrollStartWait) return;
    m_scrollStartWait = ms;
    emit propertyChanged(kKeyScrollStartWait);
}

void ChimeiCtl_B::setMode(int16_t mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    emit propertyChanged(kKeyMode);
}

void ChimeiCtl_B::setAppearance(int16_t appearance) {
    if (appearance == m_appearance) return;
    applyBorder(appearance);
    applyBackColor(m_backColor);
    m_viewport->resize(appearance == 0 ? kFlatViewport : kRaisedViewport);
    emit pictureChanged();
    emit propertyChanged(kKeyAppearance);
}

void ChimeiCtl_B::setFontMode(int16_t fontMode) {
    if (fontMode == m_fontMode) return;
    m_fontMode = fontMode;
    emit propertyChanged(kKeyFontMode);
}

void ChimeiCtl_B::setFontBold(bool bold) {
    if (bold == m_fontBold) return;
    m_fontBold = bold;
    emit propertyChanged(kKeyFontBold);
}

void ChimeiCtl_B::ReadProperties(const PropertyBag& bag) {
    applyBackColor(bag.ReadProperty(kKeyBackColor, kDefaultBackColor).toInt());
    m_foreColor = bag.ReadProperty(kKeyForeColor, kDefaultForeColor).toInt();
    m_speed = int16_t(bag.ReadProperty(kKeySpeed, kDefaultSpeed).toInt());
    m_scrollStartWait = bag.ReadProperty(kKeyScrollStartWait, kDefaultScrollStartWait).toInt();
    m_mode = int16_t(bag.ReadProperty(kKeyMode, kDefaultMode).toInt());
    applyBorder(int16_t(bag.ReadProperty(kKeyAppearance, kDefaultAppearance).toInt()));
    m_fontMode = int16_t(bag.ReadProperty(kKeyFontMode, kDefaultFontMode).toInt());
    m_fontBold = bag.ReadProperty(kKeyFontBold, kDefaultFontBold).toBool();
}

void ChimeiCtl_B::WriteProperties(PropertyBag& bag) const {
    bag.WriteProperty(kKeyBackColor, int(m_backColor), int(kDefaultBackColor));
    bag.WriteProperty(kKeyForeColor, int(m_foreColor), int(kDefaultForeColor));
    bag.WriteProperty(kKeySpeed, int(m_speed), int(kDefaultSpeed));
    bag.WriteProperty(kKeyScrollStartWait, int(m_scrollStartWait), int(kDefaultScrollStartWait));
    bag.WriteProperty(kKeyMode, int(m_mode), int(kDefaultMode));
    bag.WriteProperty(kKeyAppearance, int(m_appearance), int(kDefaultAppearance));
    bag.WriteProperty(kKeyFontMode, int(m_fontMode), int(kDefaultFontMode));
    bag.WriteProperty(kKeyFontBold, m_fontBold, kDefaultFontBold);
}

void ChimeiCtl_B::InitProperties() {
    applyBackColor(kNewBackColor);
    m_foreColor = kNewForeColor;
    m_speed = kDefaultSpeed;
    m_scrollStartWait = kDefaultScrollStartWait;
    m_mode = kDefaultMode;
    applyBorder(kDefaultAppearance);
    m_fontMode = kDefaultFontMode;
    m_fontBold = kDefaultFontBold;
}

// ---- scroll ----------------------------------------------------------------------------------------
//
// A pass: the empty column for ScrollStartWait ms, the name rising in from the bottom edge and leaving at
// the top, one more viewport height of empty column, then the next pass. Steps are taken one per
// kStepMs of clock time, in batches on each animation frame.

namespace {
constexpr qint64 kStepMs = 1000 / ChimeiCtl_B::kStepsPerSecond;
}

void ChimeiCtl_B::setScrollClock(Clock clock) {
    m_clock = std::move(clock);
}

qint64 ChimeiCtl_B::now() const {
    return m_clock ? m_clock() : m_monotonic.elapsed();
}

void ChimeiCtl_B::stopScroll() {
    m_scrollStopped = true;
    endScroll(true);
}

void ChimeiCtl_B::startScroll() {
    m_canvas->update();
    m_firstPass = true;
    beginPause(now());
}

void ChimeiCtl_B::endScroll(bool backToTop) {
    m_phase = Phase::Idle;
    m_timer.stop();
    if (backToTop) placeCanvas(0);
}

void ChimeiCtl_B::beginPause(qint64 from) {
    m_phase = Phase::Pausing;
    m_pauseEnd = from + std::max<int32_t>(0, m_scrollStartWait);
    armTimer(m_pauseEnd - now());
}

void ChimeiCtl_B::armTimer(qint64 delayMs) {
    // Nobody sees a hidden strip move (the board of this model keeps its strip hidden), so a hidden
    // strip's scroll does not wake the program, unless the strip window shows it; it takes up its pass
    // again when it is shown.
    if (!isVisible() && !m_shownElsewhere) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
}

void ChimeiCtl_B::advanceScroll() {
    if (m_phase == Phase::Idle || m_scrollStopped) return;
    const qint64 t = now();
    for (;;) {
        if (m_phase == Phase::Pausing) {
            if (t < m_pauseEnd) {
                armTimer(m_pauseEnd - t);
                return;
            }
            if (m_firstPass) {
                m_firstPass = false;
                if (m_speed == 0) setSpeed(1);
                m_position = viewportHeight();
                placeCanvas(m_position);
            }
            m_phase = Phase::Moving;
            m_stepsDoneTo = m_pauseEnd;
        }
        m_stepsDoneTo = std::max(m_stepsDoneTo, t - kMaxCatchUpMs);
        const qint64 due = (t - m_stepsDoneTo) / kStepMs;
        bool passEnded = false;
        for (qint64 i = 1; i <= due && !passEnded; ++i) {
            m_position -= m_speed / 200.0;
            const float bottom = float(m_position + m_canvasImage.height());
            if (bottom <= -float(viewportHeight())) {
                // The name has left the top and one more column of blank has gone by: start again below.
                m_position = viewportHeight();
                placeCanvas(m_position);
                beginPause(m_stepsDoneTo + i * kStepMs);
                passEnded = true;
            }
        }
        if (passEnded) continue;
        m_stepsDoneTo += due * kStepMs;
        placeCanvas(m_position);
        armTimer(kFrameMs);
        return;
    }
}

void ChimeiCtl_B::setShownElsewhere(bool shown) {
    if (shown == m_shownElsewhere) return;
    m_shownElsewhere = shown;
    if (shown && m_phase != Phase::Idle)
        advanceScroll();
    else if (!shown && !isVisible())
        m_timer.stop();
}

void ChimeiCtl_B::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_phase != Phase::Idle) advanceScroll();
}

void ChimeiCtl_B::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!m_shownElsewhere) m_timer.stop();
}
