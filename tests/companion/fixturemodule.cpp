// A module for the opener's tests: this build's when its tag is "fixture interface 1", another build's
// with another tag or none, and without the function looked up after the tag when it has no answer.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef FIXTURE_TAG
FIXTURE_EXPORT const char* fixture_tag() {
    return FIXTURE_TAG;
}
#endif

#ifdef FIXTURE_ANSWER
FIXTURE_EXPORT int fixture_answer() {
    return FIXTURE_ANSWER;
}
#endif
