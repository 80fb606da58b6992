// The sound player and the speech engine of this code itself: what the sound module hands the program,
// and what tests and tools that link the code get directly.
#include "sound/SpeechEngine.h"
#include "sound/mdlSndAPI.h"
#include "sound/soundbackend.h"

#include <QCoreApplication>
#include <QThread>

namespace snd {

namespace {

class LinkedBackend final : public Backend {
  public:
    void probeOutputInChild() override { probeDesktopSinkInChild(); }

    std::unique_ptr<SoundPlayer> makePlayer(SinkFactory sinkFactory) override {
        auto player = std::make_unique<mdlSndAPI>(std::move(sinkFactory));
        // Made on the thread that opened the module, the channels still belong to the user-interface
        // thread, where every call reaches them.
        if (QCoreApplication* app = QCoreApplication::instance(); app && player->thread() != app->thread())
            player->moveToThread(app->thread());
        return player;
    }

    std::unique_ptr<SpeechEngine> makeSpeechEngine(const SpeechEngineOptions& options) override {
        return createSpeechEngine(options);
    }
};

} // namespace

Backend& linkedBackend() {
    static LinkedBackend backend;
    return backend;
}

Backend& programBackend() {
    return linkedBackend();
}

} // namespace snd
