#include "options/colorbutton.h"

#include "companion/colorref.h"
#include "companion/platform.h"

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    applyColor();
}

void ColorButton::setBackColor(int32_t color) {
    if (color == m_color) return;
    m_color = color;
    applyColor();
    emit backColorChanged(color);
}

// A style sheet paints the colour flat and exact in every style (a palette colour would be shaded by the
// style's bevel); the outset border keeps the look of a button that can be pressed.
void ColorButton::applyColor() {
    const QString name = platform::fromColorRef(m_color).name();
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px outset #a0a0a0; }"
                                 "QPushButton:pressed { border-style: inset; }"
                                 "QPushButton:focus { border-color: #606060; }")
                      .arg(name));
}
