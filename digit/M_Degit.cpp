#include "digit/M_Degit.h"

#include "companion/colorref.h"
#include "companion/companion.h"
#include "companion/platform.h"
#include "digit/degittext.h"
#include "digit/segmentglyphs.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kBaseForeColor = QStringLiteral("BaseForeColor");
const QString kDegitForeColor = QStringLiteral("DegitForeColor");
const QString kFillZero = QStringLiteral("FillZero");
const QString kZeroMode = QStringLiteral("ZeroMode");
const QString kShift = QStringLiteral("Shift");
const QString kKeta = QStringLiteral("Keta");
const QString kDegitSize = QStringLiteral("DegitSize");
const QString kDegitStyle = QStringLiteral("DegitStyle");
const QString kValue = QStringLiteral("Value");
const QString kUserSet = QStringLiteral("UserSet");
const QString kBackColor = QStringLiteral("BackColor");

QVariant defaultValue() {
    return QVariant::fromValue<int16_t>(0);
}

// Stored 16-bit settings are read as they are; only what does not fit 16 bits is clamped into them.
int16_t toInt16(const QVariant& v) {
    const qlonglong n = v.toLongLong();
    return int16_t(
        std::clamp<qlonglong>(n, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

int32_t toInt32(const QVariant& v) {
    return int32_t(v.toLongLong());
}

// The same value of the same type: a short 0 and an int 0 are stored differently.
bool sameValue(const QVariant& a, const QVariant& b) {
    return a.typeId() == b.typeId() && a == b;
}

QRgb rgbOf(int32_t colorRef) {
    return platform::fromColorRef(colorRef).rgb();
}

} // namespace

M_Degit::M_Degit(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("数字表示"));
    // A new cell shows only its background until a repainting property is set.
    m_face.back = m_backColor;
    resizeToKeta();
}

M_Degit::~M_Degit() = default;

void M_Degit::markChanged(const QString& key) {
    emit propertyChanged(key);
}

void M_Degit::setBaseForeColor(int32_t color) {
    if (color == m_baseForeColor) return;
    m_baseForeColor = color;
    markChanged(kBaseForeColor);
    repaintFace();
}

void M_Degit::setDegitForeColor(int32_t color) {
    if (color == m_degitForeColor) return;
    m_degitForeColor = color;
    markChanged(kDegitForeColor);
    repaintFace();
}

void M_Degit::setFillZero(int16_t fillZero) {
    const int16_t stored = std::min(fillZero, m_keta);
    if (stored == m_fillZero) return;
    m_fillZero = stored;
    markChanged(kFillZero);
}

void M_Degit::setZeroMode(int16_t zeroMode) {
    const int16_t stored = zeroMode < 4 ? zeroMode : int16_t(0);
    if (stored == m_zeroMode) return;
    m_zeroMode = stored;
    markChanged(kZeroMode);
}

void M_Degit::setShift(int16_t shift) {
    const int16_t stored = std::max<int16_t>(std::min<int16_t>(shift, int16_t(m_keta - 1)), 0);
    if (stored == m_shift) return;
    m_shift = stored;
    markChanged(kShift);
}

void M_Degit::setKeta(int16_t keta) {
    const int16_t stored = keta <= 0 || keta >= 16 ? int16_t(4) : keta;
    if (stored == m_keta) return;
    m_keta = stored;
    markChanged(kKeta);
    resizeToKeta();
    repaintFace();
}

void M_Degit::setDegitSize(int16_t degitSize) {
    const auto stored = int16_t(segment::normalisedSize(degitSize));
    if (stored == m_degitSize) return;
    m_degitSize = stored;
    markChanged(kDegitSize);
    resizeToKeta();
    repaintFace();
}

void M_Degit::setDegitStyle(int16_t degitStyle) {
    if (degitStyle == m_degitStyle) return;
    m_degitStyle = degitStyle;
    markChanged(kDegitStyle);
    repaintFace();
}

void M_Degit::setValue(const QVariant& value) {
    if (sameValue(value, m_value)) {
        // Callers set the same value again after changing the fill, shift or zero rule so that the cell
        // shows them; the face is only touched when it would look different.
        repaintFace();
        return;
    }
    m_value = value;
    markChanged(kValue);
    repaintFace();
}

void M_Degit::setUserSet(bool userSet) {
    if (userSet == m_userSet) return;
    m_userSet = userSet;
    markChanged(kUserSet);
}

void M_Degit::setBackColor(int32_t color) {
    if (color == m_backColor) return;
    m_backColor = color;
    markChanged(kBackColor);
    repaintFace();
}

void M_Degit::setDrawScale(qreal scale) {
    if (!(scale > 0) || scale == m_drawScale) return;
    m_drawScale = scale;
    resizeToKeta();
    m_image = QImage();
    update();
}

void M_Degit::ResetDegit(int16_t nMode) {
    const int16_t shift = m_shift, zeroMode = m_zeroMode, fillZero = m_fillZero;
    setShift(0);
    setZeroMode(0);
    setFillZero(0);
    setValue(nMode == -1 ? QString(std::max<int>(m_keta, 0), u'8') : QStringLiteral(""));
    setShift(shift);
    setZeroMode(zeroMode);
    setFillZero(fillZero);
}

int32_t M_Degit::ShowSetDlg() {
    int16_t zeroMode = m_zeroMode, shift = m_shift, fillZero = m_fillZero;
    const int32_t result = Call_dlg100(hwnd(), m_keta, zeroMode, shift, fillZero);
    // Stored as the dialog left them; drawing copes with values no setter would keep.
    m_zeroMode = zeroMode;
    m_shift = shift;
    m_fillZero = fillZero;
    repaintFace();
    return result;
}

void M_Degit::repaintFace() {
    DrawDegit(m_value, m_baseForeColor, m_degitForeColor);
}

void M_Degit::DrawDegit(const QVariant& value, int32_t baseForeColor, int32_t degitForeColor) {
    Face face;
    face.positions = std::max<int>(m_keta, 0);
    face.text = degit::degitText(value, m_zeroMode, m_fillZero, m_shift, face.positions);
    face.unlit = baseForeColor;
    face.lit = degitForeColor;
    face.back = m_backColor;
    face.style = int16_t(segment::styleOf(m_degitStyle));
    face.sizeClass = int16_t(segment::normalisedSize(m_degitSize));
    face.bold = m_bold;
    face.charExtra = m_charExtra;
    if (face == m_face) return;
    m_face = face;
    m_image = QImage();
    setAccessibleDescription(m_face.text.trimmed());
    update();
}

QSize M_Degit::facePixels(qreal dpr) const {
    return QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))).expandedTo(QSize(1, 1));
}

void M_Degit::renderFace(qreal dpr) {
    // Cells side by side mostly show the same face (all of the board's are blank at start-up, all lit in
    // the lamp test): the face painted last is shared by the next cell that would paint the same pixels.
    static struct {
        Face face;
        QSize size;
        qreal dpr = 0;
        qreal drawScale = 0;
        QImage image;
    } last;
    if (!last.image.isNull() && last.face == m_face && last.size == size() && last.dpr == dpr &&
        last.drawScale == m_drawScale) {
        m_image = last.image;
        return;
    }
    paintFace(dpr);
    last.face = m_face;
    last.size = size();
    last.dpr = dpr;
    last.drawScale = m_drawScale;
    last.image = m_image;
}

void M_Degit::paintFace(qreal dpr) {
    m_image = QImage(facePixels(dpr), QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(dpr);
    m_image.fill(platform::fromColorRef(m_face.back));
    if (m_face.positions <= 0) return;

    const auto style = segment::Style(m_face.style);
    const segment::SizeClass& size = segment::sizeClass(m_face.sizeClass);
    const int step = size.advance() + m_face.charExtra;
    // The face is laid out at its design size and drawn at the draw scale times the pixel ratio.
    const int faceWidth = m_drawScale == 1.0 ? width() : int(std::lround(width() / m_drawScale));
    const qreal scale = dpr * m_drawScale;
    // Work in device pixels so that every glyph lands on whole pixels at any ratio.
    QPainter p(&m_image);
    p.scale(1 / dpr, 1 / dpr);
    const int top = int(std::lround(-1 * scale));
    const auto originOf = [scale](qint64 x) { return int(std::lround(double(x) * scale)); };

    // Only positions inside the face are drawn, however many a stored Keta asks for.
    const int visible = (faceWidth + step - 1) / step;
    const QImage eight = segment::glyphImage(style, m_face.sizeClass, m_face.bold, scale,
                                             segment::segmentsOf(u'8'), rgbOf(m_face.unlit));
    for (int k = 0; k < std::min(m_face.positions, visible); ++k)
        p.drawImage(originOf(qint64(k) * step), top, eight);

    const qsizetype count = m_face.text.size();
    const qsizetype first = std::max<qsizetype>(0, count - visible - 1);
    for (qsizetype i = first; i < count; ++i) {
        const uint8_t segments = segment::segmentsOf(m_face.text[i]);
        if (segments == 0) continue;
        const qint64 x = faceWidth - (count - i) * qint64(step);
        p.drawImage(
            originOf(x), top,
            segment::glyphImage(style, m_face.sizeClass, m_face.bold, scale, segments, rgbOf(m_face.lit)));
    }
}

void M_Degit::resizeToKeta() {
    const segment::SizeClass& size = segment::sizeClass(m_degitSize);
    const auto scaled = [this](int pixels) {
        return m_drawScale == 1.0 ? pixels : int(std::lround(pixels * m_drawScale));
    };
    resize(scaled(platform::twipsToPixels(m_keta * size.advanceTwips)),
           scaled(platform::twipsToPixels(size.heightTwips)));
}

QSize M_Degit::sizeHint() const {
    const segment::SizeClass& size = segment::sizeClass(m_degitSize);
    return {platform::twipsToPixels(std::max<int>(m_keta, 0) * size.advanceTwips),
            platform::twipsToPixels(size.heightTwips)};
}

void M_Degit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The ratio of what is painted on: the screen, or an image that a grab or render paints into.
    const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    const qreal dpr = target ? target->devicePixelRatioF() : devicePixelRatioF();
    if (m_image.isNull() || m_image.devicePixelRatio() != dpr || m_image.size() != facePixels(dpr))
        renderFace(dpr);
    p.drawImage(0, 0, m_image);
}

void M_Degit::resizeEvent(QResizeEvent*) {
    // The face keeps what it shows, painted again at the new size.
    m_image = QImage();
}

void M_Degit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit DblClick();
}

void M_Degit::InitProperties() {
    m_baseForeColor = kDefaultBaseForeColor;
    m_degitForeColor = kDefaultDegitForeColor;
    m_fillZero = 0;
    m_zeroMode = 0;
    m_shift = 0;
    m_keta = kDefaultKeta;
    m_degitSize = 0;
    m_degitStyle = 0;
    m_value = defaultValue();
    m_userSet = kDefaultUserSet;
}

void M_Degit::ReadProperties(const PropertyBag& bag) {
    m_baseForeColor = toInt32(bag.ReadProperty(kBaseForeColor, kDefaultBaseForeColor));
    m_degitForeColor = toInt32(bag.ReadProperty(kDegitForeColor, kDefaultDegitForeColor));
    m_fillZero = toInt16(bag.ReadProperty(kFillZero, 0));
    m_zeroMode = toInt16(bag.ReadProperty(kZeroMode, 0));
    m_shift = toInt16(bag.ReadProperty(kShift, 0));
    m_keta = toInt16(bag.ReadProperty(kKeta, kDefaultKeta));
    m_degitSize = toInt16(bag.ReadProperty(kDegitSize, 0));
    m_degitStyle = toInt16(bag.ReadProperty(kDegitStyle, 0));
    m_value = bag.ReadProperty(kValue, defaultValue());
    m_userSet = bag.ReadProperty(kUserSet, kDefaultUserSet).toBool();
    m_backColor = toInt32(bag.ReadProperty(kBackColor, kDefaultBackColor));
    // The face keeps showing only its background, now in the loaded colour.
    m_face.back = m_backColor;
    m_image = QImage();
    update();
}

void M_Degit::WriteProperties(PropertyBag& bag) const {
    bag.WriteProperty(kBaseForeColor, m_baseForeColor, kDefaultBaseForeColor);
    bag.WriteProperty(kDegitForeColor, m_degitForeColor, kDefaultDegitForeColor);
    bag.WriteProperty(kFillZero, QVariant::fromValue(m_fillZero), QVariant::fromValue<int16_t>(0));
    bag.WriteProperty(kZeroMode, QVariant::fromValue(m_zeroMode), QVariant::fromValue<int16_t>(0));
    bag.WriteProperty(kShift, QVariant::fromValue(m_shift), QVariant::fromValue<int16_t>(0));
    bag.WriteProperty(kKeta, QVariant::fromValue(m_keta), QVariant::fromValue(kDefaultKeta));
    bag.WriteProperty(kDegitSize, QVariant::fromValue(m_degitSize), QVariant::fromValue<int16_t>(0));
    bag.WriteProperty(kDegitStyle, QVariant::fromValue(m_degitStyle), QVariant::fromValue<int16_t>(0));
    bag.WriteProperty(kValue, m_value, defaultValue());
    bag.WriteProperty(kUserSet, m_userSet, kDefaultUserSet);
    bag.WriteProperty(kBackColor, m_backColor, kDefaultBackColor);
}
