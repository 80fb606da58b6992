/*
 * Turns key presses in the program's windows into clicks on the console's controls. eventFilter
 * looks the key up in the map and passes the action to trigger, which clicks a button or, with the
 * lists in front, selects a list row. controlOf repeats trigger's choices without acting on them,
 * so a change to one has to be made in the other. The list cursor, m_listRoute and m_listIndex,
 * counts only while the lists are in front. The constructor does not install the event filter; its
 * owner has to.
 */
#include "app/consolekeys.h"

#include "app/frmCtl.h"
#include "app/routeentry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

namespace {
const char* const kBaseTip = "fbBaseToolTip";
constexpr int kRouteLists = 5;
constexpr int kSectionLists = 3;
} // namespace

ConsoleKeys::ConsoleKeys(frmCtl* panel, QWidget* board, QObject* parent)
    : QObject(parent), m_panel(panel), m_board(board) {}

// Null and repeated windows are ignored. The list holds QPointers, so a destroyed window's entry
// turns null and matches nothing.
void ConsoleKeys::alsoFrom(QWidget* window) {
    if (window && !m_otherWindows.contains(window)) m_otherWindows.append(window);
}

void ConsoleKeys::setMap(KeyMap map) {
    // The map is stored first because the tool tips are built from m_map.
    m_map = std::move(map);
    showKeysInToolTips();
}

bool ConsoleKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Key presses can also reach a QWindow, which is not a QWidget; those are left to go on to the
    // widget.
    if (!widget) return false;
    QWidget* window = widget->window();
    if (window != m_panel && window != m_board && !m_otherWindows.contains(window)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const auto action = m_map.action(key->keyCombination());
    if (!action) return false;
    // A key held down (a foot switch kept pressed) is one press, not a run of steps.
    if (!key->isAutoRepeat()) trigger(*action);
    // A mapped key is consumed even when its button is disabled or it is repeating, so the focused
    // widget never acts on it too.
    return true;
}

bool ConsoleKeys::keypadInFront() const {
    // The route-entry mode names the frame sent behind: 0 the lists, so the keypad is in front.
    return m_panel->routeEntryMode() == 0;
}

bool ConsoleKeys::press(QAbstractButton* button) {
    // click() does nothing on a disabled button, so this test is what lets the caller report
    // false.
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

void ConsoleKeys::moveListCursor(bool route) {
    m_listRoute = route;
    // Choosing 系統 or 区間 again restarts at the first list, so the next digit replaces the first
    // one.
    m_listIndex = 0;
    if (QListWidget* list = route ? m_panel->List2(0) : m_panel->List3(0); list && list->isEnabled())
        list->setFocus(Qt::ShortcutFocusReason);
}

bool ConsoleKeys::listDigit(int digit) {
    QListWidget* list = m_listRoute ? m_panel->List2(m_listIndex) : m_panel->List3(m_listIndex);
    if (!list || !list->isEnabled()) return false;
    // Choosing the item is what a click on it does: the list's own handler plays its sound.
    list->setCurrentRow(digit);
    const int count = m_listRoute ? kRouteLists : kSectionLists;
    // The cursor stops at the last list. On the route side, digits 1 to 5 fill lists 0 to 4 and a
    // sixth digit overwrites list 4.
    if (m_listIndex + 1 < count) ++m_listIndex;
    QListWidget* next = m_listRoute ? m_panel->List2(m_listIndex) : m_panel->List3(m_listIndex);
    if (next) next->setFocus(Qt::ShortcutFocusReason);
    return true;
}

bool ConsoleKeys::trigger(ConsoleKey action) {
    const int a = int(action);
    // Relies on the ten digits coming first in ConsoleKey, in order: an action declared before
    // Digit0 would be taken for a digit.
    if (a <= int(ConsoleKey::Digit9)) {
        const int digit = a - int(ConsoleKey::Digit0);
        return keypadInFront() ? press(m_panel->CommandButton1(digit)) : listDigit(digit);
    }
    switch (action) {
    case ConsoleKey::Route:
    case ConsoleKey::Section: {
        const bool route = action == ConsoleKey::Route;
        if (keypadInFront()) return press(m_panel->CommandButton1(route ? 10 : 11));
        if (!m_panel->List2(0)->isEnabled()) return false;
        moveListCursor(route);
        return true;
    }
    case ConsoleKey::Reset:
        return press(m_panel->Command1(keypadInFront() ? 1 : 0));
    case ConsoleKey::DataForward:
        return press(m_panel->Command2(1));
    case ConsoleKey::DataBack:
        return press(m_panel->Command2(0));
    case ConsoleKey::TapeNext:
        return press(m_panel->cmdTapeNext());
    case ConsoleKey::TapeBack:
        return press(m_panel->cmdTapeBack());
    case ConsoleKey::TapeStop:
        return press(m_panel->cmdTapeStop());
    case ConsoleKey::BacklightOff:
    case ConsoleKey::BacklightOn1:
    case ConsoleKey::BacklightOn2:
        // The three backlight actions must stay consecutive and in Option4's order: BacklightOn2
        // is two past BacklightOff, giving Option4(2).
        return press(m_panel->Option4(a - int(ConsoleKey::BacklightOff)));
    case ConsoleKey::LateNight:
        return press(m_panel->Check2());
    case ConsoleKey::DisplayClear:
        return press(m_panel->Check1());
    case ConsoleKey::Preview:
        return press(m_panel->Check4());
    default:
        return false;
    }
}

QWidget* ConsoleKeys::controlOf(ConsoleKey action) const {
    const int a = int(action);
    const bool keypad = keypadInFront();
    if (a <= int(ConsoleKey::Digit9)) {
        const int digit = a - int(ConsoleKey::Digit0);
        if (keypad) return m_panel->CommandButton1(digit);
        return m_listRoute ? m_panel->List2(m_listIndex) : m_panel->List3(m_listIndex);
    }
    if (action == ConsoleKey::Route || action == ConsoleKey::Section) {
        // The first route list answers for both 系統 and 区間, matching the test in trigger.
        if (!keypad) return m_panel->List2(0);
        return m_panel->CommandButton1(action == ConsoleKey::Route ? 10 : 11);
    }
    switch (action) {
    case ConsoleKey::Reset:
        return m_panel->Command1(keypad ? 1 : 0);
    case ConsoleKey::DataForward:
        return m_panel->Command2(1);
    case ConsoleKey::DataBack:
        return m_panel->Command2(0);
    case ConsoleKey::TapeNext:
        return m_panel->cmdTapeNext();
    case ConsoleKey::TapeBack:
        return m_panel->cmdTapeBack();
    case ConsoleKey::TapeStop:
        return m_panel->cmdTapeStop();
    case ConsoleKey::BacklightOff:
    case ConsoleKey::BacklightOn1:
    case ConsoleKey::BacklightOn2:
        return m_panel->Option4(a - int(ConsoleKey::BacklightOff));
    case ConsoleKey::LateNight:
        return m_panel->Check2();
    case ConsoleKey::DisplayClear:
        return m_panel->Check1();
    case ConsoleKey::Preview:
        return m_panel->Check4();
    default:
        return nullptr;
    }
}

bool ConsoleKeys::digitsToRoute() const {
    // The keypad's target is kept by the panel, the lists' target by the cursor here.
    return keypadInFront() ? m_panel->KeyTarget() == routeentry::kTargetRoute : m_listRoute;
}

bool ConsoleKeys::available(ConsoleKey action) const {
    const QWidget* control = controlOf(action);
    return control && control->isEnabled();
}

void ConsoleKeys::showKeysInToolTips() {
    auto show = [this](QWidget* button, ConsoleKey action) {
        if (!button) return;
        // The tip without keys is saved on the first call only; otherwise each new map would add
        // its line below the old one.
        if (!button->property(kBaseTip).isValid()) button->setProperty(kBaseTip, button->toolTip());
        const QString base = button->property(kBaseTip).toString();
        const QStringList keys = m_map.keysOf(action);
        const QString line =
            keys.isEmpty() ? QString() : QStringLiteral("キー: ") + keys.join(QStringLiteral(", "));
        // The line break appears only when both parts exist; an action without keys gets its saved
        // tip back.
        button->setToolTip(base.isEmpty() || line.isEmpty() ? base + line : base + QLatin1Char('\n') + line);
    };
    for (int d = 0; d <= 9; ++d)
        show(m_panel->CommandButton1(d), ConsoleKey(int(ConsoleKey::Digit0) + d));
    show(m_panel->CommandButton1(10), ConsoleKey::Route);
    show(m_panel->CommandButton1(11), ConsoleKey::Section);
    // Both reset buttons name the same keys, since the frame in front decides which one is
    // clicked.
    show(m_panel->Command1(0), ConsoleKey::Reset);
    show(m_panel->Command1(1), ConsoleKey::Reset);
    show(m_panel->Command2(1), ConsoleKey::DataForward);
    show(m_panel->Command2(0), ConsoleKey::DataBack);
    show(m_panel->cmdTapeNext(), ConsoleKey::TapeNext);
    show(m_panel->cmdTapeBack(), ConsoleKey::TapeBack);
    show(m_panel->cmdTapeStop(), ConsoleKey::TapeStop);
    for (int i = 0; i < 3; ++i)
        show(m_panel->Option4(i), ConsoleKey(int(ConsoleKey::BacklightOff) + i));
    show(m_panel->Check2(), ConsoleKey::LateNight);
    show(m_panel->Check1(), ConsoleKey::DisplayClear);
    show(m_panel->Check4(), ConsoleKey::Preview);
}
