#pragma once
// Synthesised speech as audio: 16-bit PCM, its WAV form, and the player that speaks it on a sound
// channel of its own, apart from the four of the sound player, so that a chime and an announcement never
// cut each other off and stopping the voice is immediate.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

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

// Leading and trailing silence of a synthesised phrase cut down to a short pause, so that phrases played
// one after another sound like one sentence and the first sound comes at once.
SpeechPcm trimSilence(const SpeechPcm& pcm, int leadMs = 20, int trailMs = 120);

// The voice's own output: one stream per announcement, fed phrase by phrase as the synthesiser finishes
// each (from any thread), so that the first phrase sounds while the rest is still being made. Stopping
// is immediate.
class SpeechAudio : public QObject {
    Q_OBJECT
  public:
    // `sink` is a GStreamer sink description; "" chooses the desktop's sound output as the sound
    // channels do. The stream is built with the first announcement, so that creating the voice waits
    // neither for the media framework nor for the search of the desktop's output.
    explicit SpeechAudio(const QString& sink = {}, QObject* parent = nullptr);
    ~SpeechAudio() override;

    // Stops what is playing and opens a new announcement at `volume` percent; returns its number, which
    // push() and end() name. Returns at once.
    unsigned begin(int volume);
    // Queues audio of announcement `id` (any thread); false when that announcement was stopped or
    // replaced meanwhile.
    bool push(unsigned id, const SpeechPcm& pcm);
    // No more audio for announcement `id` (any thread): it ends when what was queued has been heard.
    void end(unsigned id);
    // Stops what is playing and starts `pcm` at `volume` percent; returns at once.
    bool play(const SpeechPcm& pcm, int volume);
    void stop();
    // True from the first sound of an announcement until it ends or is stopped.
    bool isPlaying() const;
    // When the first sound of the latest announcement reached the output, in the steady clock's
    // nanoseconds since its epoch (std::chrono::steady_clock); 0 until it has.
    qint64 firstSoundAt() const;

  signals:
    void started();
    void finished();

  private:
    struct Stream;
    void buildStream();
    void onStarted(unsigned id);
    void onEnded(unsigned id);
    // The output stopped and emptied; finished() when an announcement was sounding.
    void halt();

    std::shared_ptr<Stream> m_stream;
    QString m_sink;
    bool m_built = false;
    bool m_playing = false;
};

} // namespace speech
