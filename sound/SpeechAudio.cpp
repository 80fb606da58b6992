#include "sound/SpeechAudio.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

namespace speech {
namespace {

void ensureGstreamer() {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
}

// The desktop's sound output when there is one. Without one, autoaudiosink would fall back to a sink that
// swallows the audio at once; a real-time fakesink keeps "is speaking" as long as the voice would be.
QString defaultSink() {
    static const QString sink = [] {
        ensureGstreamer();
        GstElement* probe = gst_element_factory_make("autoaudiosink", nullptr);
        if (!probe) return QStringLiteral("fakesink sync=true");
        QString chosen = QStringLiteral("fakesink sync=true");
        if (gst_element_set_state(probe, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
            GstIterator* it = gst_bin_iterate_elements(GST_BIN(probe));
            GValue item = G_VALUE_INIT;
            while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
                auto* child = GST_ELEMENT(g_value_get_object(&item));
                GstElementFactory* factory = gst_element_get_factory(child);
                if (factory && std::strcmp(GST_OBJECT_NAME(factory), "fakesink") != 0)
                    chosen = QStringLiteral("autoaudiosink");
                g_value_reset(&item);
            }
            g_value_unset(&item);
            gst_iterator_free(it);
        }
        gst_element_set_state(probe, GST_STATE_NULL);
        gst_object_unref(probe);
        return chosen;
    }();
    return sink;
}

struct BusContext {
    SpeechAudio* audio;
    unsigned serial;
    std::function<void(unsigned)> ended;
};

GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* context = static_cast<BusContext*>(data);
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
        const unsigned serial = context->serial;
        auto ended = context->ended;
        QMetaObject::invokeMethod(
            context->audio, [ended, serial] { ended(serial); }, Qt::QueuedConnection);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void writeLe16(QByteArray& out, uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void writeLe32(QByteArray& out, uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

double SpeechPcm::rms() const {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (int16_t s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

QByteArray toWav(const SpeechPcm& pcm) {
    const uint32_t dataBytes = uint32_t(pcm.samples.size() * sizeof(int16_t));
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF", 4);
    writeLe32(out, 36 + dataBytes);
    out.append("WAVEfmt ", 8);
    writeLe32(out, 16);
    writeLe16(out, 1); // PCM
    writeLe16(out, uint16_t(pcm.channels));
    writeLe32(out, uint32_t(pcm.sampleRate));
    writeLe32(out, uint32_t(pcm.sampleRate * pcm.channels * 2));
    writeLe16(out, uint16_t(pcm.channels * 2));
    writeLe16(out, 16);
    out.append("data", 4);
    writeLe32(out, dataBytes);
    for (int16_t s : pcm.samples)
        writeLe16(out, uint16_t(s));
    return out;
}

SpeechPcm fromWav(const QByteArray& wav) {
    SpeechPcm pcm;
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return {};
    bool haveFormat = false;
    qsizetype pos = 12;
    while (pos + 8 <= wav.size()) {
        const QByteArray id = wav.mid(pos, 4);
        const qsizetype size = qFromLittleEndian<uint32_t>(wav.constData() + pos + 4);
        const qsizetype body = pos + 8;
        const qsizetype available = std::min<qsizetype>(size, wav.size() - body);
        if (id == "fmt " && available >= 16) {
            const char* f = wav.constData() + body;
            if (qFromLittleEndian<uint16_t>(f) != 1 || qFromLittleEndian<uint16_t>(f + 14) != 16) return {};
            pcm.channels = qFromLittleEndian<uint16_t>(f + 2);
            pcm.sampleRate = int(qFromLittleEndian<uint32_t>(f + 4));
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            pcm.samples.resize(size_t(available / 2));
            for (size_t i = 0; i < pcm.samples.size(); ++i)
                pcm.samples[i] = qFromLittleEndian<int16_t>(wav.constData() + body + qsizetype(i) * 2);
            return pcm.empty() ? SpeechPcm{} : pcm;
        }
        pos = body + size + (size & 1);
    }
    return {};
}

SpeechAudio::SpeechAudio(const QString& sink, QObject* parent) : QObject(parent), m_sink(sink) {
    ensureGstreamer();
    if (m_sink.isEmpty()) m_sink = defaultSink();
}

SpeechAudio::~SpeechAudio() {
    stop();
}

bool SpeechAudio::play(const SpeechPcm& pcm, int volume) {
    stop();
    if (pcm.empty()) return false;
    const QByteArray description =
        ("appsrc name=src format=time ! audioconvert ! audioresample ! volume name=vol ! " + m_sink).toUtf8();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    if (error) {
        g_error_free(error);
        if (pipeline) gst_object_unref(pipeline);
        return false;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* vol = gst_bin_get_by_name(GST_BIN(pipeline), "vol");
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                        G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, pcm.sampleRate,
                                        "channels", G_TYPE_INT, pcm.channels, nullptr);
    gst_app_src_set_caps(GST_APP_SRC(src), caps);
    gst_caps_unref(caps);
    g_object_set(vol, "volume", std::clamp(volume, 0, 100) / 100.0, nullptr);

    const gsize bytes = pcm.samples.size() * sizeof(int16_t);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_fill(buffer, 0, pcm.samples.data(), bytes);
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) =
        gst_util_uint64_scale(pcm.samples.size() / size_t(pcm.channels), GST_SECOND, guint64(pcm.sampleRate));
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    gst_object_unref(vol);

    auto* context = new BusContext{this, ++m_serial, [this](unsigned serial) { ended(serial); }};
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, onBusMessage, context,
                             [](gpointer data) { delete static_cast<BusContext*>(data); });
    gst_object_unref(bus);

    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        return false;
    }
    m_pipeline = pipeline;
    m_playing = true;
    return true;
}

void SpeechAudio::stop() {
    ++m_serial; // an end reported by the old pipeline no longer counts
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
    const bool was = m_playing;
    m_playing = false;
    if (was) emit finished();
}

void SpeechAudio::ended(unsigned serial) {
    if (serial != m_serial || !m_playing) return;
    stop();
}

} // namespace speech
