#pragma once
// A synthesiser behind the speech engine: text in, 16-bit PCM out. The engine calls it from its own
// worker thread, one phrase at a time, never from the user-interface thread.

#include "sound/SpeechAudio.h"

#include <QString>
#include <atomic>

namespace speech {

class SpeechSynth {
  public:
    virtual ~SpeechSynth() = default;
    // The audio of `text` at `speed` percent of the normal speed, made while the caller waits; empty on
    // failure, or when `cancelled` turns true meanwhile (the work is then abandoned). `reading`, when
    // given, gets the katakana the audio says.
    virtual SpeechPcm render(const QString& text, int speed, const std::atomic<bool>& cancelled,
                             QString* reading = nullptr) = 0;
    // The katakana reading this synthesiser would speak for `text`, from its own analysis; the caller
    // waits (the command line, tests).
    virtual QString reading(const QString& text) = 0;
    virtual QString name() const = 0;
};

} // namespace speech
