#pragma once
// Test sounds made from bytes, and a real-time sink that records every buffer it renders, per channel.

#include "sound/SpeechAudio.h"
#include "sound/snd_output.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <gst/gst.h>
#include <mutex>
#include <vector>

namespace sndtest {

using Clock = std::chrono::steady_clock;

// A mono 16-bit PCM WAV of a sine; the sample rate doubles as a mark of which sound is rendering.
inline QByteArray sineWav(double seconds, int rate, double hz = 440.0, int amplitude = 12000) {
    speech::SpeechPcm pcm;
    pcm.sampleRate = rate;
    pcm.samples.resize(size_t(seconds * rate));
    for (size_t i = 0; i < pcm.samples.size(); ++i)
        pcm.samples[i] = int16_t(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
    return speech::toWav(pcm);
}

// A format-0 standard MIDI file: one note held for `seconds` at the default 120 beats per minute.
inline QByteArray noteMidi(double seconds, int velocity = 100) {
    const int ticks = int(seconds * 960); // 480 ticks per beat, two beats per second
    QByteArray track;
    track += QByteArray::fromHex("00903c") + char(velocity & 0x7f); // note on, middle C
    QByteArray delta;                                               // variable-length quantity
    for (int v = ticks, first = 1; first || v; first = 0, v >>= 7)
        delta.prepend(char((v & 0x7f) | (first ? 0 : 0x80)));
    track += delta + QByteArray::fromHex("803c00") + QByteArray::fromHex("00ff2f00");
    QByteArray len(4, 0);
    qToBigEndian<uint32_t>(uint32_t(track.size()), len.data());
    return QByteArray::fromHex("4d546864000000060000000101e0") + "MTrk" + len + track;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An MP3 made from a WAV with Debian's encoder.
inline bool makeMp3(const QString& wavPath, const QString& mp3Path) {
    QProcess lame;
    lame.start(QStringLiteral("lame"), {QStringLiteral("--silent"), wavPath, mp3Path});
    return lame.waitForFinished(30000) && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0;
}

struct Rendered {
    Clock::time_point at;
    int rate = 0;
    qint64 durationNs = 0;
    double peak = 0; // the buffer's largest sample, 1.0 at full scale
    QString player;  // the kind of player that rendered it: "pipeline" (the WAV player) or "playbin"
};

// The largest sample of a raw audio buffer of 16-bit, 32-bit or floating-point samples, as a fraction of
// full scale; 0 for other formats.
inline double peakOf(GstBuffer* buffer, const QByteArray& format) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return 0;
    double peak = 0;
    auto scan = [&](auto sample, double full) {
        using T = decltype(sample);
        for (size_t i = 0; i + sizeof(T) <= map.size; i += sizeof(T)) {
            T v;
            std::memcpy(&v, map.data + i, sizeof(T));
            peak = std::max(peak, std::fabs(double(v)) / full);
        }
    };
    if (format == "S16LE") scan(int16_t(), 32768.0);
    if (format == "S32LE") scan(int32_t(), 2147483648.0);
    if (format == "F32LE") scan(float(), 1.0);
    if (format == "F64LE") scan(double(), 1.0);
    gst_buffer_unmap(buffer, &map);
    return peak;
}

// Real-time test sinks (fakesink sync=true) that record what they render under their player's name.
// Once `hangNextSinks` is set, the next sinks made hang in preroll or after their first buffer, as a
// stuck output would, until release().
class ProbeSinks {
  public:
    enum class Hang { None, Preroll, AfterFirstBuffer };

    ~ProbeSinks() { release(); }

    snd::SinkFactory factory() {
        return [this]() -> GstElement* {
            GstElement* sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
            g_signal_connect(sink, "handoff", G_CALLBACK(&ProbeSinks::onHandoff), this);
            Hang hang = Hang::None;
            {
                std::lock_guard lock(m_mutex);
                if (m_hangCount > 0) {
                    --m_hangCount;
                    hang = m_hang;
                }
            }
            if (hang == Hang::Preroll)
                g_signal_connect(sink, "preroll-handoff", G_CALLBACK(&ProbeSinks::onHangingPreroll), this);
            if (hang == Hang::AfterFirstBuffer) g_object_set_data(G_OBJECT(sink), "hang", this);
            return sink;
        };
    }

    void hangNextSinks(Hang hang, int count = 1) {
        std::lock_guard lock(m_mutex);
        m_hang = hang;
        m_hangCount = count;
        m_released = false;
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

    std::vector<Rendered> rendered(const QString& player) const {
        std::lock_guard lock(m_mutex);
        return m_rendered.value(player);
    }
    // Seconds of audio rendered by a player, of one sample rate when `rate` is given.
    double seconds(const QString& player, int rate = 0) const {
        qint64 ns = 0;
        for (const Rendered& r : rendered(player))
            if (!rate || r.rate == rate) ns += r.durationNs;
        return ns / 1e9;
    }
    // The largest sample a player rendered after `since`, 1.0 at full scale.
    double peak(const QString& player, Clock::time_point since = {}) const {
        double p = 0;
        for (const Rendered& r : rendered(player))
            if (r.at > since) p = std::max(p, r.peak);
        return p;
    }
    int buffersAfter(const QString& player, Clock::time_point t, int rate = 0) const {
        int n = 0;
        for (const Rendered& r : rendered(player))
            if (r.at > t && (!rate || r.rate == rate)) ++n;
        return n;
    }

  private:
    // The name of the player the sink is in; `kind` gets the player's factory name.
    static QString playerName(GstElement* sink, QString* kind = nullptr) {
        QString name;
        for (GstObject* o = gst_object_get_parent(GST_OBJECT(sink)); o;) {
            gchar* n = gst_object_get_name(o);
            name = QString::fromUtf8(n);
            g_free(n);
            if (GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(o)); factory && kind)
                *kind = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
            GstObject* up = gst_object_get_parent(o);
            gst_object_unref(o);
            o = up;
        }
        return name;
    }

    static void onHandoff(GstElement* sink, GstBuffer* buffer, GstPad* pad, gpointer data) {
        auto* self = static_cast<ProbeSinks*>(data);
        Rendered r{Clock::now(), 0, 0, 0, {}};
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(s, "rate", &r.rate);
            if (const gchar* format = gst_structure_get_string(s, "format")) r.peak = peakOf(buffer, format);
            gst_caps_unref(caps);
        }
        r.durationNs = GST_BUFFER_DURATION_IS_VALID(buffer) ? qint64(GST_BUFFER_DURATION(buffer)) : 0;
        const QString player = playerName(sink, &r.player);
        std::unique_lock lock(self->m_mutex);
        self->m_rendered[player].push_back(r);
        if (g_object_get_data(G_OBJECT(sink), "hang"))
            self->m_wake.wait_for(lock, std::chrono::seconds(20), [self] { return self->m_released; });
    }

    static void onHangingPreroll(GstElement*, GstBuffer*, GstPad*, gpointer data) {
        auto* self = static_cast<ProbeSinks*>(data);
        std::unique_lock lock(self->m_mutex);
        self->m_wake.wait_for(lock, std::chrono::seconds(20), [self] { return self->m_released; });
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QHash<QString, std::vector<Rendered>> m_rendered;
    Hang m_hang = Hang::None;
    int m_hangCount = 0;
    bool m_released = false;
};

inline double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

} // namespace sndtest
