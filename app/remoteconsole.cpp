/*
 * Turns key names from the remote side into console actions, and gathers what the panel, fare
 * table and tape hold into one remote::State. Nothing is cached, so two calls to state() may
 * differ. Presses and the enabled flags share dialogInFront(), so while a dialog is up keys are
 * both refused and reported as disabled.
 */
#include "app/remoteconsole.h"

#include "app/consolekeys.h"
#include "app/faretable.h"
#include "app/frmCtl.h"
#include "app/keymap.h"
#include "app/routeentry.h"
#include "companion/platform.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlM_Tape.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>

namespace {
// A dialog or message box in front takes every click for itself, so the console takes none.
bool dialogInFront() {
    return QApplication::activeModalWidget() != nullptr;
}

QString selectedItem(const QListWidget* list) {
    // A null list counts as one without a selection; either way the caller gets an empty string,
    // which adds no digit when joined.
    const QList<QListWidgetItem*> items = list ? list->selectedItems() : QList<QListWidgetItem*>();
    return items.isEmpty() ? QString() : items.first()->text();
}
} // namespace

RemoteConsole::RemoteConsole(ConsoleKeys& keys, frmCtl& panel, DataIo& fares, mdlM_Tape& tape)
    : m_keys(keys), m_panel(panel), m_fares(fares), m_tape(tape) {}

bool RemoteConsole::press(const QString& key) {
    const auto action = KeyMap::actionFromName(key);
    // The test for an empty action must come first, since the next one dereferences it.
    if (!action || *action == ConsoleKey::Preview || dialogInFront()) return false;
    return m_keys.trigger(*action);
}

remote::State RemoteConsole::state() {
    remote::State s;
    // What the frame in front shows: the keypad's two boxes, or the digit lists' choices.
    if (m_panel.routeEntryMode() == 0) {
        s.route = m_panel.Label2(0)->text();
        s.section = m_panel.Label2(2)->text();
    } else {
        QStringList route, section;
        for (int i = 0; i < routeentry::kRouteDigits; ++i)
            route << selectedItem(m_panel.List2(i));
        for (int i = 0; i < routeentry::kSectionDigits; ++i)
            section << selectedItem(m_panel.List3(i));
        // Unselected lists vanish instead of leaving a gap: choices of nothing, nothing, 1, 2, 3
        // give "123".
        s.route = routeentry::joinSelected(route);
        s.section = routeentry::joinSelected(section);
    }
    s.entry = m_keys.digitsToRoute() ? QStringLiteral("系統") : QStringLiteral("区間");
    // A route is set once the step buttons take clicks; before that there is no stop to name.
    if (m_fares.StopCount > 0 && !m_panel.routeFile().isEmpty()) {
        const int16_t stop = m_fares.CurrentStop;
        s.stop = m_fares.row(stop).Chimei;
        // The last stop has no successor: with 12 stops, stop 11 names row 12 as next, while stop
        // 12 leaves `next` empty.
        if (stop < m_fares.StopCount) s.next = m_fares.row(int16_t(stop + 1)).Chimei;
    }
    if (m_tape.TapePos() >= 1 && m_tape.TapePos() <= m_tape.TapeCount())
        s.tape = m_tape.Entry(m_tape.TapePos()).Text;
    s.playing = m_tape.engine() && m_tape.engine()->IsSpeaking() != 0;
    static const QString modes[] = {QStringLiteral("off"), QStringLiteral("on1"), QStringLiteral("on2")};
    const int mode = m_panel.backlightMode();
    // A mode outside 0 to 2 is reported as "off", which also keeps the index inside the array.
    s.backlight = mode >= 0 && mode <= 2 ? modes[mode] : modes[0];
    s.lateNight = m_panel.Check2()->isChecked();
    // Asked once, so that every key in this state is judged by the same answer.
    const bool dialog = dialogInFront();
    for (const QString& name : remote::keyNames()) {
        const auto action = KeyMap::actionFromName(name);
        // One flag is added for each name, unknown ones included, so the flags stay in step with
        // remote::keyNames().
        s.enabled << (!dialog && action && m_keys.available(*action));
    }
    return s;
}

bool RemoteConsole::inputHeld() {
    return platform::inputHeld();
}

void RemoteConsole::whenInputTaken(QObject* context, std::function<void()> run) {
    platform::whenInputTaken(context, std::move(run));
}
