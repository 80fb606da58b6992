#pragma once
// The ticket preview picture of the control panel: a white panel that keeps its image between paints,
// drawn into by the ticket plug-in at each stop shown. A right-button press pops up its menu, whose one
// item copies the ticket to the clipboard as a picture.

#include <QImage>
#include <QWidget>

class QAction;
class QMenu;

class SeirikenPreview : public QWidget {
    Q_OBJECT
  public:
    explicit SeirikenPreview(QWidget* parent = nullptr);

    // Sizes the panel and its image to `width` x `height` pixels; the image starts white.
    void setPreviewSize(int width, int height);

    // The persistent image that the plug-in draws into; repaint() shows what was drawn.
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

    // Clears the image to white.
    void clear();

    QMenu* MnuHide() const { return m_menu; }
    QAction* MnuHideCopy() const { return m_copy; }

  signals:
    // The panel took a new size (a plug-in was chosen).
    void previewSizeChanged();

  public slots:
    // Empties the clipboard and puts the ticket on it as a picture.
    void MnuHideCopy_Click();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void makeImage();

    QImage m_image;
    QMenu* m_menu = nullptr;
    QAction* m_copy = nullptr;
};
