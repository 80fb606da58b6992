/*
 * Measures, converts and trims 16-bit speech samples held in memory. toWav and fromWav share
 * headerHolds, so audio that a WAV header can't describe is turned away in both directions, as an
 * empty result. Samples are interleaved by channel, and trimSilence works in whole frames so that
 * the channels stay aligned.
 */
#include "sound/SpeechAudio.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace speech {
namespace {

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
    // With 32767 channels a frame has 65534 bytes and fits; one more makes 65536 and doesn't. The
    // 36 is what the RIFF size counts besides the samples.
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

// For 100 mono samples at 24000 Hz the data size is 200, the RIFF size 236, the byte rate 48000
// and the whole result 244 bytes.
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

// Walks the chunks, skipping unknown ones, and returns at the first data chunk that follows a
// format chunk.
SpeechPcm fromWav(const QByteArray& wav) {
    SpeechPcm pcm;
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return {};
    bool haveFormat = false;
    qsizetype pos = 12;
    while (pos + 8 <= wav.size()) {
        const QByteArray id = wav.mid(pos, 4);
        const qsizetype size = qFromLittleEndian<uint32_t>(wav.constData() + pos + 4);
        const qsizetype body = pos + 8;
        // A chunk may claim more bytes than the file has; what is there is used, and an odd last
        // byte of samples is dropped.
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
        // Chunks are padded to an even length: a size of 5 takes up 6 bytes.
        pos = body + size + (size & 1);
    }
    return {};
}

// Cuts quiet frames from both ends but keeps up to leadMs and trailMs of what surrounded the
// speech. The margins must not be negative, as they are converted to unsigned.
SpeechPcm trimSilence(const SpeechPcm& pcm, int leadMs, int trailMs) {
    if (pcm.empty()) return pcm;
    // Below this the synthesisers' pauses are quiet; speech is far louder.
    constexpr int kQuiet = 300;
    const size_t frames = pcm.samples.size() / size_t(pcm.channels);
    // One channel above the limit makes the frame loud. Widening to int first keeps abs(-32768) in
    // range.
    auto loud = [&](size_t frame) {
        for (int c = 0; c < pcm.channels; ++c)
            if (std::abs(int(pcm.samples[frame * size_t(pcm.channels) + size_t(c)])) > kQuiet) return true;
        return false;
    };
    size_t first = 0, last = frames;
    while (first < frames && !loud(first))
        ++first;
    if (first == frames) return {};
    while (last > first && !loud(last - 1))
        --last;
    const size_t lead = size_t(pcm.sampleRate) * size_t(leadMs) / 1000;
    const size_t trail = size_t(pcm.sampleRate) * size_t(trailMs) / 1000;
    // At 48000 Hz a lead of 20 ms is 960 frames: speech from frame 1500 starts the cut at 540,
    // speech from 500 at 0. The comparison stops the unsigned subtraction from wrapping.
    first = first > lead ? first - lead : 0;
    last = std::min(frames, last + trail);
    SpeechPcm out;
    out.sampleRate = pcm.sampleRate;
    out.channels = pcm.channels;
    out.samples.assign(pcm.samples.begin() + qsizetype(first * size_t(pcm.channels)),
                       pcm.samples.begin() + qsizetype(last * size_t(pcm.channels)));
    return out;
}

} // namespace speech
