#pragma once
// ChimeiCtl_B: the dot-matrix stop-name strip. A narrow column (the viewport) shows a canvas on which
// the name is drawn once, top to bottom, each character as a 16 x 16 pattern of single dots. A name of
// seven cells or more does not fit: its canvas rises through the column, pass after pass, until the
// next name stops it. The scroll is an animation on a timer, so SetChimei returns at once and the rest
// of the program stays responsive while a name moves.

#include "companion/propertybag.h"
#include "strip/chimeicell.h"
#include "strip/glyphprinter.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

class ChimeiCanvas;

class ChimeiCtl_B : public QWidget {
    Q_OBJECT

  public:
    explicit ChimeiCtl_B(QWidget* parent = nullptr);
    ~ChimeiCtl_B() override;

    // Defaults under which the properties are stored (colours are 0x00BBGGRR).
    static constexpr int32_t kDefaultBackColor = 0x808080;
    static constexpr int32_t kDefaultForeColor = 0xBEFF;
    static constexpr int16_t kDefaultSpeed = 5;
    static constexpr int32_t kDefaultScrollStartWait = 1500;
    static constexpr int16_t kDefaultMode = 2;
    static constexpr int16_t kDefaultAppearance = 1;
    static constexpr int16_t kDefaultFontMode = 0;
    static constexpr bool kDefaultFontBold = false;
    // Values of a newly placed strip.
    static constexpr int32_t kNewBackColor = 0x404040;
    static constexpr int32_t kNewForeColor = 0x80C0FF;

    static constexpr int kWidth = 35;
    static constexpr int kHeight = 192;
    // Scroll steps per second. Each step moves the canvas Speed / 200 pixels; steps are taken in batches
    // on every animation frame, so the motion does not depend on how fast the machine repaints.
    static constexpr int kStepsPerSecond = 1000;
    static constexpr int kFrameMs = 16;
    // Steps are not made up for longer than this: while the program is blocked (a sound played to its
    // end, the lamp test) the name stands still, as it always has, instead of jumping on afterwards.
    static constexpr int kMaxCatchUpMs = 100;

    // Shows `strText` on the strip: clears it, draws every cell, and for a name of seven cells or more
    // starts the scroll. An empty text clears the strip and leaves a running scroll alone.
    void SetChimei(const QString& strText);
    // Draws one cell's text as dots with the cell's top-left corner at canvas pixel (X, Y). A substituted
    // text (the long vowel mark) is handed back in strText.
    void DrawDot16(int32_t& X, int32_t& Y, QString& strText);
    // Repaints the canvas.
    void Refresh();

    // Ground of canvas and viewport; setting it clears what the strip shows.
    int32_t BackColor() const { return m_backColor; }
    void setBackColor(int32_t color);
    // Colour of the dots; dots already drawn keep theirs until the next name.
    int32_t ForeColor() const { return m_foreColor; }
    void setForeColor(int32_t color);
    // Scroll step in 1/200 pixel; a running scroll uses the new value at its next step.
    int16_t Speed() const { return m_speed; }
    void setSpeed(int16_t speed);
    // Pause before every scroll pass, in milliseconds; read at the start of each pause. A negative value
    // pauses as 0.
    int32_t ScrollStartWait() const { return m_scrollStartWait; }
    void setScrollStartWait(int32_t ms);
    // Spacing of two-cell names (2: tops at 48 and 112, otherwise 32 and 128); acts with the next name.
    int16_t Mode() const { return m_mode; }
    void setMode(int16_t mode);
    // 0 flat, otherwise a sunken border; resizes the viewport (35 x 185 or 37 x 195) and clears the strip.
    int16_t Appearance() const { return m_appearance; }
    void setAppearance(int16_t appearance);
    // Face rule 0..4 by cell code; acts with the next name.
    int16_t FontMode() const { return m_fontMode; }
    void setFontMode(int16_t fontMode);
    bool FontBold() const { return m_fontBold; }
    void setFontBold(bool bold);

    // Stored design properties. Load takes every value as read and sets the border style without
    // resizing the viewport; save omits values equal to their defaults.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    // The settings of a newly placed strip.
    void InitProperties();

    // Ends a running scroll at once and puts the canvas back at the top (shut-down).
    void stopScroll();
    bool isScrolling() const { return m_phase != Phase::Idle; }

    // What the strip holds, for tests and pictures.
    const QImage& canvasImage() const { return m_canvasImage; }
    int canvasTop() const;
    double scrollPosition() const { return m_position; }
    QSize viewportSize() const;
    QString text() const { return m_text; }

    // What another window needs to draw the strip as it stands, in the strip's own pixels: the viewport
    // (with its border when Appearance is not 0), the area inside the border that clips the canvas, the
    // palette the border is drawn in, and the canvas top with the fraction of a pixel that a running
    // scroll has reached.
    QRect viewportGeometry() const;
    QRect clientGeometry() const;
    QPalette viewportPalette() const;
    double exactCanvasTop() const;

    // Another window shows what this strip draws (the strip window), so its scroll runs while the strip
    // itself is hidden, exactly as it would on screen. Off again, a hidden strip stops waking the program.
    void setShownElsewhere(bool shown);
    bool isShownElsewhere() const { return m_shownElsewhere; }

    // The scroll's time source in milliseconds (a monotonic clock unless a test sets one). The timer calls
    // advanceScroll(), which takes every step due by the clock's time; tests call it after moving a fake
    // clock on.
    using Clock = std::function<qint64()>;
    void setScrollClock(Clock clock);
    void advanceScroll();

  signals:
    // A stored property changed; `key` is its stored name ("BackColor", "Speed", ...).
    void propertyChanged(const QString& key);
    // The strip's picture changed: dots drawn, the canvas cleared or resized, the ground, border or
    // viewport changed. Not sent for a move of the canvas alone.
    void pictureChanged();
    // The canvas moved (a scroll step, a new pass, back to the top).
    void canvasMoved();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    enum class Phase { Idle, Pausing, Moving };

    void applyBackColor(int32_t color);
    void applyBorder(int16_t appearance);
    void clearCanvas();
    void resizeCanvas(int height);
    void placeCanvas(double top);
    void startScroll();
    void endScroll(bool backToTop);
    void beginPause(qint64 from);
    void armTimer(qint64 delayMs);
    void processPendingEvents();
    int viewportHeight() const;
    qint64 now() const;

    // Surfaces: the viewport (Picture2) clips the canvas (Picture1); the glyph cell (Picture3) is an
    // image the printer writes one cell on before it is sampled.
    QFrame* m_viewport = nullptr;
    QWidget* m_client = nullptr;
    ChimeiCanvas* m_canvas = nullptr;
    QImage m_canvasImage;
    QImage m_glyphCell;
    chimei::GlyphPrinter m_printer;

    int32_t m_backColor = kNewBackColor;
    int32_t m_foreColor = kNewForeColor;
    int16_t m_speed = kDefaultSpeed;
    int32_t m_scrollStartWait = kDefaultScrollStartWait;
    int16_t m_mode = kDefaultMode;
    int16_t m_appearance = kDefaultAppearance;
    int16_t m_fontMode = kDefaultFontMode;
    bool m_fontBold = kDefaultFontBold;
    QString m_text;

    // The scroll: ScrollStopped is true whenever no scroll may go on.
    bool m_scrollStopped = true;
    Phase m_phase = Phase::Idle;
    bool m_firstPass = false;
    bool m_shownElsewhere = false;
    double m_position = 0;    // canvas top in pixels, fractions kept
    qint64 m_pauseEnd = 0;    // clock time the current pause ends
    qint64 m_stepsDoneTo = 0; // clock time up to which steps have been taken
    quint64 m_nameSerial = 0; // counts names set, so a name set meanwhile is not overtaken
    QTimer m_timer;
    QElapsedTimer m_monotonic;
    Clock m_clock;
};
