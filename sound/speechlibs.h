#pragma once
// The speech synthesiser's and the morphological analyser's libraries, loaded when speech is first
// prepared (on the speech worker's thread) rather than when the program starts, so that the windows
// do not wait for them and their dozen dependencies. Each library is loaded once, with every function
// the program calls; a library that is missing or lacks one of them is not used at all.

#include <espeak-ng/speak_lib.h>
#include <mecab.h>

namespace speech::libs {

struct Espeak {
    decltype(&espeak_Initialize) Initialize = nullptr;
    decltype(&espeak_SetVoiceByName) SetVoiceByName = nullptr;
    decltype(&espeak_SetSynthCallback) SetSynthCallback = nullptr;
    decltype(&espeak_SetParameter) SetParameter = nullptr;
    decltype(&espeak_Synth) Synth = nullptr;
    decltype(&espeak_Synchronize) Synchronize = nullptr;
    decltype(&espeak_Terminate) Terminate = nullptr;
};

struct Mecab {
    decltype(&mecab_new2) new2 = nullptr;
    decltype(&mecab_strerror) strerror = nullptr;
    decltype(&mecab_sparse_tonode2) sparse_tonode2 = nullptr;
    decltype(&mecab_destroy) destroy = nullptr;
};

// The loaded library, or nullptr when it cannot be used. Safe to call from any thread.
const Espeak* espeak();
const Mecab* mecab();

} // namespace speech::libs
