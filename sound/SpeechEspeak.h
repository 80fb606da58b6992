#pragma once
// eSpeak NG's Japanese voice, fed with kana: the announcement's reading comes from MeCab, numbers read
// with their counters (SpeechReading.h), since the voice reads kana but not kanji. libespeak-ng keeps its
// state in globals, so every call into it, and the MeCab reader with it, runs on one worker thread of the
// process.

#include "sound/SpeechSynth.h"

#include <atomic>
#include <memory>

namespace speech {

class EspeakSynth : public SpeechSynth {
  public:
    // True when the library, its Japanese voice and the MeCab dictionary all started.
    static bool available();
    // The kana reading and its audio, computed on the worker while the caller waits (tests, listening).
    static QString readingOf(const QString& text);
    static SpeechPcm synthesizeNow(const QString& text, int speed = 100);

    SpeechPcm render(const QString& text, int speed, const std::atomic<bool>& cancelled,
                     QString* reading = nullptr) override;
    QString reading(const QString& text) override { return readingOf(text); }
    QString name() const override { return QStringLiteral("eSpeak NG"); }
};

} // namespace speech
