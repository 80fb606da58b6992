#pragma once
// A colour button of the options dialog: a plain push button whose background is the colour it holds.
// The colour is a 0x00BBGGRR reference, the form every colour of the program is kept in.

#include <QPushButton>
#include <cstdint>

class ColorButton : public QPushButton {
    Q_OBJECT
  public:
    explicit ColorButton(QWidget* parent = nullptr);

    int32_t BackColor() const { return m_color; }
    void setBackColor(int32_t color);

  signals:
    void backColorChanged(int32_t color);

  private:
    void applyColor();

    int32_t m_color = 0;
};
