#pragma once
// The console's own small widgets: a frame that draws its caption on the line of its border, and a
// push button whose caption wraps onto several lines like the console's tall step buttons.

#include <QColor>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

// A frame with an etched border and its caption on the top line, filled with its own colour.
// Double-clicking its bare surface (not one of its controls) is reported as surfaceDoubleClicked().
class PanelFrame : public QWidget {
    Q_OBJECT
  public:
    explicit PanelFrame(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    void setColors(const QColor& background, const QColor& text);
    QColor background() const { return m_background; }
    QColor textColor() const { return m_text; }
    // Whether to draw the border at all (the scroll settings frame has none).
    void setBorderShown(bool shown);

  signals:
    void surfaceDoubleClicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QString m_caption;
    QColor m_background = Qt::black;
    QColor m_text = Qt::white;
    bool m_border = true;
};

// A push button whose face has its own colour and whose caption is word-wrapped and centred.
class CaptionButton : public QPushButton {
    Q_OBJECT
  public:
    explicit CaptionButton(const QString& text, QWidget* parent = nullptr);
    void setFaceColor(const QColor& face);
    void setTextColor(const QColor& text);
    // The caption as drawn in `width` pixels: one line, or two broken where a Japanese caption breaks.
    static QString wrapCaption(const QString& caption, const QFontMetrics& fm, int width);
    // The caption's colour on `face` while the button is disabled.
    static QColor disabledCaptionColor(const QColor& face);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A horizontal scroll bar whose high end lies at the left. Its arrows and trough step towards the end
// they point at, as its arrow keys already do.
class HighLeftScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    explicit HighLeftScrollBar(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void mirrorMouseStep(int action);
    bool m_mouseDown = false;
};
