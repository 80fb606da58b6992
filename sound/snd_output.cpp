#include "sound/snd_output.h"

#include "companion/platform.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <gst/gst.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace snd {

namespace {
// playbin's flags: audio only.
constexpr guint kPlayFlagAudio = 0x2;
} // namespace

namespace {
std::atomic<PauseRunner> pauseRunner{&platform::runWithoutInput};
} // namespace

void setPauseRunner(PauseRunner runner) {
    pauseRunner.store(runner ? runner : &platform::runWithoutInput);
}

void runPause(QEventLoop& loop) {
    pauseRunner.load()(loop);
}

bool ensureGstInit() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        GError* error = nullptr;
        ok = gst_init_check(nullptr, nullptr, &error);
        if (error) g_error_free(error);
    });
    return ok;
}

namespace {

// The outputs worth trying, best first: the desktop's sound server (PulseAudio, or PipeWire speaking its
// protocol), then the sound card itself. A sink that cannot reach its output refuses to go to READY. The
// list is ours rather than autoaudiosink's, which also tries outputs that complain on the terminal.
constexpr const char* kOutputs[] = {"pulsesink", "alsasink"};

bool outputAnswers(const char* factory) {
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (!sink) return false;
    gst_object_ref_sink(sink);
    const bool ok = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return ok;
}

GstElement* makeSilentSink() {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink) g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

} // namespace

QString probeOutputsHere() {
    if (!ensureGstInit()) return {};
    for (const char* output : kOutputs)
        if (outputAnswers(output)) return QString::fromLatin1(output);
    return QStringLiteral("fakesink");
}

namespace {

// The probe in a child process: its pid and the read end of the pipe it answers on.
struct ChildProbe {
    pid_t pid = -1;
    int answer = -1;
};
ChildProbe childProbe;

// A probe asks a sound server or a sound card; one that takes longer than this is given up.
constexpr int kChildProbeTimeoutMs = 5000;

// The child's answer, an empty string when it has none. `gaveUp` tells a child that was still asking when
// its time was up (it is killed then) from one that ended without an answer. The child is reaped.
QString childAnswer(bool* gaveUp) {
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    *gaveUp = true;
    while (!said.contains('\n') && waited.elapsed() < kChildProbeTimeoutMs) {
        pollfd ready{childProbe.answer, POLLIN, 0};
        const int n = ::poll(&ready, 1, int(kChildProbeTimeoutMs - waited.elapsed()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) *gaveUp = false;
        if (n <= 0) break;
        char buffer[64];
        const ssize_t got = ::read(childProbe.answer, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            *gaveUp = false;
            break;
        }
        said.append(buffer, int(got));
    }
    if (said.contains('\n')) *gaveUp = false;
    ::close(childProbe.answer);
    if (!said.contains('\n')) ::kill(childProbe.pid, SIGKILL);
    while (::waitpid(childProbe.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    childProbe = {};
    const QString name = QString::fromLatin1(said.left(said.indexOf('\n')));
    // Only a name the probe could have given is taken.
    for (const char* output : kOutputs)
        if (name == QLatin1String(output)) return name;
    return name == QLatin1String("fakesink") ? name : QString();
}

} // namespace

void probeDesktopSinkInChild() {
    if (childProbe.pid > 0) return;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        const QByteArray said = probeOutputsHere().toLatin1() + '\n';
        const ssize_t written = ::write(pipe[1], said.constData(), size_t(said.size()));
        // Nothing of the program's own is run on the way out: no handler, no buffered output.
        ::_exit(written == ssize_t(said.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    if (pid < 0) {
        ::close(pipe[0]);
        return;
    }
    childProbe = {pid, pipe[0]};
}

void adoptChildProbe(int pid, int answer) {
    if (childProbe.pid > 0 || pid <= 0 || answer < 0) return;
    childProbe = {pid_t(pid), answer};
}

QString desktopSinkName() {
    // The desktop's output does not change while the program runs: it is probed once.
    static std::once_flag once;
    static QString name;
    std::call_once(once, [] {
        if (childProbe.pid > 0) {
            bool gaveUp = false;
            name = childAnswer(&gaveUp);
            // An output that kept the child waiting (a sound server that takes the connection and never
            // answers) would keep this process waiting the same way, the sound's caller with it: silence.
            if (gaveUp) name = QStringLiteral("fakesink");
        }
        if (name.isEmpty()) name = probeOutputsHere();
    });
    return name;
}

GstElement* makePlayer(const QString& alias, const SinkFactory& sinkFactory) {
    GstElement* player = gst_element_factory_make("playbin", alias.toUtf8().constData());
    if (!player) return nullptr;
    gst_object_ref_sink(player);
    // Audio only, so a video file opened as an MP3 never opens a video window.
    g_object_set(player, "flags", kPlayFlagAudio, nullptr);
    if (GstElement* sink = sinkFactory ? sinkFactory() : nullptr)
        g_object_set(player, "audio-sink", sink, nullptr);
    return player;
}

namespace {

constexpr char kWavePlayerMark[] = "fareboard-wave-player";

// The parser's output, once it appears, goes on to the conversion.
void linkParsed(GstElement*, GstPad* pad, gpointer data) {
    GstPad* next = gst_element_get_static_pad(static_cast<GstElement*>(data), "sink");
    if (next && !gst_pad_is_linked(next)) gst_pad_link(pad, next);
    if (next) gst_object_unref(next);
}

quint32 le32(const char* p) {
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}
quint16 le16(const char* p) {
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

} // namespace

bool isPlainPcmWav(const QString& path) {
    // The chunks before the format are skipped by their headers; a file that needs more of them than
    // this is left to the general player.
    constexpr int kMaxChunks = 32;
    constexpr quint16 kFormatPcm = 1, kFormatExtensible = 0xFFFE;
    // The PCM subformat's GUID after its first two bytes, which hold the format tag.
    static const QByteArray pcmGuidTail = QByteArray::fromHex("000000001000800000aa00389b71");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") return false;
    qint64 at = 12;
    for (int i = 0; i < kMaxChunks; ++i) {
        if (!file.seek(at)) return false;
        const QByteArray head = file.read(8);
        if (head.size() != 8) return false;
        const quint32 size = le32(head.constData() + 4);
        if (head.startsWith("data")) return false; // samples before any format
        if (head.startsWith("fmt ")) {
            if (size < 16) return false;
            const QByteArray fmt = file.read(qMin<quint32>(size, 40));
            if (fmt.size() < 16) return false;
            const quint16 tag = le16(fmt.constData());
            if (tag == kFormatPcm) return true;
            return tag == kFormatExtensible && fmt.size() >= 40 && le16(fmt.constData() + 24) == kFormatPcm &&
                   fmt.mid(26, 14) == pcmGuidTail;
        }
        at += 8 + qint64(size) + (size & 1); // chunks are padded to an even length
    }
    return false;
}

GstElement* makeWavePlayer(const QString& alias, const SinkFactory& sinkFactory) {
    GstElement* source = gst_element_factory_make("filesrc", "source");
    GstElement* parse = gst_element_factory_make("wavparse", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = sinkFactory ? sinkFactory() : nullptr;
    if (!sink) sink = gst_element_factory_make("autoaudiosink", nullptr);
    if (!source || !parse || !convert || !resample || !sink) {
        for (GstElement* e : {source, parse, convert, resample, sink})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    GstElement* player = gst_pipeline_new(alias.toUtf8().constData());
    gst_object_ref_sink(player);
    gst_bin_add_many(GST_BIN(player), source, parse, convert, resample, sink, nullptr);
    if (!gst_element_link(source, parse) || !gst_element_link_many(convert, resample, sink, nullptr)) {
        gst_object_unref(player);
        return nullptr;
    }
    // The parser's output is there from the start in the versions at hand; one that adds it later is
    // linked then.
    if (!gst_element_link(parse, convert))
        g_signal_connect(parse, "pad-added", G_CALLBACK(&linkParsed), convert);
    g_object_set_data(G_OBJECT(player), kWavePlayerMark, GINT_TO_POINTER(1));
    return player;
}

bool isWavePlayer(GstElement* player) {
    return player && g_object_get_data(G_OBJECT(player), kWavePlayerMark);
}

bool setPlayerFile(GstElement* player, const QString& absolutePath) {
    const QByteArray name = QFile::encodeName(absolutePath);
    if (isWavePlayer(player)) {
        GstElement* source = gst_bin_get_by_name(GST_BIN(player), "source");
        if (!source) return false;
        g_object_set(source, "location", name.constData(), nullptr);
        gst_object_unref(source);
        return true;
    }
    // The path travels as a file URI, never inside a command text.
    gchar* uri = gst_filename_to_uri(name.constData(), nullptr);
    if (!uri) return false;
    g_object_set(player, "uri", uri, nullptr);
    g_free(uri);
    return true;
}

namespace {

// A tenth of a second of silence as a WAV file, 8 kHz mono 16-bit.
QByteArray silentWav() {
    const quint32 dataBytes = 800 * 2;
    QByteArray wav;
    auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    wav.append("data");
    put32(dataBytes);
    wav.append(QByteArray(int(dataBytes), '\0'));
    return wav;
}

// How long the preparation waits for a player to preroll before it gives the player up, as a channel does.
constexpr int kPrerollTimeoutMs = 2000;

// A player that does not get ready in time may be stuck in a read that will not return soon; it is left to
// finish on a thread of its own.
void abandon(GstElement* player) {
    std::thread([player] {
        gst_element_set_state(player, GST_STATE_NULL);
        gst_object_unref(player);
    }).detach();
}

void noteWaveParser(GstElement*, GstElement* element, gpointer data) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "wavparse") == 0)
        static_cast<std::atomic<bool>*>(data)->store(true);
}

enum class Preroll { Held, Stopped, Lost };

// Takes `player` from stopped through the preroll of the file at `path`. Kept paused there when `keep` is
// set and the file is of `type`, stopped otherwise; lost (given up) when it does not get ready in time.
Preroll preroll(GstElement* player, const QString& path, DeviceType type, bool keep) {
    const bool wave = isWavePlayer(player);
    std::atomic<bool> sawWaveParser = wave;
    const gulong setup =
        wave ? 0 : g_signal_connect(player, "element-setup", G_CALLBACK(&noteWaveParser), &sawWaveParser);
    auto disconnect = [&] {
        if (setup) g_signal_handler_disconnect(player, setup);
    };
    if (!setPlayerFile(player, path)) {
        disconnect();
        return Preroll::Stopped;
    }
    GstBus* bus = gst_element_get_bus(player);
    GstStateChangeReturn change = gst_element_set_state(player, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_ASYNC) {
        // This thread is the preparation's own, so waiting on the bus here holds nothing up.
        GstMessage* done = gst_bus_timed_pop_filtered(
            bus, kPrerollTimeoutMs * GST_MSECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
        if (!done) {
            disconnect();
            gst_object_unref(bus);
            abandon(player);
            return Preroll::Lost;
        }
        if (GST_MESSAGE_TYPE(done) == GST_MESSAGE_ERROR) change = GST_STATE_CHANGE_FAILURE;
        gst_message_unref(done);
    }
    disconnect();
    const bool held =
        keep && change != GST_STATE_CHANGE_FAILURE && (type != DeviceType::WaveAudio || sawWaveParser.load());
    if (!held) gst_element_set_state(player, GST_STATE_NULL);
    // What the preroll posted is of no concern to the channel that takes the player over.
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    gst_object_unref(bus);
    return held ? Preroll::Held : Preroll::Stopped;
}

} // namespace

FileStamp stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true,
            quint64(st.st_dev),
            quint64(st.st_ino),
            qint64(st.st_size),
            qint64(st.st_mtim.tv_sec),
            qint64(st.st_mtim.tv_nsec)};
}

struct PreparedPlayers::State {
    enum class Turn { Waiting, Preparing, Ready, Over };
    struct Entry {
        QString alias;
        Turn turn = Turn::Waiting;
        PreparedPlayer held;
        QString wanted; // the sound to hold, once told
        DeviceType wantedType = DeviceType::WaveAudio;
        QString tried; // the last sound it was made to hold, whether it could or not
    };
    // One piece of work for the thread, chosen under the mutex.
    struct Job {
        Entry* entry = nullptr;
        GstElement* player = nullptr; // an existing player to preroll again, else a new one is made
        QString path;
        DeviceType type = DeviceType::WaveAudio;
    };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Entry> entries;
    bool cancelled = false;
    bool running = false;

    ~State() {
        for (Entry& e : entries)
            if (e.held.player) {
                gst_element_set_state(e.held.player, GST_STATE_NULL);
                gst_object_unref(e.held.player);
            }
    }

    Entry* find(const QString& alias) {
        for (Entry& e : entries)
            if (e.alias == alias) return &e;
        return nullptr;
    }

    // The next work: a player not made yet, in the order of the aliases, then a ready player told of a
    // sound it does not hold. None left (or cancelled) ends the thread's run.
    Job next() {
        std::lock_guard lock(mutex);
        Job job;
        for (Entry& e : entries) {
            if (cancelled) break;
            if (e.turn == Turn::Waiting) {
                job = {&e, nullptr, e.wanted, e.wantedType};
                break;
            }
            if (e.turn == Turn::Ready && !e.wanted.isEmpty() && e.wanted != e.tried) {
                job = {&e, std::exchange(e.held.player, nullptr), e.wanted, e.wantedType};
                break;
            }
        }
        if (job.entry) {
            job.entry->turn = Turn::Preparing;
            job.entry->tried = job.path;
        } else {
            running = false;
        }
        changed.notify_all();
        return job;
    }

    void finish(Entry& entry, PreparedPlayer held) {
        std::lock_guard lock(mutex);
        entry.held = std::move(held);
        entry.turn = entry.held.player ? Turn::Ready : Turn::Over;
        changed.notify_all();
    }

    // A tenth of a second of silence read from a file, as the channels' sounds are, so that the file
    // source is among what gets ready. Written when first needed, removed when the run ends; empty when it
    // cannot be written.
    class Silence {
      public:
        const QString& path() {
            if (m_tried) return m_path;
            m_tried = true;
            const QByteArray wav = silentWav();
            if (m_file.open() && m_file.write(wav) == wav.size() && m_file.flush())
                m_path = m_file.fileName();
            return m_path;
        }

      private:
        QTemporaryFile m_file{QDir::tempPath() + QStringLiteral("/fareboard-XXXXXX.wav")};
        QString m_path;
        bool m_tried = false;
    };

    static PreparedPlayer work(const Job& job, const SinkFactory& sinkFactory, Silence& silence) {
        PreparedPlayer made;
        const FileStamp stamp = job.path.isEmpty() ? FileStamp() : stampOf(job.path);
        // The silence and plain WAV sounds need only the WAV player; anything else the general one.
        const bool wave = !stamp.valid || (job.type != DeviceType::Sequencer && isPlainPcmWav(job.path));
        GstElement* reused = job.player;
        if (reused && isWavePlayer(reused) != wave) {
            gst_element_set_state(reused, GST_STATE_NULL);
            gst_object_unref(reused);
            reused = nullptr;
        }
        made.player = reused ? reused : (wave ? makeWavePlayer : makePlayer)(job.entry->alias, sinkFactory);
        if (!made.player) return made;
        if (reused) gst_element_set_state(made.player, GST_STATE_NULL);
        if (stamp.valid) {
            switch (preroll(made.player, job.path, job.type, true)) {
            case Preroll::Held:
                made.path = job.path;
                made.type = job.type;
                made.stamp = stamp;
                return made;
            case Preroll::Stopped:
                return made;
            case Preroll::Lost:
                return {};
            }
        }
        // A player made ready before needs no second silence.
        if (!reused && !silence.path().isEmpty() &&
            preroll(made.player, silence.path(), DeviceType::WaveAudio, false) == Preroll::Lost)
            return {};
        return made;
    }

    static void run(const std::shared_ptr<State>& state, SinkFactory sinkFactory) {
        if (!ensureGstInit()) {
            std::lock_guard lock(state->mutex);
            for (Entry& e : state->entries)
                if (e.turn == Turn::Waiting) e.turn = Turn::Over;
            state->running = false;
            state->changed.notify_all();
            return;
        }
        if (!sinkFactory) sinkFactory = desktopSinkFactory();
        Silence silence;
        for (Job job = state->next(); job.entry; job = state->next())
            state->finish(*job.entry, work(job, sinkFactory, silence));
    }
};

PreparedPlayers::PreparedPlayers(const QStringList& aliases, SinkFactory sinkFactory)
    : m_state(std::make_shared<State>()), m_sinkFactory(std::move(sinkFactory)) {
    for (const QString& alias : aliases) {
        State::Entry entry;
        entry.alias = alias;
        m_state->entries.push_back(std::move(entry));
    }
    m_state->running = true;
    startThread();
}

void PreparedPlayers::startThread() {
    if (m_thread.joinable()) m_thread.join(); // a run that has ended
    m_thread =
        std::thread([state = m_state, sinkFactory = m_sinkFactory] { State::run(state, sinkFactory); });
}

PreparedPlayers::~PreparedPlayers() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->cancelled = true;
    }
    if (m_thread.joinable()) m_thread.join();
}

void PreparedPlayers::expect(const QString& alias, const QString& path, DeviceType type) {
    if (type == DeviceType::Sequencer) return;
    {
        std::lock_guard lock(m_state->mutex);
        State::Entry* entry = m_state->find(alias);
        if (!entry || entry->turn == State::Turn::Over || m_state->cancelled) return;
        entry->wanted = path;
        entry->wantedType = type;
        // A run under way picks it up; a player that has tried it already holds it or cannot.
        if (m_state->running || entry->tried == path) return;
        m_state->running = true;
    }
    startThread();
}

PreparedPlayer PreparedPlayers::take(const QString& alias) {
    std::unique_lock lock(m_state->mutex);
    State::Entry* entry = m_state->find(alias);
    if (!entry) return {};
    // Under way: finishing it is sooner than starting a player of one's own.
    m_state->changed.wait(lock, [entry] { return entry->turn != State::Turn::Preparing; });
    PreparedPlayer taken = std::exchange(entry->held, {});
    entry->turn = State::Turn::Over;
    return taken;
}

bool PreparedPlayers::waitUntilDone(int timeoutMs) const {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [this] { return !m_state->running; });
}

SinkFactory desktopSinkFactory() {
    const QByteArray name = desktopSinkName().toUtf8();
    if (name.isEmpty() || name == "fakesink") return [] { return makeSilentSink(); };
    // Each channel gets a sink of the kind that answered, so no channel probes again.
    return [name]() -> GstElement* {
        GstElement* sink = gst_element_factory_make(name.constData(), nullptr);
        return sink ? sink : makeSilentSink();
    };
}

} // namespace snd
