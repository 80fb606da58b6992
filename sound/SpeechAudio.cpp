#include "sound/SpeechAudio.h"

#include "companion/platform.h"
#include "sound/snd_output.h"

#include <QPointer>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <mutex>

namespace speech {
namespace {

// A sink description of the caller's (a test's real-time fakesink) made into the channel's sink factory.
snd::SinkFactory sinkFactory(const QString& description) {
    if (description.isEmpty()) return {}; // the desktop's output, as the sound channels use
    const QByteArray utf8 = description.toUtf8();
    return [utf8]() -> GstElement* {
        GError* error = nullptr;
        GstElement* sink = gst_parse_launch(utf8.constData(), &error);
        if (error) {
            g_error_free(error);
            if (sink) gst_object_unref(sink);
            return nullptr;
        }
        return sink;
    };
}

} // namespace

// The stream's pipeline (appsrc, conversion, the output) and what its threads tell the player. The
// producer (a synthesis worker) and the user-interface thread meet under the mutex.
struct SpeechAudio::Stream {
    std::recursive_mutex mutex; // an error may be posted from inside a state change made under it
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    unsigned id = 0;   // the announcement the pipeline plays now
    bool open = false; // begin() made it and stop() has not yet
    int volume = 100;
    int rate = 0, channels = 0;
    guint64 queuedNs = 0; // the stream time the next buffer starts at
    bool sounded = false; // the first buffer of this announcement reached the sink
    std::atomic<qint64> firstSoundAt{0};
    QPointer<SpeechAudio> owner;

    // Hands what happened to the announcement playing now over to the player's own thread. Called from
    // the stream's threads, under the mutex.
    void post(void (SpeechAudio::*handler)(unsigned)) {
        const unsigned current = id;
        QPointer<SpeechAudio> to = owner;
        QMetaObject::invokeMethod(
            to.data(),
            [to, current, handler] {
                if (to) (to.data()->*handler)(current);
            },
            Qt::QueuedConnection);
    }
};

namespace {

qint64 steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SpeechAudio::SpeechAudio(const QString& sink, QObject* parent)
    : QObject(parent), m_stream(std::make_shared<Stream>()), m_sink(sink) {
    m_stream->owner = this;
}

void SpeechAudio::buildStream() {
    m_built = true;
    const QString& sink = m_sink;
    if (!snd::ensureGstInit()) return;
    GstElement* pipeline =
        gst_pipeline_new((platform::exeBaseName() + QStringLiteral("Voice")).toUtf8().constData());
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    const snd::SinkFactory factory = sink.isEmpty() ? snd::desktopSinkFactory() : sinkFactory(sink);
    GstElement* output = factory ? factory() : nullptr;
    if (!pipeline || !source || !convert || !resample || !output) {
        for (GstElement* e : {pipeline, source, convert, resample, output})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        return;
    }
    g_object_set(source, "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, convert, resample, output, nullptr);
    if (!gst_element_link_many(source, convert, resample, output, nullptr)) {
        gst_object_unref(pipeline);
        return;
    }
    {
        std::lock_guard lock(m_stream->mutex);
        m_stream->pipeline = pipeline;
        m_stream->source = source;
    }

    // The first buffer of each announcement at the output, and the end of each, reported to the player.
    std::weak_ptr<Stream> weak = m_stream;
    if (GstPad* pad = gst_element_get_static_pad(output, "sink")) {
        auto* holder = new std::weak_ptr<Stream>(weak);
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
                auto stream = static_cast<std::weak_ptr<Stream>*>(data)->lock();
                if (!stream) return GST_PAD_PROBE_OK;
                std::lock_guard lock(stream->mutex);
                if (stream->open && !stream->sounded) {
                    stream->sounded = true;
                    stream->firstSoundAt = steadyNow();
                    stream->post(&SpeechAudio::onStarted);
                }
                return GST_PAD_PROBE_OK;
            },
            holder, [](gpointer data) { delete static_cast<std::weak_ptr<Stream>*>(data); });
        gst_object_unref(pad);
    }
    GstBus* bus = gst_element_get_bus(pipeline);
    auto* busHolder = new std::weak_ptr<Stream>(weak);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
                if (auto stream = static_cast<std::weak_ptr<Stream>*>(data)->lock()) {
                    std::lock_guard lock(stream->mutex);
                    stream->post(&SpeechAudio::onEnded);
                }
            }
            gst_message_unref(message);
            return GST_BUS_DROP;
        },
        busHolder, [](gpointer data) { delete static_cast<std::weak_ptr<Stream>*>(data); });
    gst_object_unref(bus);
}

SpeechAudio::~SpeechAudio() {
    stop();
    {
        std::lock_guard lock(m_stream->mutex);
        m_stream->owner = nullptr;
    }
    if (m_stream->pipeline) gst_object_unref(m_stream->pipeline);
    m_stream->pipeline = nullptr;
}

unsigned SpeechAudio::begin(int volume) {
    if (!m_built) buildStream();
    stop();
    std::lock_guard lock(m_stream->mutex);
    m_stream->open = m_stream->pipeline != nullptr;
    m_stream->volume = std::clamp(volume, 0, 100);
    m_stream->rate = m_stream->channels = 0;
    m_stream->queuedNs = 0;
    m_stream->sounded = false;
    m_stream->firstSoundAt = 0;
    return m_stream->id;
}

bool SpeechAudio::push(unsigned id, const SpeechPcm& pcm) {
    std::lock_guard lock(m_stream->mutex);
    Stream& s = *m_stream;
    if (!s.open || s.id != id) return false;
    if (pcm.empty()) return true;
    if (s.rate == 0) {
        // The format is the synthesiser's, known with its first phrase; the pipeline starts with it.
        s.rate = pcm.sampleRate;
        s.channels = pcm.channels;
        GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                            G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, s.rate,
                                            "channels", G_TYPE_INT, s.channels, nullptr);
        gst_app_src_set_caps(GST_APP_SRC(s.source), caps);
        gst_caps_unref(caps);
        gst_element_set_state(s.pipeline, GST_STATE_PLAYING);
    }
    if (pcm.sampleRate != s.rate || pcm.channels != s.channels) return true; // never mixed within one stream
    const gsize bytes = pcm.samples.size() * sizeof(int16_t);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        return true;
    }
    auto* out = reinterpret_cast<int16_t*>(map.data);
    for (size_t i = 0; i < pcm.samples.size(); ++i)
        out[i] = int16_t(int(pcm.samples[i]) * s.volume / 100);
    gst_buffer_unmap(buffer, &map);
    const guint64 frames = pcm.samples.size() / size_t(pcm.channels);
    const guint64 duration = gst_util_uint64_scale(frames, GST_SECOND, guint64(s.rate));
    GST_BUFFER_PTS(buffer) = s.queuedNs;
    GST_BUFFER_DURATION(buffer) = duration;
    s.queuedNs += duration;
    gst_app_src_push_buffer(GST_APP_SRC(s.source), buffer); // takes the buffer
    return true;
}

void SpeechAudio::end(unsigned id) {
    std::lock_guard lock(m_stream->mutex);
    Stream& s = *m_stream;
    if (!s.open || s.id != id) return;
    if (s.rate == 0) {
        // Nothing was said at all: the announcement ends at once.
        const QPointer<SpeechAudio> owner = s.owner;
        QMetaObject::invokeMethod(
            owner.data(),
            [owner, id] {
                if (owner) owner->onEnded(id);
            },
            Qt::QueuedConnection);
        return;
    }
    gst_app_src_end_of_stream(GST_APP_SRC(s.source));
}

bool SpeechAudio::play(const SpeechPcm& pcm, int volume) {
    if (pcm.empty()) {
        stop();
        return false;
    }
    const unsigned id = begin(volume);
    if (!m_stream->pipeline) return false;
    push(id, pcm);
    end(id);
    return true;
}

void SpeechAudio::stop() {
    {
        std::lock_guard lock(m_stream->mutex);
        ++m_stream->id;
        m_stream->open = false;
    }
    halt();
}

void SpeechAudio::halt() {
    // NULL halts the output at once and drops what was queued; the next begin() starts afresh. It waits
    // for the stream's threads, which take the mutex, so it is called without it.
    if (m_stream->pipeline) gst_element_set_state(m_stream->pipeline, GST_STATE_NULL);
    if (!m_playing) return;
    m_playing = false;
    emit finished();
}

void SpeechAudio::onStarted(unsigned id) {
    {
        std::lock_guard lock(m_stream->mutex);
        if (id != m_stream->id || !m_stream->open) return;
    }
    if (m_playing) return;
    m_playing = true;
    emit started();
}

void SpeechAudio::onEnded(unsigned id) {
    {
        std::lock_guard lock(m_stream->mutex);
        if (id != m_stream->id || !m_stream->open) return;
        m_stream->open = false;
        ++m_stream->id;
    }
    halt();
}

bool SpeechAudio::isPlaying() const {
    return m_playing;
}

qint64 SpeechAudio::firstSoundAt() const {
    return m_stream->firstSoundAt;
}

} // namespace speech
