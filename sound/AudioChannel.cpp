#include "sound/AudioChannel.h"

#include "companion/platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <gst/gst.h>
#include <mutex>
#include <thread>
#include <utility>

namespace snd {

QString midiSoundFont() {
    static const QString small = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
    return QFileInfo(small).isFile() ? small : QString();
}

} // namespace snd

namespace {

// The synthesiser's master gain. At its default (0.2) a note at full velocity peaks near -28 dBFS, far
// below a WAV or MP3; at 3.0 it peaks near -4 dBFS. Several full notes at once may then clip, as a WAV
// mastered that loud would.
constexpr double kMidiGain = 3.0;

QString factoryName(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory ? QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))) : QString();
}

} // namespace

// What the player's threads report, shared with them so that a player given up on can finish on its own.
struct AudioChannel::BusState {
    std::mutex mutex;
    std::condition_variable wake;
    AudioChannel* owner = nullptr; // cleared under the mutex before the owner lets go of the player
    bool prerolled = false;
    bool ended = false;
    bool failed = false;
    bool sawWaveParser = false;
    bool sawMidiParser = false;

    void resetForOpen() {
        std::lock_guard lock(mutex);
        prerolled = ended = failed = sawWaveParser = sawMidiParser = false;
    }

    // Runs on whichever thread posts the message; never changes the player's state itself.
    static GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer data) {
        auto& state = **static_cast<std::shared_ptr<BusState>*>(data);
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_ASYNC_DONE || type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
            std::lock_guard lock(state.mutex);
            if (type == GST_MESSAGE_ASYNC_DONE) state.prerolled = true;
            if (type == GST_MESSAGE_EOS) state.ended = true;
            if (type == GST_MESSAGE_ERROR) state.failed = true;
            state.wake.notify_all();
            if (type != GST_MESSAGE_ASYNC_DONE && state.owner) {
                AudioChannel* owner = state.owner;
                QMetaObject::invokeMethod(
                    owner, [owner] { owner->onStreamEvent(); }, Qt::QueuedConnection);
            }
        }
        return GST_BUS_DROP;
    }

    // Every element the player makes passes here before it starts: the MIDI synthesiser gets its
    // soundfont, and the parsers tell what kind of file was found.
    static void onElementSetup(GstElement*, GstElement* element, gpointer data) {
        auto& state = **static_cast<std::shared_ptr<BusState>*>(data);
        const QString name = factoryName(element);
        if (name == QLatin1String("fluiddec")) {
            const QString font = snd::midiSoundFont();
            if (!font.isEmpty())
                g_object_set(element, "soundfont", QFile::encodeName(font).constData(), nullptr);
            g_object_set(element, "synth-gain", kMidiGain, nullptr);
        }
        std::lock_guard lock(state.mutex);
        if (name == QLatin1String("wavparse")) state.sawWaveParser = true;
        if (name == QLatin1String("midiparse")) state.sawMidiParser = true;
    }

    static void release(gpointer data) { delete static_cast<std::shared_ptr<BusState>*>(data); }
};

AudioChannel::AudioChannel(const QString& alias, snd::SinkFactory sinkFactory, QObject* parent)
    : QObject(parent), m_alias(alias), m_sinkFactory(std::move(sinkFactory)) {
    setObjectName(alias);
}

AudioChannel::~AudioChannel() {
    if (m_waitLoop) m_waitLoop->quit();
    if (!m_state) return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->owner = nullptr;
    }
    for (GstElement* player : {m_wavePlayer, m_generalPlayer})
        if (player) {
            gst_element_set_state(player, GST_STATE_NULL);
            gst_object_unref(player);
        }
}

// Makes the WAV player or the general one the channel's current player, building it when first needed.
bool AudioChannel::usePlayer(bool wave) {
    GstElement*& slot = wave ? m_wavePlayer : m_generalPlayer;
    if (!slot) {
        if (!snd::ensureGstInit()) return false;
        if (!m_sinkFactory) m_sinkFactory = snd::desktopSinkFactory();
        GstElement* player =
            wave ? snd::makeWavePlayer(m_alias, m_sinkFactory) : snd::makePlayer(m_alias, m_sinkFactory);
        if (!player) return false;
        adopt(player);
    }
    m_player = slot;
    return true;
}

// The player made ready in advance serves the first open only; one given up on later is replaced by a new
// one. True when it holds `absolute`, of `type`, as that file still is: the channel then has it open.
bool AudioChannel::adoptPrepared(const QString& absolute, snd::DeviceType type, const snd::FileStamp& stamp) {
    if (m_wavePlayer || m_generalPlayer || !m_prepared) return false;
    const snd::PreparedPlayer taken = std::exchange(m_prepared, nullptr)->take(m_alias);
    if (!taken.player) return false;
    adopt(taken.player);
    const bool holds = !taken.path.isEmpty() && taken.path == absolute && taken.type == type && stamp.valid &&
                       taken.stamp == stamp;
    if (!taken.path.isEmpty() && !holds) gst_element_set_state(m_player, GST_STATE_NULL);
    return holds;
}

// Both players report to the same state: only the current one is ever out of its stopped state.
void AudioChannel::adopt(GstElement* player) {
    if (!m_state) {
        m_state = std::make_shared<BusState>();
        m_state->owner = this;
    }
    GstBus* bus = gst_element_get_bus(player);
    gst_bus_set_sync_handler(bus, &BusState::onMessage, new std::shared_ptr<BusState>(m_state),
                             &BusState::release);
    gst_object_unref(bus);
    if (snd::isWavePlayer(player)) {
        m_wavePlayer = player;
    } else {
        g_signal_connect_data(
            player, "element-setup", G_CALLBACK(&BusState::onElementSetup),
            new std::shared_ptr<BusState>(m_state), [](gpointer data, GClosure*) { BusState::release(data); },
            GConnectFlags(0));
        m_generalPlayer = player;
    }
    m_player = player;
}

void AudioChannel::close() {
    const bool wasOpen = m_open;
    m_open = false;
    m_playing = false;
    m_fileName.clear();
    m_stamp = {};
    if (m_waitLoop) m_waitLoop->quit();
    // NULL stops the player's threads before it returns, so nothing of the old sound is heard after.
    if (m_player && wasOpen) gst_element_set_state(m_player, GST_STATE_NULL);
    m_wavFile.reset();
}

bool AudioChannel::open(const QString& path, snd::DeviceType type) {
    close();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const snd::FileStamp stamp = snd::stampOf(absolute);
    if (adoptPrepared(absolute, type, stamp)) {
        m_open = true;
        m_fileName = path;
        m_stamp = stamp;
        return true;
    }
    if (!openFile(absolute, type)) return false;
    m_fileName = path;
    m_stamp = stamp;
    return true;
}

bool AudioChannel::holdsUnchanged(const QString& path) const {
    return m_open && m_stamp.valid && path == m_fileName &&
           snd::stampOf(QFileInfo(path).absoluteFilePath()) == m_stamp;
}

bool AudioChannel::openWav(const QByteArray& wav) {
    close();
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/fareboard-XXXXXX.wav"));
    if (!file->open() || file->write(wav) != wav.size() || !file->flush()) return false;
    const QString path = file->fileName();
    file->close();
    if (!open(path, snd::DeviceType::WaveAudio)) return false;
    m_wavFile = std::move(file);
    return true;
}

bool AudioChannel::openFile(const QString& absolute, snd::DeviceType type) {
    // A MIDI file is never a WAV, whatever its bytes say: the general player then refuses it as before.
    const bool wave = type != snd::DeviceType::Sequencer && snd::isPlainPcmWav(absolute);
    if (!usePlayer(wave)) return false;
    m_state->resetForOpen();
    if (!snd::setPlayerFile(m_player, absolute)) return false;
    const GstStateChangeReturn change = gst_element_set_state(m_player, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(m_player, GST_STATE_NULL);
        return false;
    }

    bool timedOut = false;
    bool usable = false;
    {
        std::unique_lock lock(m_state->mutex);
        if (change != GST_STATE_CHANGE_ASYNC) m_state->prerolled = true;
        timedOut = !m_state->wake.wait_for(lock, std::chrono::milliseconds(m_prerollTimeoutMs),
                                           [this] { return m_state->prerolled || m_state->failed; });
        // Each device opens only its own kind of file, whatever the media framework could decode.
        const bool kindFits = wave || type == snd::DeviceType::MpegVideo ||
                              (type == snd::DeviceType::WaveAudio && m_state->sawWaveParser) ||
                              (type == snd::DeviceType::Sequencer && m_state->sawMidiParser);
        usable = !timedOut && m_state->prerolled && !m_state->failed && kindFits;
    }
    if (timedOut) {
        abandonPlayer();
        return false;
    }
    if (!usable) {
        gst_element_set_state(m_player, GST_STATE_NULL);
        return false;
    }
    m_open = true;
    return true;
}

// A player that does not get ready in time may be stuck in a read that will not return soon; it is left
// to finish on a thread of its own, and the next open makes a new one.
void AudioChannel::abandonPlayer() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->owner = nullptr;
    }
    // The other player, stopped, goes with it: a new state needs new players.
    for (GstElement* player : {std::exchange(m_wavePlayer, nullptr), std::exchange(m_generalPlayer, nullptr)})
        if (player)
            std::thread([player] {
                gst_element_set_state(player, GST_STATE_NULL);
                gst_object_unref(player);
            }).detach();
    m_player = nullptr;
    m_state.reset();
}

void AudioChannel::stop() {
    if (!m_open) return;
    m_playing = false;
    gst_element_set_state(m_player, GST_STATE_PAUSED);
}

bool AudioChannel::play() {
    if (!m_open) return false;
    // Paused, the player posts no end of stream, so clearing the flags here cannot lose a new one.
    gst_element_set_state(m_player, GST_STATE_PAUSED);
    {
        std::lock_guard lock(m_state->mutex);
        m_state->ended = m_state->failed = false;
    }
    gst_element_seek_simple(m_player, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
    m_playing = true;
    if (gst_element_set_state(m_player, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        m_playing = false;
        return false;
    }
    return true;
}

void AudioChannel::playToEnd() {
    if (play()) waitUntilEnded();
}

bool AudioChannel::streamEnded() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->ended || m_state->failed;
}

bool AudioChannel::isPlaying() const {
    return m_open && m_playing && !streamEnded();
}

qint64 AudioChannel::positionNs() const {
    gint64 position = -1;
    if (!m_player || !gst_element_query_position(m_player, GST_FORMAT_TIME, &position)) return -1;
    return position;
}

void AudioChannel::waitUntilEnded() {
    QPointer<AudioChannel> self(this);
    QEventLoop loop;
    m_waitLoop = &loop;

    // A sound whose position stands still for the stall timeout is given up, so a hung output never
    // holds the windows' input for good.
    QTimer watchdog;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    qint64 lastPosition = positionNs();
    bool stalled = false;
    watchdog.setInterval(100);
    connect(&watchdog, &QTimer::timeout, &loop, [&] {
        const qint64 position = positionNs();
        if (position != lastPosition) {
            lastPosition = position;
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() >= m_stallTimeoutMs) {
            stalled = true;
            loop.quit();
        }
    });
    watchdog.start();

    if (isPlaying()) snd::runPause(loop);
    if (!self) return;
    m_waitLoop = nullptr;
    if (stalled && isPlaying()) {
        // A stuck output would also hold up pausing or closing it; it is let go like one that never
        // got ready, and the channel is closed.
        m_open = m_playing = false;
        m_fileName.clear();
        abandonPlayer();
        m_wavFile.reset();
    }
}

void AudioChannel::onStreamEvent() {
    if (!m_open || !m_playing || !streamEnded()) return;
    m_playing = false;
    if (m_waitLoop) m_waitLoop->quit();
    emit finished();
}
