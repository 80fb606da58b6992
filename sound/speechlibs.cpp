/*
 * Finds the eSpeak NG and MeCab functions at run time, so that a machine without either library
 * gets a null table instead of a failed start. Each accessor fills its own static table through
 * the shared loader on the first call and returns that same result ever after.
 */
#include "sound/speechlibs.h"

#include <dlfcn.h>
#include <initializer_list>
#include <utility>

namespace speech::libs {
namespace {

// Opens the library by its run-time name and fills each function; all or nothing. The library stays
// loaded for the rest of the run.
template <typename Table>
bool load(const char* soname, Table& table, std::initializer_list<std::pair<const char*, void**>> functions) {
    // RTLD_NOW makes a library with unresolved functions fail here rather than in the middle of a
    // later call.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    for (const auto& [name, slot] : functions) {
        *slot = dlsym(handle, name);
        if (!*slot) {
            // If the third name is missing, two slots already point into the library about to be
            // closed; the reset clears them.
            table = Table{};
            dlclose(handle);
            return false;
        }
    }
    return true;
}

// The names and the table's member types must agree by hand: dlsym checks no signature.
template <typename F> void** slot(F& f) {
    return reinterpret_cast<void**>(&f);
}

} // namespace

const Espeak* espeak() {
    // A failure is kept too: null stays null until the program restarts.
    static const Espeak* loaded = []() -> const Espeak* {
        static Espeak e;
        const bool ok = load("libespeak-ng.so.1", e,
                             {{"espeak_Initialize", slot(e.Initialize)},
                              {"espeak_SetVoiceByName", slot(e.SetVoiceByName)},
                              {"espeak_SetSynthCallback", slot(e.SetSynthCallback)},
                              {"espeak_SetParameter", slot(e.SetParameter)},
                              {"espeak_Synth", slot(e.Synth)},
                              {"espeak_Synchronize", slot(e.Synchronize)},
                              {"espeak_Terminate", slot(e.Terminate)}});
        return ok ? &e : nullptr;
    }();
    return loaded;
}

const Mecab* mecab() {
    static const Mecab* loaded = []() -> const Mecab* {
        static Mecab m;
        const bool ok = load("libmecab.so.2", m,
                             {{"mecab_new2", slot(m.new2)},
                              {"mecab_strerror", slot(m.strerror)},
                              {"mecab_sparse_tonode2", slot(m.sparse_tonode2)},
                              {"mecab_destroy", slot(m.destroy)}});
        return ok ? &m : nullptr;
    }();
    return loaded;
}

} // namespace speech::libs
