#pragma once
// Keys that do what the console's buttons do, whichever of the program's windows is active (the board, the
// console, and the windows added by alsoFrom, such as the stop-name strip's): each key
// of the map clicks its button, so the same handler runs with the same sounds, and a key for a button
// that is disabled does nothing. Keys typed while a dialog or message box is in front stay that
// dialog's; a key pressed during a blocking pause waits, as a click does.

#include "app/keymap.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;
class frmCtl;

class ConsoleKeys : public QObject {
    Q_OBJECT
  public:
    ConsoleKeys(frmCtl* panel, QWidget* board, QObject* parent = nullptr);

    // Keys typed in `window` (a top-level window of the program) reach the console as well.
    void alsoFrom(QWidget* window);

    // The map in force; each console button's tool tip names its keys.
    void setMap(KeyMap map);
    const KeyMap& map() const { return m_map; }

    // Does what the action's button does when it is clicked now; false when that button would take no
    // click (disabled, or behind the other entry frame).
    bool trigger(ConsoleKey action);
    // Whether trigger(action) would do anything now, without doing it.
    bool available(ConsoleKey action) const;
    // Where the next digit goes: the route number (true) or the start section.
    bool digitsToRoute() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool keypadInFront() const;
    // The button a key clicks with the keypad in front, or the control whose state decides it.
    QWidget* controlOf(ConsoleKey action) const;
    bool press(QAbstractButton* button);
    bool listDigit(int digit);
    void moveListCursor(bool route);
    void showKeysInToolTips();

    frmCtl* m_panel;
    QPointer<QWidget> m_board;
    QList<QPointer<QWidget>> m_otherWindows;
    KeyMap m_map;
    // With the digit lists in front, where the next digit goes: a route list (0..4) or a section list
    // (0..2). Digits typed before 系統 or 区間 go to the section, as on the keypad.
    bool m_listRoute = false;
    int m_listIndex = 0;
};
