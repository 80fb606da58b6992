#pragma once
// Buttons whose captions break into lines as the dialog's long captions need: the page buttons, whose
// captions break at their ideographic spaces, and the option buttons with a sentence for a caption.
// text() stays the caption exactly as given; only the drawing wraps it.

#include <QPushButton>
#include <QRadioButton>

class WrapPushButton : public QPushButton {
    Q_OBJECT
  public:
    explicit WrapPushButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class WrapRadioButton : public QRadioButton {
    Q_OBJECT
  public:
    explicit WrapRadioButton(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    QRect textRect(int width) const;
};
