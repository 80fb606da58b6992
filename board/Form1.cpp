#include "board/Form1.h"

#include "board/paneldrawing.h"
#include "board/panelgeometry.h"
#include "companion/platform.h"
#include "companion/propertybag.h"
#include "digit/M_Degit.h"
#include "strip/ChimeiCtl_B.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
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

// The board's shape: its rectangle with corners rounded by a 2 x 2 ellipse, which on whole pixels
// takes off the single pixel at each corner.
QRegion roundedRegion(const QSize& size) {
    const int w = size.width(), h = size.height();
    if (w < 3 || h < 3) return QRegion(0, 0, w, h);
    return QRegion(1, 0, w - 2, h).united(QRegion(0, 1, w, h - 2));
}

} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setFixedSize(twipsToPixels(panel::kBoardSizeTwips.width()),
                 twipsToPixels(panel::kBoardSizeTwips.height()));
    setAttribute(Qt::WA_OpaquePaintEvent);

    drawBuiltInPictures();
    m_picture = m_builtIn[0];

    // Labels first: the cells lie over the labels' lowest pixels, as they did on the original board.
    createLabels();
    createCells();
    createClock();
    createStrip();

    m_timer = new QTimer(this);
    m_timer->setInterval(kClockInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { clockTick(QTime::currentTime()); });
}

Form1::~Form1() = default;

void Form1::createLabels() {
    QFont font(kLabelFontFamily);
    font.setPointSizeF(kLabelFontPointSize);
    font.setBold(true);
    QPalette pal;
    pal.setColor(QPalette::WindowText, Qt::white);
    for (int i = 0; i <= kCellCount; ++i) {
        auto* label = new QLabel(this);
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
    m_builtIn.fill(QPixmap::fromImage(panel::drawBuiltInPanel(1.0, devicePixelRatioF())));
}

const QPixmap& Form1::imgRes(int index) const {
    static const QPixmap none;
    return index >= 0 && index < int(m_builtIn.size()) ? m_builtIn[index] : none;
}

void Form1::setPicture(const QPixmap& picture) {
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
    m_place.fromPixels(pos(), info.Left, info.Top);
}

void Form1::SetFormInfo(const FormInfo& info) {
    move(m_place.toPixels(info.Left, info.Top));
}

void Form1::applyRegion() {
    setMask(roundedRegion(size()));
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

void Form1::paintEvent(QPaintEvent*) {
    // Moved to a screen of another pixel ratio: the built-in picture is drawn again for it.
    if (m_builtIn[0].devicePixelRatio() != devicePixelRatioF()) {
        const bool showingBuiltIn = m_picture.cacheKey() == m_builtIn[0].cacheKey();
        drawBuiltInPictures();
        if (showingBuiltIn) m_picture = m_builtIn[0];
    }
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.drawPixmap(0, 0, m_picture);
}

void Form1::mousePressEvent(QMouseEvent* event) {
    // Only the board's own surface drags it: a press on a cell or a label reaches here unhandled.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint())) return;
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
