// A stand-in for the sound module as another build leaves it, with another tag.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

FIXTURE_EXPORT const char* fareboard_sound_tag() {
    return "fareboard-sound interface 0 program 0.0.0";
}

// Never reached: the program asks for the other functions only of a module whose tag it has checked.
FIXTURE_EXPORT const char* fareboard_sound_probe() {
    __builtin_trap();
}
FIXTURE_EXPORT void* fareboard_sound_open(int, int, void*) {
    __builtin_trap();
}
