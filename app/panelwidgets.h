#pragma once
// The console's own small widgets: a frame that draws its caption on the line of its border, and a
// push button whose caption wraps onto several lines like the console's tall step buttons.

#include <QColor>
#include <QDataStream>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWidget>
#include <atomic>
#include <thread>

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
    // The width the caption is drawn in, in pixels.
    int captionWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Shaping Japanese text is the dearest part of drawing the console, and a tall button's caption is
// measured once for every place it could break. The console's captions do not change while it is
// built, so they are measured ahead on a thread of their own while the other windows are built, and
// kept for the run; a paint looks its caption up. What was not measured ahead (or not yet) is measured
// where it is drawn, by the same rules and in the same font, so what is drawn never depends on the
// thread.
class CaptionMeasures {
  public:
    struct Job {
        QString text;
        QFont font;
        int dpi = 0;    // of the device it is drawn on; 0 for the font's own
        int width = -1; // the width a button's caption is wrapped to; -1 for the text's advance
        // A frame's caption is drawn ahead as well, in `pen` on `ground`, where both are given.
        QColor ground = {};
        QColor pen = {};
    };
    // Measures `jobs` on a thread; the destructor waits for it.
    explicit CaptionMeasures(QList<Job> jobs);
    ~CaptionMeasures();
    // Leaves the jobs not yet begun: from now on the paints measure for themselves, and the thread
    // no longer competes with them for the font database.
    void stop() { m_stopped = true; }
    CaptionMeasures(const CaptionMeasures&) = delete;
    CaptionMeasures& operator=(const CaptionMeasures&) = delete;

    // What CaptionButton::wrapCaption(caption, fm, width) gives, `fm` being `font` on a device of `dpi`.
    static QString wrapped(const QString& caption, const QFont& font, int dpi, const QFontMetrics& fm,
                           int width);
    // fm.horizontalAdvance(text), `fm` being the metrics of `font` at its own resolution.
    static int advance(const QString& text, const QFont& font, const QFontMetrics& fm);
    // fm.height(), `fm` being the metrics of `font` at its own resolution.
    static int lineHeight(const QFont& font, const QFontMetrics& fm);
    // A frame's caption drawn ahead as PanelFrame draws it in place with a painter `like`: `text`
    // in `pen`, centred on `ground` in a box as wide as its advance and 4 pixels, one line high, in
    // 32-bit RGB. A null image where none was drawn, or where the copy could differ from drawing it
    // in place.
    static QImage drawnCaption(const QString& text, const QFont& font, const QColor& ground,
                               const QColor& pen, const QPainter& like);

  private:
    std::atomic_bool m_stopped = false;
    std::thread m_thread;
};

// An item view repaints its whole viewport whenever its window becomes active or inactive, for the
// colours that may differ between the two. Where the view's palette is the same in both, that repaint
// draws the very same picture again: installed on such a view, this filter leaves it out and hands the
// event on to the view's children as the view itself would.
class SameLookWhenInactive : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Copies of what the style draws. A look drawn into an image of the target's own raster format and
// copied one pixel for one is the very picture drawn in place, so long as the painter neither scales
// nor blends nor draws at fractions of a pixel.
namespace looks {
// The format to draw a copy in for `painter`, or Format_Invalid where a copy could differ.
QImage::Format copyFormat(const QPainter& painter);
// Every brush of the palette, as a look's key keeps it.
void writePalette(QDataStream& out, const QPalette& palette);
// Gives `p` the state of `like` (font, pen, brush, background, direction, hints).
void takeState(QPainter& p, const QPainter& like);
} // namespace looks

// An item delegate for views whose items look alike: the console's digit lists all show one item of the
// same size, and at first all the same "0". Each look (text, state, size, font, colours, the ground
// under it) is drawn by the style once, onto the ground it lies on, and copied wherever it is drawn
// again; the style lays an item's text out four times over to draw it. Where the copy could differ
// from drawing in place (an icon, a check box, a brush of the item's own, a patterned ground, a
// scaled painter, a target other than a 32-bit raster), the item is drawn in place as before.
class RepeatedLookDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    int fontNumber(const QFont& font) const;
    mutable QHash<QByteArray, QImage> m_looks;
    mutable QList<QFont> m_fonts;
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
