// A stand-in for the remote console's module as another build leaves it: with another tag, or with none.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef FIXTURE_TAG
FIXTURE_EXPORT const char* fareboard_remote_tag() {
    return FIXTURE_TAG;
}
#endif

// Never reached: the program asks for the factory only of a module whose tag it has checked.
FIXTURE_EXPORT void* fareboard_remote_create(void*) {
    __builtin_trap();
}
