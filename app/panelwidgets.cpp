#include "app/panelwidgets.h"

#include "companion/fontload.h"
#include "companion/paintbyrects.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDataStream>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <array>
#include <cmath>

namespace {
// The caption's line sits half a text line below the frame's top edge.
constexpr int kCaptionLeft = 6;
constexpr int kCaptionTop = 2;
} // namespace

PanelFrame::PanelFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelFrame::setCaption(const QString& caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void PanelFrame::setColors(const QColor& background, const QColor& text) {
    if (background == m_background && text == m_text) return;
    m_background = background;
    m_text = text;
    update();
}

void PanelFrame::setBorderShown(bool shown) {
    if (shown == m_border) return;
    m_border = shown;
    update();
}

void PanelFrame::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(rect(), m_background);
    if (!m_border) return;

    const QFontMetrics fm(font());
    const int lineHeight = CaptionMeasures::lineHeight(font(), fm);
    const int lineY = m_caption.isEmpty() ? 1 : kCaptionTop + lineHeight / 2;
    // Etched border: a dark line with a light one inside, as the console's frames have.
    const QRect outer = rect().adjusted(0, lineY, -2, -2);
    // Drawn a rectangle of the paint region at a time: the region leaves out the opaque controls.
    paintByRects(p, event->region(), [&] {
        p.setPen(QColor(128, 128, 128));
        p.drawRect(outer);
        p.setPen(QColor(255, 255, 255, 160));
        p.drawRect(outer.translated(1, 1));
    });

    if (m_caption.isEmpty()) return;
    const int textWidth = CaptionMeasures::advance(m_caption, font(), fm);
    const QRect captionRect(kCaptionLeft, kCaptionTop, textWidth + 4, lineHeight);
    const QImage drawn = CaptionMeasures::drawnCaption(m_caption, font(), m_background, m_text, p);
    if (drawn.size() == captionRect.size()) {
        p.drawImage(captionRect.topLeft(), drawn);
        return;
    }
    p.fillRect(captionRect, m_background);
    // The caption keeps its colour while the frame is disabled: the tape group's caption says why.
    p.setPen(m_text);
    p.drawText(captionRect, Qt::AlignCenter, m_caption);
}

void PanelFrame::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click that a control inside did not take reaches the frame too: only the bare surface counts.
    if (event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr) {
        event->accept();
        emit surfaceDoubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void PanelFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

CaptionButton::CaptionButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void CaptionButton::setFaceColor(const QColor& face) {
    QPalette pal = palette();
    pal.setColor(QPalette::Button, face);
    setPalette(pal);
}

void CaptionButton::setTextColor(const QColor& text) {
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, text);
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, text);
    setPalette(pal);
}

void CaptionButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);

    QRect textRect =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(-2, 0, 2, 0);
    const int width = textRect.width();
    if (isDown() || isChecked()) textRect.translate(1, 1);
    QColor pen = palette().color(QPalette::Active, QPalette::ButtonText);
    if (!isEnabled()) {
        // The style draws a pressed face a little darker.
        const QColor face = palette().color(QPalette::Button);
        pen = disabledCaptionColor(isDown() || isChecked() ? face.darker(112) : face);
    }
    p.setPen(pen);
    p.drawText(textRect, Qt::AlignCenter,
               CaptionMeasures::wrapped(caption, font(), logicalDpiY(), p.fontMetrics(), width));
}

int CaptionButton::captionWidth() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()
        ->subElementRect(QStyle::SE_PushButtonContents, &option, this)
        .adjusted(-2, 0, 2, 0)
        .width();
}

namespace {
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
double luminance(const QColor& c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

QColor CaptionButton::disabledCaptionColor(const QColor& face) {
    // Worked out once per face colour: the search takes a good many powers.
    static QHash<QRgb, QColor> known;
    const auto found = known.constFind(face.rgba());
    if (found != known.cend()) return *found;
    // The face's own colour in a deep shade: plainly not the black of a live caption, and still dark
    // enough to read on the bright yellow and green faces as well as on grey. Toolkit grey text would
    // all but vanish on them.
    constexpr double kWanted = 4.5; // well above 3:1: thin strokes lose some of it to anti-aliasing
    QColor shade = face;
    for (int percent = 60; percent >= 0; percent -= 2) {
        shade = QColor::fromRgbF(float(face.redF() * percent / 100), float(face.greenF() * percent / 100),
                                 float(face.blueF() * percent / 100));
        if (contrast(shade, face) >= kWanted) break;
    }
    known.insert(face.rgba(), shade);
    return shade;
}

namespace {
// Where a caption changes from kana to kanji (or back) is where a Japanese caption breaks naturally.
int scriptClass(QChar c) {
    const char16_t u = c.unicode();
    if (u == 0x30FC || (u >= 0x30A0 && u <= 0x30FF) || (u >= 0xFF66 && u <= 0xFF9F)) return 1; // katakana
    if (u >= 0x3040 && u <= 0x309F) return 2;                                                  // hiragana
    if (u >= 0x4E00 && u <= 0x9FFF) return 3;                                                  // kanji
    return 0;
}
} // namespace

QString CaptionButton::wrapCaption(const QString& caption, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(caption) <= width || caption.size() < 2) return caption;
    // Two lines, broken where the script changes if that fits, otherwise where the longer line is shortest.
    int best = -1;
    int bestWidth = 0;
    bool bestAtChange = false;
    for (int i = 1; i < caption.size(); ++i) {
        const int w = std::max(fm.horizontalAdvance(caption.left(i)), fm.horizontalAdvance(caption.mid(i)));
        const bool atChange = scriptClass(caption[i - 1]) != scriptClass(caption[i]) && w <= width;
        const bool better =
            best < 0 || (atChange && !bestAtChange) || (atChange == bestAtChange && w < bestWidth);
        if (better) {
            best = i;
            bestWidth = w;
            bestAtChange = atChange;
        }
    }
    return caption.left(best) + u'\n' + caption.mid(best);
}

namespace {
struct DrawnCaption {
    QImage image;
    QPainter::RenderHints hints; // those of the painter it was drawn with
};

struct Measured {
    QMutex mutex;
    QHash<QString, QString> wrapped;
    QHash<QString, int> advances;
    QHash<QString, int> heights;
    QHash<QString, DrawnCaption> captions;
};

Measured& measured() {
    static Measured m;
    return m;
}

// QFont::key() spells the whole font out anew at every call, and every caption looked up asks it:
// the console's few fonts are spelt once per thread.
QString fontKey(const QFont& font) {
    thread_local QList<std::pair<QFont, QString>> known;
    for (const auto& [seen, key] : std::as_const(known))
        if (seen == font) return key;
    if (known.size() >= 16) known.clear();
    known.append({font, font.key()});
    return known.constLast().second;
}

QString measureKey(const QString& text, const QFont& font, int dpi, int width) {
    return text + u'\x1f' + fontKey(font) + u'\x1f' + QString::number(dpi) + u'\x1f' + QString::number(width);
}

QString captionKey(const QString& text, const QFont& font, const QColor& ground, const QColor& pen) {
    return measureKey(text, font, 0, -1) + u'\x1f' + QString::number(ground.rgba()) + u'\x1f' +
           QString::number(pen.rgba());
}

// A frame's caption as PanelFrame::paintEvent draws it in place, at the box's top-left corner.
DrawnCaption drawCaption(const QString& text, const QFont& font, const QColor& ground, const QColor& pen,
                         const QFontMetrics& fm) {
    QImage image(fm.horizontalAdvance(text) + 4, fm.height(), QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), ground);
    p.setFont(font);
    p.setPen(pen);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return {image, p.renderHints()};
}
} // namespace

CaptionMeasures::CaptionMeasures(QList<Job> jobs) {
    QStringList keys;
    QSet<QString> seen;
    QList<Job> distinct;
    for (Job& job : jobs) {
        const QString key = measureKey(job.text, job.font, job.dpi, job.width);
        // Two frames or buttons alike (the two route entry frames) are measured once.
        const QString look = captionKey(job.text, job.font, job.ground, job.pen) + key;
        if (seen.contains(look)) continue;
        seen.insert(look);
        keys << key;
        distinct.append(std::move(job));
    }
    jobs = std::move(distinct);
    for (Job& job : jobs) {
        // A font of the thread's own: a font caches its engine for the thread that used it last, so one
        // font shared by two threads would be a race. Set otherwise and back, the copy has its own.
        const bool kerning = job.font.kerning();
        job.font.setKerning(!kerning);
        job.font.setKerning(kerning);
    }
    m_thread = std::thread([this, jobs = std::move(jobs), keys = std::move(keys)] {
        // Measured once the start-up's fonts are loaded: measuring sooner would fill the font database
        // here, reading the font configuration a second time and holding the database from the thread
        // that loads it.
        FontLoad::waitUntilLoaded();
        for (qsizetype i = 0; i < jobs.size() && !m_stopped; ++i) {
            const Job& job = jobs[i];
            const QString& key = keys[i];
            if (job.width < 0) {
                const QFontMetrics fm(job.font);
                const int advance = fm.horizontalAdvance(job.text);
                const int height = fm.height();
                DrawnCaption caption;
                if (job.ground.isValid() && job.pen.isValid())
                    caption = drawCaption(job.text, job.font, job.ground, job.pen, fm);
                const QMutexLocker lock(&measured().mutex);
                measured().advances.insert(key, advance);
                measured().heights.insert(fontKey(job.font), height);
                if (!caption.image.isNull())
                    measured().captions.insert(captionKey(job.text, job.font, job.ground, job.pen), caption);
                continue;
            }
            // The metrics a painter on a device of that resolution gives.
            QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
            const int dotsPerMetre = qRound(job.dpi / 0.0254);
            device.setDotsPerMeterX(dotsPerMetre);
            device.setDotsPerMeterY(dotsPerMetre);
            if (device.logicalDpiY() != job.dpi) continue;
            const QString wrapped =
                CaptionButton::wrapCaption(job.text, QFontMetrics(job.font, &device), job.width);
            const QMutexLocker lock(&measured().mutex);
            measured().wrapped.insert(key, wrapped);
        }
    });
}

CaptionMeasures::~CaptionMeasures() {
    if (m_thread.joinable()) m_thread.join();
}

QString CaptionMeasures::wrapped(const QString& caption, const QFont& font, int dpi, const QFontMetrics& fm,
                                 int width) {
    const QString key = measureKey(caption, font, dpi, width);
    {
        const QMutexLocker lock(&measured().mutex);
        const auto found = measured().wrapped.constFind(key);
        if (found != measured().wrapped.cend()) return *found;
    }
    const QString wrapped = CaptionButton::wrapCaption(caption, fm, width);
    const QMutexLocker lock(&measured().mutex);
    measured().wrapped.insert(key, wrapped);
    return wrapped;
}

int CaptionMeasures::advance(const QString& text, const QFont& font, const QFontMetrics& fm) {
    const QString key = measureKey(text, font, 0, -1);
    {
        const QMutexLocker lock(&measured().mutex);
        const auto found = measured().advances.constFind(key);
        if (found != measured().advances.cend()) return *found;
    }
    const int advance = fm.horizontalAdvance(text);
    const QMutexLocker lock(&measured().mutex);
    measured().advances.insert(key, advance);
    return advance;
}

int CaptionMeasures::lineHeight(const QFont& font, const QFontMetrics& fm) {
    const QString key = fontKey(font);
    {
        const QMutexLocker lock(&measured().mutex);
        const auto found = measured().heights.constFind(key);
        if (found != measured().heights.cend()) return *found;
    }
    const int height = fm.height();
    const QMutexLocker lock(&measured().mutex);
    measured().heights.insert(key, height);
    return height;
}

QImage CaptionMeasures::drawnCaption(const QString& text, const QFont& font, const QColor& ground,
                                     const QColor& pen, const QPainter& like) {
    if (looks::copyFormat(like) != QImage::Format_RGB32) return {};
    const QMutexLocker lock(&measured().mutex);
    const auto found = measured().captions.constFind(captionKey(text, font, ground, pen));
    if (found == measured().captions.cend() || found->hints != like.renderHints()) return {};
    return found->image;
}

bool SameLookWhenInactive::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate) return false;
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view || !view->palette().isEqual(QPalette::Active, QPalette::Inactive)) return false;
    // The viewport would repaint on the event too; only what lies on it (an open editor) takes it.
    const auto handOn = [event](QWidget* parent, QWidget* skipped) {
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && widget != skipped && widget->isVisible() && !widget->isWindow())
                QCoreApplication::sendEvent(widget, event);
        }
    };
    handOn(view, view->viewport());
    handOn(view->viewport(), nullptr);
    return true;
}

namespace looks {

QImage::Format copyFormat(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()) ||
        painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return QImage::Format_Invalid;
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine && engine->type() == QPaintEngine::Raster ? engine->paintDevice() : nullptr;
    if (!device) return QImage::Format_Invalid;
    if (device->devType() == QInternal::Image) {
        const QImage::Format format = static_cast<const QImage*>(device)->format();
        if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) return format;
    } else if (device->devType() == QInternal::Pixmap) {
        const auto* pixmap = static_cast<const QPixmap*>(device);
        if (pixmap->depth() == 32)
            return pixmap->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    }
    return QImage::Format_Invalid;
}

void writePalette(QDataStream& out, const QPalette& palette) {
    // Gathered first and written in one piece: a look is keyed at every paint of a list item or bar,
    // and the stream's per-number writes were most of the key's cost.
    std::array<quint32, 2 * QPalette::NColorGroups * QPalette::NColorRoles> brushes;
    size_t at = 0;
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QBrush& brush = palette.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role));
            brushes[at++] = quint32(brush.style());
            brushes[at++] = brush.color().rgba();
        }
    out.writeRawData(reinterpret_cast<const char*>(brushes.data()), int(sizeof brushes));
}

void takeState(QPainter& p, const QPainter& like) {
    p.setFont(like.font());
    p.setPen(like.pen());
    p.setBrush(like.brush());
    p.setBackground(like.background());
    p.setBackgroundMode(like.backgroundMode());
    p.setLayoutDirection(like.layoutDirection());
    p.setRenderHints(like.renderHints());
}

} // namespace looks

namespace {
constexpr int kMostLooks = 64;
} // namespace

int RepeatedLookDelegate::fontNumber(const QFont& font) const {
    // Fonts compare by what they ask for, far quicker than spelling out their keys.
    qsizetype number = m_fonts.indexOf(font);
    if (number < 0) {
        number = m_fonts.size();
        m_fonts.append(font);
    }
    return int(number);
}

void RepeatedLookDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const QWidget* viewport = view ? view->viewport() : nullptr;
    const QImage::Format format = looks::copyFormat(*painter);
    // The item lies on the viewport's own plain ground (not, say, a drag picture's clear one).
    const QBrush ground = viewport ? viewport->palette().brush(viewport->backgroundRole()) : QBrush();
    const bool copied =
        viewport && painter->device() == viewport && viewport->autoFillBackground() &&
        ground.style() == Qt::SolidPattern && ground.color().alpha() == 255 &&
        format != QImage::Format_Invalid &&
        !(item.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator)) &&
        item.backgroundBrush.style() == Qt::NoBrush && !item.rect.isEmpty();
    if (!copied) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    if (m_looks.size() >= kMostLooks || m_fonts.size() >= kMostLooks) {
        m_looks.clear();
        m_fonts.clear();
    }
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << item.text << fontNumber(item.font) << int(item.state) << item.rect.size()
            << int(item.displayAlignment) << int(item.direction) << int(item.textElideMode)
            << int(item.features) << int(item.viewItemPosition) << item.showDecorationSelected
            << quintptr(view->style()) << int(format) << ground.color().rgba() << fontNumber(painter->font())
            << painter->pen().color().rgba() << int(painter->renderHints());
        looks::writePalette(out, item.palette);
    }
    auto look = m_looks.constFind(key);
    if (look == m_looks.cend()) {
        QImage drawn(item.rect.size(), format);
        drawn.fill(ground.color());
        QPainter p(&drawn);
        looks::takeState(p, *painter);
        QStyleOptionViewItem atOrigin = option;
        atOrigin.rect.moveTopLeft(QPoint(0, 0));
        QStyledItemDelegate::paint(&p, atOrigin, index);
        p.end();
        look = m_looks.insert(key, drawn);
    }
    painter->drawImage(item.rect.topLeft(), *look);
}

HighLeftScrollBar::HighLeftScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    setInvertedAppearance(true);
    connect(this, &QAbstractSlider::actionTriggered, this, &HighLeftScrollBar::mirrorMouseStep);
}

void HighLeftScrollBar::mousePressEvent(QMouseEvent* event) {
    m_mouseDown = true;
    QScrollBar::mousePressEvent(event);
}

void HighLeftScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    m_mouseDown = false;
}

void HighLeftScrollBar::mirrorMouseStep(int action) {
    // The mouse's steps follow the arrows' places, which stay put when the bar is turned round; the
    // position the step already set is replaced by the step the other way.
    if (!m_mouseDown) return;
    const int from = value();
    switch (action) {
    case SliderSingleStepAdd:
        setSliderPosition(from - singleStep());
        break;
    case SliderSingleStepSub:
        setSliderPosition(from + singleStep());
        break;
    case SliderPageStepAdd:
        setSliderPosition(from - pageStep());
        break;
    case SliderPageStepSub:
        setSliderPosition(from + pageStep());
        break;
    default:
        break;
    }
}
