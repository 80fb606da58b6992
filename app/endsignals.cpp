#include "app/endsignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace endsignals {

namespace {

int g_pipe[2] = {-1, -1};
// Lock-free, so safe in a handler, and atomic across threads: any thread may take a signal.
std::atomic_flag g_received = ATOMIC_FLAG_INIT;

// Async-signal-safe only: a flag, one write, _exit.
void onSignal(int sig) {
    if (g_received.test_and_set()) _exit(secondSignalStatus(sig));
    const int saved = errno;
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

bool install(QObject* parent, std::function<void()> onEnd) {
    if (g_pipe[0] >= 0) return false; // once per process
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) return false;

    auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [notifier, onEnd = std::move(onEnd)] {
        char byte = 0;
        while (read(g_pipe[1], &byte, 1) > 0) {
        }
        notifier->setEnabled(false);
        if (onEnd) onEnd();
    });

    // While one of the handlers runs, the other two wait: the flag is set before a second one looks.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        // A hang-up or interrupt ignored by whoever started the program (nohup, a background job) stays
        // ignored.
        struct sigaction before = {};
        if (sig != SIGTERM && sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
    return true;
}

} // namespace endsignals
