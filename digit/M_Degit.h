#pragma once
// M_Degit: one seven-segment number cell of the fare board. Every position always shows its unlit "8"
// in BaseForeColor; the value is drawn over it, right-aligned, in DegitForeColor. The face is painted
// into one cached pixmap (at the widget's device pixel ratio) whenever a repainting property changes;
// paintEvent only copies it to the screen.

#include "companion/propertybag.h"

#include <QImage>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>

class M_Degit : public QWidget {
    Q_OBJECT

  public:
    explicit M_Degit(QWidget* parent = nullptr);
    ~M_Degit() override;

    // Defaults of the stored properties (colours are 0x00BBGGRR).
    static constexpr int32_t kDefaultBaseForeColor = 0x969696;
    static constexpr int32_t kDefaultDegitForeColor = 0x72D2F8;
    static constexpr int32_t kDefaultBackColor = 0x808080;
    static constexpr int16_t kDefaultKeta = 4;
    static constexpr bool kDefaultUserSet = true;

    // Unlit pattern colour; repaints.
    int32_t BaseForeColor() const { return m_baseForeColor; }
    void setBaseForeColor(int32_t color);
    // Lit digit colour; repaints.
    int32_t DegitForeColor() const { return m_degitForeColor; }
    void setDegitForeColor(int32_t color);
    // Zero-fill width, kept at most Keta; shows at the next repaint.
    int16_t FillZero() const { return m_fillZero; }
    void setFillZero(int16_t fillZero);
    // Zero rule 0-3 (values of 4 and above store 0, negatives mean "no rewrite"); shows at the next repaint.
    int16_t ZeroMode() const { return m_zeroMode; }
    void setZeroMode(int16_t zeroMode);
    // Positions the value is moved left, kept in 0..Keta-1; shows at the next repaint.
    int16_t Shift() const { return m_shift; }
    void setShift(int16_t shift);
    // Number of positions, 1..15 (anything else stores 4); resizes and repaints.
    int16_t Keta() const { return m_keta; }
    void setKeta(int16_t keta);
    // Size class 0-3 (anything else stores 0); resizes and repaints.
    int16_t DegitSize() const { return m_degitSize; }
    void setDegitSize(int16_t degitSize);
    // Face style: 1 = B, 2 = C, anything else = A; repaints.
    int16_t DegitStyle() const { return m_degitStyle; }
    void setDegitStyle(int16_t degitStyle);
    // The value shown: invalid QVariant = empty, short = 16-bit, int = 32-bit, double, or QString text.
    QVariant Value() const { return m_value; }
    void setValue(const QVariant& value);
    // Whether a double-click on a board cell opens the digit settings dialog.
    bool UserSet() const { return m_userSet; }
    void setUserSet(bool userSet);
    // Background of the face; repaints.
    int32_t BackColor() const { return m_backColor; }
    void setBackColor(int32_t color);

    // The size the cell is drawn at, as a factor of its design size (1: as designed). The face is
    // drawn anew at the scaled size, never stretched, so its segments stay on whole device pixels.
    qreal drawScale() const { return m_drawScale; }
    void setDrawScale(qreal scale);

    // The owner handle passed to the companion dialogs.
    QWidget* hwnd() { return this; }

    // -1 shows the lamp test (every position lit as 8); any other value blanks the cell. ZeroMode, Shift
    // and FillZero are the same afterwards.
    void ResetDegit(int16_t nMode);

    // Opens the digit settings dialog; the three values it returns are stored as they come, then the
    // cell repaints. Returns the dialog's result (1 = accepted).
    int32_t ShowSetDlg();

    // Draws the face: value through the zero rule, fill, shift and cut to Keta, right-aligned over the
    // unlit pattern. Callers pass Value, BaseForeColor and DegitForeColor.
    void DrawDegit(const QVariant& value, int32_t baseForeColor, int32_t degitForeColor);

    // Stored design properties. Load stores every value as read (no range check) and does not repaint;
    // save omits values equal to their defaults.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    // The settings of a new cell (no stored data). No repaint.
    void InitProperties();

    // The text the face shows in its positions, right-aligned (for tests and accessibility).
    QString shownText() const { return m_face.text; }

    QSize sizeHint() const override;

  signals:
    void DblClick();
    // A stored property changed; `key` is its stored name ("Keta", "Value", ...).
    void propertyChanged(const QString& key);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Everything that decides what the face looks like, so the face can be painted again at another
    // size or pixel ratio and an unchanged face is not repainted.
    struct Face {
        QString text;      // lit characters, right-aligned
        int positions = 0; // unlit "8" positions drawn from the left edge
        int32_t unlit = 0;
        int32_t lit = 0;
        int32_t back = kDefaultBackColor;
        int16_t style = 0;
        int16_t sizeClass = 0;
        bool bold = true;
        int charExtra = 0;
        bool operator==(const Face&) const = default;
    };

    void markChanged(const QString& key);
    void repaintFace();
    void resizeToKeta();
    void renderFace(qreal dpr);
    void paintFace(qreal dpr);
    QSize facePixels(qreal dpr) const;

    bool m_userSet = kDefaultUserSet;
    int32_t m_baseForeColor = kDefaultBaseForeColor;
    int32_t m_degitForeColor = kDefaultDegitForeColor;
    int16_t m_fillZero = 0;
    int16_t m_zeroMode = 0;
    int16_t m_shift = 0;
    int16_t m_keta = kDefaultKeta;
    int16_t m_degitSize = 0;
    int16_t m_degitStyle = 0;
    QVariant m_value = QVariant::fromValue<int16_t>(0);
    int32_t m_backColor = kDefaultBackColor;
    // Drawing as this platform does it: bold faces, no extra spacing between characters.
    bool m_bold = true;
    int m_charExtra = 0;
    qreal m_drawScale = 1.0;

    Face m_face;    // what the face shows
    QImage m_image; // the face painted at the current size and pixel ratio; null = paint again
};
