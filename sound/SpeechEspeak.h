#pragma once
// eSpeak NG's Japanese voice, fed with kana: the announcement's reading comes from MeCab (numbers turned
// into their readings first), since the voice reads kana but not kanji. libespeak-ng keeps its state in
// globals, so every call into it, and the MeCab reader with it, runs on one worker thread of the process.

#include "sound/SpeechSynth.h"

#include <QObject>
#include <atomic>
#include <memory>

namespace speech {

class EspeakSynth : public QObject, public SpeechSynth {
    Q_OBJECT
  public:
    explicit EspeakSynth(QObject* parent = nullptr);
    ~EspeakSynth() override;

    // True when the library, its Japanese voice and the MeCab dictionary all started.
    static bool available();
    // Starts them on the worker without waiting, so that a later available() waits less.
    static void warmUp();
    // The kana reading and its audio, computed on the worker while the caller waits (tests, listening).
    static QString readingOf(const QString& text);
    static SpeechPcm synthesizeNow(const QString& text, int speed = 100);

    void synthesize(const QString& text, int speed, std::function<void(SpeechPcm)> done) override;
    void cancel() override;
    QString name() const override { return QStringLiteral("eSpeak NG"); }

  private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace speech
