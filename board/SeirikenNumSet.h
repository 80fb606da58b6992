#pragma once
// Writing the ticket-number labels of the board in one of the twelve label styles, and the board's
// start-up defaults of labels, label colours and panel picture.

#include <QObject>
#include <cstdint>
#include <functional>

class Form1;
class QLabel;
class QWidget;

// Writes the labels of `style` (0..11) with the two-digit flag (any value but 0 puts a leading zero on
// one-digit numbers) and gives label 1 its font and size. A label that is not there ends the writing
// with a message; the labels written before it keep their new texts.
void SeirikenNumSet(Form1& board, int16_t style, int16_t twoDigits);

// The same over any set of labels: `label(i)` gives label i (1..60), nullptr when it is missing.
// Messages appear over `owner`.
using SeirikenLabelLookup = std::function<QLabel*(int index)>;
void SeirikenNumSet(const SeirikenLabelLookup& label, QWidget* owner, int16_t style, int16_t twoDigits);

// The start-up defaults of the labels, the label colours and the panel picture. Two of them are the options
// dialog's, which the board does not know: the check box that shows the labels (Check1) and the label
// colour buttons of the three backlight modes (Command5(0..2)). Those go out as signals, connected by
// whoever builds the windows; unconnected, only the board's own defaults apply.
class SeirikenDefaults : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // In this order: labels shown, the label colours of OFF, ON1 and ON2, the built-in panel picture of
    // OFF on the board, the labels in style 0 without leading zeros.
    void SetDefaultInfo(Form1& board);

  signals:
    void labelsShownChanged(bool shown);
    void labelColorChanged(int mode, int32_t color);
};
