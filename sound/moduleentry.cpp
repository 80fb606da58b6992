// The three functions the sound module exports; everything else in it stays hidden.
#include "sound/soundbackend.h"

#define FB_SOUND_EXPORT extern "C" __attribute__((visibility("default")))

FB_SOUND_EXPORT const char* fareboard_sound_tag() {
    return FB_SOUND_TAG(FB_VERSION);
}

FB_SOUND_EXPORT const char* fareboard_sound_probe() {
    static const QByteArray answer = snd::probeOutputsHere().toLatin1();
    return answer.constData();
}

FB_SOUND_EXPORT snd::Backend* fareboard_sound_open(int probePid, int probeAnswer, snd::PauseRunner pause) {
    snd::adoptChildProbe(probePid, probeAnswer);
    snd::setPauseRunner(pause);
    return &snd::linkedBackend();
}
