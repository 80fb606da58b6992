#pragma once
// The strip window "停名表示器": a top-level window of its own that shows the board's stop-name strip,
// which the board itself keeps hidden. It draws what the strip holds at a scale of its own: every dot
// of the strip's canvas as a square of the scale's size, the ground and the viewport's border as bands
// of it, so the picture stays as sharp at 3 x as at 1 x. At scale 1 it shows exactly the strip's pixels.
//
// The window follows the strip through the strip's change signals and draws only while it is shown. Its
// being shown is what lets the hidden strip's scroll run; hidden or closed, it costs no wake-ups.

#include <QImage>
#include <QPointer>
#include <QWidget>

class ChimeiCtl_B;

class StripWindow : public QWidget {
    Q_OBJECT

  public:
    explicit StripWindow(ChimeiCtl_B* strip, QWidget* parent = nullptr);
    ~StripWindow() override;

    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 16.0;

    // The factor the strip is drawn at (1, 1.5, 2, 3, 4, or the board's fit factor). The window takes
    // the size that scale gives and cannot be resized otherwise. A factor that is not a number or lies
    // outside kMinScale..kMaxScale is brought within it; 0 or less gives 1.
    void setScale(double factor);
    double scale() const { return m_scale; }
    // The window's size at `factor`, frame excluded.
    static QSize sizeAt(QSize stripSize, double factor);

  signals:
    // The user closed the window (its close button, the window manager): not sent when the program
    // hides it on the way out.
    void closedByUser();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void followPicture();
    void followMove();
    void fitToStrip();
    double deviceScale() const;
    int canvasTopAt(double deviceScale) const;
    const QImage& canvasPicture(double deviceScale);

    QPointer<ChimeiCtl_B> m_strip;
    double m_scale = 1.0;
    // The strip's canvas drawn at the device scale, rebuilt when the strip's picture changes; its
    // position is applied at each paint, so a scroll step costs one copy of it.
    QImage m_canvasPicture;
    double m_pictureScale = 0;
    bool m_pictureValid = false;
    int m_paintedTop = 0;
};
