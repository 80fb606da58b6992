#include "sound/soundmodule.h"

#include "companion/messagebox.h"
#include "companion/moduleopener.h"
#include "companion/platform.h"
#include "sound/SpeechChoice.h"
#include "sound/SpeechEngine.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace soundmodule {

namespace {
moduleopener::Module module() {
    return {QStringLiteral(FB_SOUND_MODULE_FILE),
            QStringLiteral("音の部品"),
            QStringLiteral("音を鳴らせません。音も放送も出さずに動きます。\r\n"),
            FB_SOUND_TAG_FUNCTION,
            expectedTag(),
            {FB_SOUND_PROBE_FUNCTION, FB_SOUND_OPEN_FUNCTION}};
}
} // namespace

QString expectedTag() {
    return QStringLiteral(FB_SOUND_TAG(FB_VERSION));
}

QStringList moduleFolders(const QString& exeFolder) {
    return moduleopener::moduleFolders(exeFolder);
}

QString exeFolder() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString find(const QStringList& folders) {
    return moduleopener::find(QStringLiteral(FB_SOUND_MODULE_FILE), folders);
}

Opened open(const QStringList& folders) {
    const moduleopener::Opened opened = moduleopener::open(module(), folders);
    if (!opened.problem.isEmpty()) return {nullptr, nullptr, opened.problem};
    return {reinterpret_cast<FbSoundProbeFunction>(opened.functions[0]),
            reinterpret_cast<FbSoundOpenFunction>(opened.functions[1]),
            {}};
}

} // namespace soundmodule

namespace snd {

namespace {

// The module as it is being opened on a thread of its own, and the player it made.
struct Loading {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    Backend* backend = nullptr; // the module's, once open
    std::unique_ptr<SoundPlayer> player;
    QString problem;
    bool problemShown = false;
    // The sounds the channels were told to expect before the player was there, in order.
    std::vector<std::pair<QString, QString>> expected;

    // Waits until the module is open or has failed; false when `timeoutMs` (-1: no limit) passed first.
    bool waitDone(int timeoutMs = -1) {
        std::unique_lock lock(mutex);
        if (timeoutMs < 0) {
            changed.wait(lock, [this] { return done; });
            return true;
        }
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done; });
    }

    // Told once, the first time the program asks for a sound or a voice (on the user-interface thread).
    void tellProblem() {
        QString text;
        {
            std::lock_guard lock(mutex);
            if (problem.isEmpty() || problemShown) return;
            problemShown = true;
            text = problem;
        }
        MsgBox(nullptr, {text, kAppTitle, MsgIcon::Exclamation, MsgButtons::Ok, MsgResult::Ok});
    }
};

// The channels behind the module: a call made before the module is open waits for it (a sound) or is
// kept until it is (the sound a channel is to expect), as the channels themselves do while the media
// framework starts.
class ModulePlayer final : public SoundPlayer {
  public:
    ModulePlayer(std::shared_ptr<Loading> loading, std::function<void()> start, std::function<void()> finish)
        : m_loading(std::move(loading)), m_start(std::move(start)), m_finish(std::move(finish)) {}
    ~ModulePlayer() override {
        m_finish(); // the thread that opens the module is over before its player goes
        std::unique_ptr<SoundPlayer> player;
        {
            std::lock_guard lock(m_loading->mutex);
            player = std::move(m_loading->player);
        }
    }

    void PlaySnd(const QString& path, const QString& channel, bool synchronous, int16_t wait) override {
        if (SoundPlayer* p = player()) p->PlaySnd(path, channel, synchronous, wait);
    }
    void CloseAllSnd() override {
        // Nothing has played before the module is open: there is nothing to close yet.
        std::unique_lock lock(m_loading->mutex);
        SoundPlayer* p = m_loading->done ? m_loading->player.get() : nullptr;
        lock.unlock();
        if (p) p->CloseAllSnd();
    }
    void expectSnd(const QString& path, const QString& channel) override {
        m_start();
        std::unique_lock lock(m_loading->mutex);
        if (!m_loading->done) {
            m_loading->expected.emplace_back(path, channel);
            return;
        }
        SoundPlayer* p = m_loading->player.get();
        lock.unlock();
        if (p) p->expectSnd(path, channel);
    }
    bool waitUntilPrepared(int timeoutMs) const override {
        QElapsedTimer waited;
        waited.start();
        m_start();
        if (!m_loading->waitDone(timeoutMs)) return false;
        std::unique_lock lock(m_loading->mutex);
        SoundPlayer* p = m_loading->player.get();
        lock.unlock();
        return !p || p->waitUntilPrepared(int(qMax<qint64>(0, timeoutMs - waited.elapsed())));
    }

  private:
    SoundPlayer* player() {
        m_start();
        m_loading->waitDone();
        SoundPlayer* p = nullptr;
        {
            std::lock_guard lock(m_loading->mutex);
            p = m_loading->player.get();
        }
        if (!p) m_loading->tellProblem();
        return p;
    }

    std::shared_ptr<Loading> m_loading;
    std::function<void()> m_start;
    std::function<void()> m_finish;
};

// The speech engine behind the module, made there when it is first needed. Whether it can start at all
// is known beforehand from the adjustments, so that the tape group shows it as the windows come up.
class ModuleSpeech final : public SpeechEngine {
  public:
    ModuleSpeech(std::shared_ptr<Loading> loading, std::function<void()> start, SpeechEngineOptions options)
        : m_loading(std::move(loading)), m_start(std::move(start)), m_options(std::move(options)) {}

    void Speak(const QString& text) override {
        if (SpeechEngine* e = engine()) e->Speak(text);
    }
    void Stop() override {
        if (m_engine) m_engine->Stop();
    }
    int32_t IsSpeaking() override { return m_engine ? m_engine->IsSpeaking() : 0; }
    void ShowAdjustment(QWidget* owner, const QString& title) override {
        if (SpeechEngine* e = engine()) e->ShowAdjustment(owner, title);
    }
    void Prepare(const QString& text) override {
        if (SpeechEngine* e = engine()) e->Prepare(text);
    }
    void SetSpeakingHandler(std::function<void(const QString&, const QString&)> handler) override {
        m_handler = std::move(handler);
        if (m_engine) m_engine->SetSpeakingHandler(m_handler);
    }

  private:
    SpeechEngine* engine() {
        if (m_made) return m_engine.get();
        m_made = true;
        m_start();
        m_loading->waitDone();
        Backend* backend = nullptr;
        {
            std::lock_guard lock(m_loading->mutex);
            backend = m_loading->backend;
        }
        if (!backend) {
            m_loading->tellProblem();
            return nullptr;
        }
        m_engine = backend->makeSpeechEngine(m_options);
        if (m_engine && m_handler) m_engine->SetSpeakingHandler(m_handler);
        return m_engine.get();
    }

    std::shared_ptr<Loading> m_loading;
    std::function<void()> m_start;
    SpeechEngineOptions m_options;
    std::unique_ptr<SpeechEngine> m_engine;
    bool m_made = false;
    std::function<void(const QString&, const QString&)> m_handler;
};

class ModuleBackend final : public Backend {
  public:
    ~ModuleBackend() override { finish(); }

    void probeOutputInChild() override {
        if (m_probePid > 0) return;
        int pipe[2];
        int go[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return;
        // A socket rather than a pipe, so that telling a child that is gone already raises no SIGPIPE.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go) != 0) {
            ::close(pipe[0]);
            ::close(pipe[1]);
            return;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child opens the module and asks; the program itself never maps the outputs' libraries.
            // It is made now, while the program has a single thread, but waits to be told to begin: the
            // module's libraries and the outputs' probes would otherwise run beside the program's own
            // start, which they slow although they run in another process. Should the program go before
            // it says so, the child goes too.
            ::close(pipe[0]);
            ::close(go[1]);
            char begin = 0;
            ssize_t got = 0;
            while ((got = ::read(go[0], &begin, 1)) < 0 && errno == EINTR) {
            }
            if (got != 1) ::_exit(1);
            const soundmodule::Opened module =
                soundmodule::open(soundmodule::moduleFolders(soundmodule::exeFolder()));
            const char* name = module.probe ? module.probe() : "";
            char said[64];
            const int length = std::snprintf(said, sizeof said, "%s\n", name);
            const bool ok = length > 0 && ::write(pipe[1], said, size_t(length)) == length;
            // Nothing of the program's own is run on the way out: no handler, no buffered output.
            ::_exit(ok ? 0 : 1);
        }
        ::close(pipe[1]);
        ::close(go[0]);
        if (pid < 0) {
            ::close(pipe[0]);
            ::close(go[1]);
            return;
        }
        m_probePid = pid;
        m_probeAnswer = pipe[0];
        m_probeGo = go[1];
    }

    std::unique_ptr<SoundPlayer> makePlayer(SinkFactory sinkFactory) override {
        m_sinkFactory = std::move(sinkFactory);
        return std::make_unique<ModulePlayer>(
            m_loading, [this] { start(); }, [this] { finish(); });
    }

    std::unique_ptr<SpeechEngine> makeSpeechEngine(const SpeechEngineOptions& options) override {
        // No synthesiser, or no module at all: the tape shows that it cannot speak.
        if (!speech::synthCanStart(SpeechSettings::load(speech::settingsPath(options)))) return nullptr;
        if (soundmodule::find(soundmodule::moduleFolders(soundmodule::exeFolder())).isEmpty()) return nullptr;
        return std::make_unique<ModuleSpeech>(
            m_loading, [this] { start(); }, options);
    }

  private:
    // Opens the module on a thread of its own, once: its libraries are mapped, relocated and started
    // there, and its player begins making the channels ready at once. Asked first by the sound that start-up
    // tells the first channel to expect, at its very end, so that the loading does not contend with the
    // windows' own libraries and plug-ins, which the toolkit loads while they are built.
    void start() {
        if (m_thread.joinable() || m_started) return;
        m_started = true;
        // The held child begins its probe now, beside the module's loading here.
        if (m_probeGo >= 0) {
            const char begin = 1;
            while (::send(m_probeGo, &begin, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
            }
            ::close(m_probeGo);
            m_probeGo = -1;
        }
        // The player names its channels after the executable: the name is found here, on the
        // user-interface thread, before that thread asks for it.
        (void)platform::exeBaseName();
        m_thread = std::thread([loading = m_loading, sinkFactory = std::move(m_sinkFactory), pid = m_probePid,
                                answer = m_probeAnswer]() mutable {
            const soundmodule::Opened module =
                soundmodule::open(soundmodule::moduleFolders(soundmodule::exeFolder()));
            Backend* backend = module.open ? module.open(pid, answer, &platform::runWithoutInput) : nullptr;
            std::unique_ptr<SoundPlayer> player =
                backend ? backend->makePlayer(std::move(sinkFactory)) : nullptr;
            if (!backend) {
                std::fputs((module.problem + u'\n').toLocal8Bit().constData(), stderr);
                // The child's answer has nobody to read it.
                if (answer >= 0) ::close(answer);
                if (pid > 0)
                    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                    }
            }
            std::lock_guard lock(loading->mutex);
            loading->backend = backend;
            loading->problem = module.problem;
            // What was asked meanwhile is passed on in order, before any later call can overtake it.
            if (player)
                for (const auto& [path, channel] : loading->expected)
                    player->expectSnd(path, channel);
            loading->expected.clear();
            loading->player = std::move(player);
            loading->done = true;
            loading->changed.notify_all();
        });
    }

    void finish() {
        if (m_thread.joinable()) m_thread.join();
    }

    std::shared_ptr<Loading> m_loading = std::make_shared<Loading>();
    SinkFactory m_sinkFactory;
    std::thread m_thread;
    bool m_started = false;
    int m_probePid = -1;
    int m_probeAnswer = -1;
    int m_probeGo = -1;
};

} // namespace

Backend& programBackend() {
    static ModuleBackend backend;
    return backend;
}

} // namespace snd
