/*
 * Draws and measures captions that take more than one line, which the stock buttons would set on
 * one. In both classes the style still draws the button's own parts, while the caption is painted
 * separately with word wrap. Measuring and painting share a helper, pageLines() for the push
 * button and textRect() for the radio button, and the same text flags, so the height asked for in
 * the size hint is the height the painted text takes. Change the flags or padding in one place
 * only and captions get clipped.
 */
#include "options/wrapbuttons.h"

#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace {
constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;
constexpr int kPushPadding = 4;

// The caption breaks into lines at its ideographic spaces; a line still too long wraps by itself.
QString pageLines(const QString& caption) {
    static const QRegularExpression spaces(QStringLiteral("\\x{3000}+"));
    // Skipping empty parts means that leading or trailing spaces add no blank line.
    return caption.split(spaces, Qt::SkipEmptyParts).join(u'\n');
}
} // namespace

WrapPushButton::WrapPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

QSize WrapPushButton::sizeHint() const {
    // The width stays that of the stock hint, and only the height is worked out anew. The 10000 is
    // just a height no caption reaches. Two lines of 15 pixels give 30 + 2 * 4 + 6 = 44.
    const int width = QPushButton::sizeHint().width();
    const QRect r = fontMetrics().boundingRect(QRect(0, 0, width, 10000), kTextFlags | Qt::AlignCenter,
                                               pageLines(text()));
    return {width, r.height() + 2 * kPushPadding + 6};
}

void WrapPushButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // With its text cleared the style draws only the button's frame and background; otherwise the
    // one-line caption would show beneath the wrapped one.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    const QRect area = rect().adjusted(kPushPadding, kPushPadding, -kPushPadding, -kPushPadding);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(area, kTextFlags | Qt::AlignCenter, pageLines(text()));
}

WrapRadioButton::WrapRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    // sizePolicy() returns a copy, so the changed policy has to be set again.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The caption begins where the style puts a one-line caption and wraps within the rest of the width.
QRect WrapRadioButton::textRect(int width) const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Only the left edge of the style's answer is used, so the current height put in here does not
    // affect the result. The width is kept at 1 or more even when the button is narrower than its
    // indicator.
    opt.rect = QRect(0, 0, width, height());
    const QRect single = style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, this);
    const int left = single.left();
    const QRect r = fontMetrics().boundingRect(QRect(left, 0, std::max(1, width - left), 10000),
                                               kTextFlags | Qt::AlignLeft | Qt::AlignTop, text());
    return {left, 0, std::max(1, width - left), r.height()};
}

int WrapRadioButton::heightForWidth(int width) const {
    // The 2 extra pixels are those paintEvent() uses: the text is drawn one pixel lower, and the
    // focus frame ends two below it. A caption 34 pixels high thus needs 36.
    return std::max(QRadioButton::sizeHint().height(), textRect(width).height() + 2);
}

QSize WrapRadioButton::sizeHint() const {
    const QSize one = QRadioButton::sizeHint();
    return {one.width(), heightForWidth(one.width())};
}

void WrapRadioButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &opt, this);
    const int lineHeight = fontMetrics().height();
    // Centres the indicator on the first line, not on the whole caption. A line of 20 and an
    // indicator of 13 give (20 - 13) / 2 + 1 = 4; an indicator taller than the line starts at 1.
    opt.rect = QRect(0, std::max(0, (lineHeight - indicator) / 2) + 1, indicator, indicator);
    p.drawPrimitive(QStyle::PE_IndicatorRadioButton, opt);

    const QRect text = textRect(width());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(text.adjusted(0, 1, 0, 1), kTextFlags | Qt::AlignLeft | Qt::AlignTop, this->text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = text.adjusted(-1, 0, 1, 2);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// The whole caption is clickable, not only its first line.
bool WrapRadioButton::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}
