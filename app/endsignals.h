#pragma once
// The ends of the program that nobody answers: SIGTERM, SIGHUP and SIGINT (logout, shutdown, a
// terminal's Ctrl+C). The signal handler only writes one byte to a socket pair; the reading end is
// watched on the user-interface thread, where the shut-down runs. A second signal, once the first has
// come, ends the process at once. A hang-up or interrupt that was ignored when the program started
// stays ignored.

#include <QObject>
#include <functional>

namespace endsignals {

// Installs the handlers. `onEnd` runs once, on the thread of `parent`, for the first signal. Returns false
// (and installs nothing) when the socket pair cannot be made.
bool install(QObject* parent, std::function<void()> onEnd);

// The exit status of a process ended by the second signal `sig`: 128 + sig, as shells report it.
constexpr int secondSignalStatus(int sig) {
    return 128 + sig;
}

} // namespace endsignals
