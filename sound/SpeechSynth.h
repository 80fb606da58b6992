#pragma once
// A synthesiser behind the speech engine: text in, 16-bit PCM out, always asynchronously (the answer
// comes from the event loop, never from inside synthesize) and cancellable.

#include "sound/SpeechAudio.h"

#include <QString>
#include <functional>

namespace speech {

class SpeechSynth {
  public:
    virtual ~SpeechSynth() = default;
    // Starts turning `text` into audio at `speed` percent of the normal speed, dropping any earlier text
    // not yet done; `done` is called later on the calling thread, with empty audio on failure. A
    // cancelled text never calls `done`.
    virtual void synthesize(const QString& text, int speed, std::function<void(SpeechPcm)> done) = 0;
    virtual void cancel() = 0;
    virtual QString name() const = 0;
};

} // namespace speech
