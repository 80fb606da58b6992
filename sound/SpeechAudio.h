#pragma once
// Synthesised speech as audio: 16-bit PCM, its WAV form, and the player that speaks it on a sound
// channel of its own, apart from the four of the sound player, so that a chime and an announcement never
// cut each other off and stopping the voice is immediate.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

class AudioChannel;

namespace speech {

struct SpeechPcm {
    std::vector<int16_t> samples; // interleaved
    int sampleRate = 0;
    int channels = 1;

    bool empty() const { return samples.empty() || sampleRate <= 0 || channels <= 0; }
    double seconds() const { return empty() ? 0.0 : double(samples.size()) / channels / sampleRate; }
    // Root mean square of the samples, 0 for silence.
    double rms() const;
};

// A canonical 44-byte-header WAV file of `pcm`; empty when no WAV header can describe it (no rate or no
// channels, a byte rate or size past 32 bits).
QByteArray toWav(const SpeechPcm& pcm);
// The samples of a 16-bit PCM WAV file; empty when the bytes are not one.
SpeechPcm fromWav(const QByteArray& wav);

class SpeechAudio : public QObject {
    Q_OBJECT
  public:
    // `sink` is a GStreamer sink description; "" chooses the desktop's sound output as the sound
    // channels do.
    explicit SpeechAudio(const QString& sink = {}, QObject* parent = nullptr);
    ~SpeechAudio() override;

    // Stops what is playing and starts `pcm` at `volume` percent; returns at once.
    bool play(const SpeechPcm& pcm, int volume);
    void stop();
    bool isPlaying() const;

  signals:
    void finished();

  private:
    AudioChannel* m_channel;
    bool m_playing = false;
};

} // namespace speech
