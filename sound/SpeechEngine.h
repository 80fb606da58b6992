#pragma once
// The speech engine that speaks the announcements: speak, stop, ask whether speaking, and its own
// adjustment dialog. Speaking is asynchronous: Speak returns at once and the voice starts after the
// current event handler has returned, so IsSpeaking right after Speak answers no. Stop is immediate.

#include "sound/SpeechSettings.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

class SpeechEngine {
  public:
    virtual ~SpeechEngine() = default;

    virtual void Speak(const QString& text) = 0;
    virtual void Stop() = 0;
    // -1 while speaking, 0 otherwise.
    virtual int32_t IsSpeaking() = 0;
    // Shows the engine's adjustment dialog, modal over `owner`, with `title` as its caption.
    virtual void ShowAdjustment(QWidget* owner, const QString& title) = 0;
};

// Where the synthesised voice goes; tests pass a sink that renders in real time without a device.
struct SpeechEngineOptions {
    QString audioSink;    // a GStreamer sink description, "" for the desktop's sound output
    QString settingsFile; // "" for speech.ini in the user's configuration folder
};

// The engine over the best synthesiser this machine has (Open JTalk with a voice file, else eSpeak NG's
// Japanese voice fed with MeCab readings); nullptr when neither can start.
std::unique_ptr<SpeechEngine> createSpeechEngine(const SpeechEngineOptions& options = {});

// Starts the synthesiser and its dictionary on their own thread, so that creating the engine later
// waits only for what is not done yet. The program calls it first thing at start-up.
void prepareSpeechInBackground();

// The engine itself: it chooses its synthesiser from its adjustments and plays the voice on its own
// audio channel.
namespace speech {
class SpeechAudio;
class SpeechSynth;
} // namespace speech

class JapaneseSpeech : public QObject, public SpeechEngine {
    Q_OBJECT
  public:
    explicit JapaneseSpeech(const SpeechEngineOptions& options = {}, QObject* parent = nullptr);
    ~JapaneseSpeech() override;

    // False when no synthesiser could start with these adjustments.
    bool ready() const { return m_synth != nullptr; }
    // The synthesiser in use ("Open JTalk", "eSpeak NG"), "" when none.
    QString backendName() const;
    const SpeechSettings& settings() const { return m_settings; }
    QString settingsFile() const { return m_settingsFile; }
    // Takes new adjustments (the synthesiser is chosen again); saved to the settings file when `save`.
    void applySettings(const SpeechSettings& settings, bool save);

    void Speak(const QString& text) override;
    void Stop() override;
    int32_t IsSpeaking() override;
    void ShowAdjustment(QWidget* owner, const QString& title) override;

  signals:
    // The voice of a text has started (after synthesis) or ended.
    void started();
    void finished();

  private:
    SpeechSettings m_settings;
    QString m_settingsFile;
    std::unique_ptr<speech::SpeechSynth> m_synth;
    std::unique_ptr<speech::SpeechAudio> m_audio;
    unsigned m_generation = 0;
};
