#pragma once
// The sound player and the speech engine as the program asks for them. In the program they come from a
// module of their own (fareboard-sound.so), opened on a thread of its own while the windows come up, so
// that no library of the media framework is loaded, relocated or started on the way to the first paint.
// Tests and tools link the same code directly. This header names nothing of the media framework: it is
// all the program and the module share, with the C functions the program looks up in the module.

#include "sound/snd_output.h"

#include <QString>
#include <cstdint>
#include <memory>

class SpeechEngine;
struct SpeechEngineOptions;
class mdlSndAPI;

// The four channels' player (mdlSndAPI), as the application uses it.
class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    virtual void PlaySnd(const QString& path, const QString& channel, bool synchronous, int16_t wait) = 0;
    virtual void CloseAllSnd() = 0;
    virtual void expectSnd(const QString& path, const QString& channel) = 0;
    virtual bool waitUntilPrepared(int timeoutMs) const = 0;
    // The channels themselves when they live in this program's own code (tests look at them); nullptr
    // when they are behind the module.
    virtual mdlSndAPI* channels() { return nullptr; }
};

namespace snd {

// Where the program's sound player and speech engine come from.
class Backend {
  public:
    virtual ~Backend() = default;
    // Asks which sound output answers in a child process (snd::probeDesktopSinkInChild). Called while the
    // process has a single thread, at most once.
    virtual void probeOutputInChild() = 0;
    // The player of the four channels; an empty `sinkFactory` means the desktop's output. Its players are
    // made ready in the background from now on.
    virtual std::unique_ptr<SoundPlayer> makePlayer(SinkFactory sinkFactory) = 0;
    // The speech engine over the best synthesiser, nullptr when none can start (createSpeechEngine).
    virtual std::unique_ptr<SpeechEngine> makeSpeechEngine(const SpeechEngineOptions& options) = 0;
};

// The backend of this build: the sound module's for the program, the code itself where it is linked in.
Backend& programBackend();
// The code itself, as the module hands it over.
Backend& linkedBackend();

} // namespace snd

// What the module file exports, looked up by these names. The tag names the build the module belongs
// to; the program opens only a module whose tag is its own, since the two share these classes' layout.
#define FB_SOUND_TAG_FUNCTION "fareboard_sound_tag"
#define FB_SOUND_PROBE_FUNCTION "fareboard_sound_probe"
#define FB_SOUND_OPEN_FUNCTION "fareboard_sound_open"
#define FB_SOUND_MODULE_FILE "fareboard-sound.so"
// Raised whenever the classes above change their virtual functions.
#define FB_SOUND_INTERFACE "1"
#define FB_SOUND_TAG(version)                                                                                \
    "fareboard-sound interface " FB_SOUND_INTERFACE " program " version " Qt " QT_VERSION_STR " " __VERSION__

using FbSoundTagFunction = const char* (*)();
// In the probe's child process: the output that answers (snd::probeOutputsHere), "" when the media
// framework cannot start.
using FbSoundProbeFunction = const char* (*)();
// The module's backend; the child probe started before (pid and the read end of its pipe, -1 for none)
// gives the desktop's output, and the sounds' waits run as the program's own pauses (`pause`).
using FbSoundOpenFunction = snd::Backend* (*)(int probePid, int probeAnswer, snd::PauseRunner pause);
