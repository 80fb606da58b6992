#pragma once
// Form1: the fare board, the program's first window. A borderless window of 756 x 234 pixels whose
// background is the panel picture; 60 fare cells sit in the picture's digit windows (5 rows of 12), a
// ticket-number label above each. The board is dragged with the left mouse button; a double-click on a
// fare cell opens the digit settings and spreads the chosen zero rule, shift and zero fill to all cells.
// Beside that the board can be drawn at a larger scale or full screen, on a chosen capture background;
// by default it is the board as designed.

#include "companion/faresizes.h"
#include "companion/platform.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <future>
#include <vector>

class ChimeiCtl_B;
class M_Degit;
class QScreen;

class Form1 : public QWidget {
    Q_OBJECT

  public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    static constexpr int kCellCount = kFareCells;
    // The design font of the ticket-number labels ("ＭＳ Ｐゴシック" 11.25 pt bold on the original
    // system), here its Japanese proportional counterpart.
    static inline const QString kLabelFontFamily = QStringLiteral("IPAPGothic");
    static constexpr qreal kLabelFontPointSize = 11.25;

    // Fare cells 1..60; cell 0 exists but stays hidden. Nullptr outside 0..60.
    M_Degit* Degit(int index) const;
    // Ticket-number labels 1..60 above the cells; label 0 exists but stays hidden. Nullptr outside 0..60.
    QLabel* lblSeiriNum(int index) const;
    // Clock cells: 0 hours, 1 minutes (2 positions each, hidden on this board). Nullptr outside 0..1.
    M_Degit* TimeDegit(int index) const;
    // The clock timer: 1000 ms, stopped until the control panel starts it.
    QTimer* Timer1() const { return m_timer; }
    // The stop-name strip. Nothing on this board shows it, yet it receives and draws every stop name.
    ChimeiCtl_B* ChimeiCtl() const { return m_chimei; }
    // Built-in panel pictures for the backlight modes OFF, ON1 and ON2 (this board has one picture for
    // all three), drawn for the board's screen pixel ratio. An index outside 0..2 gives a null picture.
    const QPixmap& imgRes(int index) const;
    // Puts up the built-in picture of backlight mode 0..2, as setPicture(imgRes(mode)) does, without
    // waiting for a picture still being drawn: a board made a moment ago shows it when it paints.
    void showBuiltInPicture(int mode);

    // The board's background picture: drawn at the top-left corner, unscaled; a larger picture is cut
    // off, a smaller one leaves the rest in the window's button-face grey. At another board scale a
    // user's picture is scaled with the board, smoothly; the built-in one is drawn at that scale.
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const;

    // Start-up set-up of the fare cells: face B, nothing lit (only the unlit pattern).
    void InitDegit();

    // The board's position as kept in the settings file, in twips.
    struct FormInfo {
        int32_t Left = 0;
        int32_t Top = 0;
    };
    void GetFormInfo(FormInfo& info) const;
    // Moves the board there, also when that is off the screen.
    void SetFormInfo(const FormInfo& info);

    // Gives the window its rounded shape (start-up does this once; the window keeps it from then on).
    void applyRegion();
    // Shut-down hook. The shape belongs to the window and goes with it, so there is nothing to free.
    void DeleteRgn();

    // The control panel, disabled while the digit settings dialog of a cell is open. A close request on
    // the board is the panel's: it asks the panel's quit question.
    void setControlPanel(QWidget* panel) { m_controlPanel = panel; }

    // One clock tick at `now`: hours to TimeDegit(0), minutes to TimeDegit(1).
    void clockTick(const QTime& now);

    // --- presentation: the board drawn at a scale, full screen, and what shows round it ---
    // The scale of the board in its window (1: the board as designed, 756 x 234). The window, its
    // shape, every child and the built-in picture are laid out and drawn anew at that size.
    void setBoardScale(qreal scale);
    qreal boardScale() const { return m_windowScale; }
    // Full screen on `screen`: the board scaled to fit it with its proportions kept, centred on the
    // background colour. Nullptr leaves full screen for the window at its own scale and place.
    void setFullScreenOn(QScreen* screen);
    bool boardFullScreen() const { return m_fullScreen; }
    // What shows outside the board's rounded shape and round a full-screen board. Black keeps the
    // window cut to its shape, as it always was; another colour fills the corners instead, so that a
    // capture of the window shows the colour there. `translucent` needs a compositing desktop.
    void setBackground(const QColor& color, bool translucent);
    QColor background() const { return m_background; }
    // The scale the board is drawn at now, and where in the window it is drawn.
    qreal contentScale() const { return m_contentScale; }
    QRect contentRect() const;
    // The board as it looks now, at its current scale, with the background in its corners.
    QImage snapshot();

  signals:
    // A right-click on the board, a cell or a label, at `globalPos`.
    void contextMenuRequested(const QPoint& globalPos);
    // The board's scale or full-screen state changed.
    void presentationChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void createLabels();
    void createCells();
    void createClock();
    void createStrip();
    void drawBuiltInPictures();
    void drawLabels(QPainter& p, const QRegion& region) const;
    // A label's text as the board draws it at its design scale, in the board's coordinates.
    struct LabelText {
        QRect place;
        QRect textRect; // in the label's own coordinates
        int flags = 0;
        QString text;
        QFont font;
        QBrush brush;
        bool operator==(const LabelText&) const = default;
    };
    // The visible labels' texts as drawLabels draws them; empty where the picture with the labels
    // drawn ahead could differ from drawing them in place.
    std::vector<LabelText> labelTextsAhead() const;
    bool picturesWithLabelsAhead() const;
    void startLabelsAhead();
    const QImage* labelsAhead();
    void startBuiltInPictures();
    void takeBuiltInPictures() const;
    void spreadDegitSettings(int index);
    void layoutContent(qreal scale, const QPoint& origin);
    void updateShape();
    bool showsBackground() const;
    bool isBuiltIn(const QPixmap& picture) const;

    std::array<QLabel*, kCellCount + 1> m_labels{};
    std::array<M_Degit*, kCellCount + 1> m_cells{};
    std::array<M_Degit*, 2> m_clock{};
    ChimeiCtl_B* m_chimei = nullptr;
    // The built-in picture, and the one the board shows, are filled in from m_drawing when first
    // needed: the board is made while the picture is drawn on a worker thread.
    mutable std::array<QPixmap, 3> m_builtIn;
    mutable QPixmap m_picture;
    mutable std::shared_future<QImage> m_drawing;
    mutable bool m_showsPendingBuiltIn = false; // m_picture is the built-in picture still being drawn
    // The picture with the labels drawn over it on a worker thread when the board is first shown, as
    // drawLabels would draw them; the paint copies it while the labels and the picture are unchanged.
    std::future<QImage> m_labelsDrawing;
    QImage m_withLabels;
    std::vector<LabelText> m_labelsDrawn;
    qint64 m_labelsPictureKey = 0; // of the picture under them; 0 for the built-in one still being drawn
    bool m_labelsAheadTried = false;
    QTimer* m_timer = nullptr;
    QPointer<QWidget> m_controlPanel;
    platform::TwipsPlace m_place; // the position as the settings file gave it, exact to the twip

    qreal m_windowScale = 1.0;  // the board's scale in its window
    qreal m_contentScale = 1.0; // the scale drawn now: the window's, or the one that fits the screen
    QPoint m_contentOrigin;     // where the board is drawn in the window (off 0, 0 only in full screen)
    bool m_fullScreen = false;
    QPoint m_windowedPos; // the window's place while it is full screen, kept as the place to save
    bool m_regionApplied = false;
    QPainter::RenderHints m_defaultRenderHints; // those of a painter as it starts
    QColor m_background = Qt::black;
    bool m_translucent = false;

    // Dragging by mouse deltas, where the window system does not move the window itself.
    bool m_dragging = false;
    QPoint m_dragOffset;
};
