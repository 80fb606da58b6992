// The WAV reader and writer of synthesised speech. Reading arbitrary bytes never crashes and never gives
// more samples than the bytes hold; what it reads, written again, reads back the same. Writing any
// format and samples gives a file that reads back the same, or nothing when no WAV header can hold it.
#include "sound/SpeechAudio.h"

#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool same(const speech::SpeechPcm& a, const speech::SpeechPcm& b) {
    return a.samples == b.samples && a.sampleRate == b.sampleRate && a.channels == b.channels;
}

void writeAndReadBack(const speech::SpeechPcm& pcm) {
    const QByteArray wav = speech::toWav(pcm);
    if (wav.isEmpty()) return;
    if (wav.size() != 44 + qsizetype(pcm.samples.size()) * 2) std::abort();
    if (!same(speech::fromWav(wav), pcm.empty() ? speech::SpeechPcm{} : pcm)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const speech::SpeechPcm read = speech::fromWav(bytes);
    if (read.samples.size() * 2 > size) std::abort();
    if (!read.empty()) {
        // A file the reader takes is one the writer can write.
        if (speech::toWav(read).isEmpty()) std::abort();
        writeAndReadBack(read);
    }

    // The same bytes as a format (rate, channels) and samples for the writer.
    if (size < 6) return 0;
    speech::SpeechPcm made;
    made.sampleRate = int(qFromLittleEndian<uint32_t>(data));
    made.channels = qFromLittleEndian<uint16_t>(data + 4);
    made.samples.resize((size - 6) / 2);
    if (!made.samples.empty()) std::memcpy(made.samples.data(), data + 6, made.samples.size() * 2);
    writeAndReadBack(made);
    return 0;
}
