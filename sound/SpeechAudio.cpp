#include "sound/SpeechAudio.h"

#include "companion/platform.h"
#include "sound/AudioChannel.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <gst/gst.h>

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

// Whether a WAV header can describe `pcm`: its byte rate and sizes are 32-bit, its frame size 16-bit.
bool headerHolds(const SpeechPcm& pcm) {
    if (pcm.sampleRate <= 0 || pcm.channels <= 0) return false;
    const uint64_t frameBytes = uint64_t(pcm.channels) * sizeof(int16_t);
    return frameBytes <= UINT16_MAX && uint64_t(pcm.sampleRate) * frameBytes <= UINT32_MAX &&
           uint64_t(pcm.samples.size()) * sizeof(int16_t) <= UINT32_MAX - 36;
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
    if (!headerHolds(pcm)) return {};
    const uint32_t dataBytes = uint32_t(pcm.samples.size() * sizeof(int16_t));
    QByteArray out;
    out.reserve(44 + qsizetype(dataBytes));
    out.append("RIFF", 4);
    writeLe32(out, 36 + dataBytes);
    out.append("WAVEfmt ", 8);
    writeLe32(out, 16);
    writeLe16(out, 1); // PCM
    writeLe16(out, uint16_t(pcm.channels));
    writeLe32(out, uint32_t(pcm.sampleRate));
    writeLe32(out, uint32_t(pcm.sampleRate) * uint32_t(pcm.channels) * 2);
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
            // A format no header could hold (tens of thousands of channels) is no speech.
            return pcm.empty() || !headerHolds(pcm) ? SpeechPcm{} : pcm;
        }
        pos = body + size + (size & 1);
    }
    return {};
}

SpeechAudio::SpeechAudio(const QString& sink, QObject* parent)
    : QObject(parent), m_channel(new AudioChannel(platform::exeBaseName() + QStringLiteral("Voice"),
                                                  sinkFactory(sink), this)) {
    connect(m_channel, &AudioChannel::finished, this, [this] {
        if (!m_playing) return;
        m_playing = false;
        emit finished();
    });
}

SpeechAudio::~SpeechAudio() = default;

bool SpeechAudio::play(const SpeechPcm& pcm, int volume) {
    stop();
    if (pcm.empty()) return false;
    SpeechPcm scaled = pcm;
    const int percent = std::clamp(volume, 0, 100);
    if (percent != 100)
        for (int16_t& s : scaled.samples)
            s = int16_t(int(s) * percent / 100);
    if (!m_channel->openWav(toWav(scaled)) || !m_channel->play()) {
        m_channel->close();
        return false;
    }
    m_playing = true;
    return true;
}

void SpeechAudio::stop() {
    m_channel->close();
    if (!m_playing) return;
    m_playing = false;
    emit finished();
}

bool SpeechAudio::isPlaying() const {
    return m_playing && m_channel->isPlaying();
}

} // namespace speech
