#pragma once
// The speech engine that speaks the announcements: speak, stop, ask whether speaking, and its own
// adjustment dialog. Speaking is asynchronous: Speak returns at once and the voice starts after the
// current event handler has returned, so IsSpeaking right after Speak answers no. Stop is immediate.

#include "sound/SpeechSettings.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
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
    // A text likely to be spoken next (the tape's next entry): its start may be made ready beforehand,
    // so that speaking it begins at once. Nothing is heard.
    virtual void Prepare(const QString& text) { (void)text; }
    // Called on the user-interface thread when the voice of a text starts, with the text and its
    // reading in katakana.
    virtual void
    SetSpeakingHandler(std::function<void(const QString& text, const QString& reading)> handler) {
        (void)handler;
    }
};

// Where the synthesised voice goes; tests pass a sink that renders in real time without a device.
struct SpeechEngineOptions {
    QString audioSink;    // a GStreamer sink description, "" for the desktop's sound output
    QString settingsFile; // "" for speech.ini in the user's configuration folder
    QString readingsFile; // "" for readings.txt beside it
};

// The engine over the best synthesiser this machine has (Open JTalk with a voice file, else eSpeak NG's
// Japanese voice fed with MeCab readings); nullptr when neither can start.
std::unique_ptr<SpeechEngine> createSpeechEngine(const SpeechEngineOptions& options = {});

// The katakana reading of each text as the synthesiser chosen by the adjustments would speak it, the
// user's reading dictionary applied; `problems` gets the dictionary's skipped lines. Empty readings when
// no synthesiser can start. The caller waits.
QStringList speechReadings(const QStringList& texts, const SpeechEngineOptions& options = {},
                           QStringList* problems = nullptr);

// The engine itself: it chooses its synthesiser from its adjustments and plays the voice on its own
// audio channel.
namespace speech {
class SpeechAudio;
class SpeechSynth;
class ReadingDictionary;
class PhraseWorker;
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
    // The reading dictionary: its file, reading it again (after the user edited it), its problems.
    QString readingsFile() const { return m_readingsFile; }
    void reloadReadings();
    // Opens the reading dictionary in the desktop's editor, writing a commented header first when there
    // is no file yet; false when it could not be made or opened. Tests replace the opener.
    bool editReadings();
    void setFileOpener(std::function<bool(const QUrl&)> opener) { m_openFile = std::move(opener); }
    QStringList readingProblems() const;
    // The text as it goes to the synthesiser: the reading dictionary and the program's own fixes applied.
    QString prepared(const QString& text) const;
    // The katakana reading the synthesiser speaks for `text` (it waits for the synthesiser).
    QString readingOf(const QString& text);

    void Speak(const QString& text) override;
    void Stop() override;
    int32_t IsSpeaking() override;
    void ShowAdjustment(QWidget* owner, const QString& title) override;
    void Prepare(const QString& text) override;
    void SetSpeakingHandler(std::function<void(const QString&, const QString&)> handler) override;

    // `text` in the phrases it is spoken in: split after 、 and 。 (and ！ ？), each played as soon as it
    // is made.
    static QStringList phrases(const QString& text);
    // When the first sound of the latest text reached the output (std::chrono::steady_clock, ns since its
    // epoch); 0 before.
    qint64 firstSoundAt() const;

  signals:
    // The voice of a text has started (after synthesis) or ended.
    void started();
    void finished();
    // The reading of the text being spoken, once every phrase of it is made.
    void readingReady(const QString& text, const QString& reading);

  private:
    SpeechSettings m_settings;
    QString m_settingsFile;
    QString m_readingsFile;
    std::unique_ptr<speech::ReadingDictionary> m_readings;
    std::shared_ptr<speech::SpeechSynth> m_synth;
    std::unique_ptr<speech::SpeechAudio> m_audio;
    std::unique_ptr<speech::PhraseWorker> m_worker; // declared after the audio: stopped before it goes
    std::function<void(const QString&, const QString&)> m_speakingHandler;
    QString m_speakingText, m_speakingReading;
    std::function<bool(const QUrl&)> m_openFile;
};
