#pragma once
// Named pipes put where a reader expects a file, with a watchdog: a reader that waits on the pipe is let go
// after a few seconds (the watchdog opens the pipe's other end) and the test sees that it waited, so a
// fault fails the test instead of hanging it.

#include <QFile>
#include <QString>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class PipeWatch {
  public:
    // Makes the pipe at `path` (nothing when `path` is empty) and watches it for `seconds`.
    explicit PipeWatch(const QString& path, int seconds = 3) : m_state(std::make_shared<State>()) {
        m_state->path = QFile::encodeName(path);
        if (!path.isEmpty()) m_state->made = ::mkfifo(m_state->path.constData(), 0600) == 0;
        m_thread = std::thread([state = m_state, seconds] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (!state->done && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Past the time: whoever waits in open() on the pipe is let go, again and again until done.
            while (!state->done) {
                const int fd = ::open(state->path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    state->released = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~PipeWatch() {
        m_state->done = true;
        m_thread.join();
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    bool made() const { return m_state->made; }
    // True when something waited on the pipe until the watchdog let it go.
    bool waited() {
        m_state->done = true;
        m_thread.join();
        m_thread = std::thread([] {});
        return m_state->released;
    }

  private:
    struct State {
        QByteArray path;
        bool made = false;
        std::atomic<bool> done{false};
        std::atomic<bool> released{false};
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
