// The two functions the module file exports; everything else in it stays hidden.
#include "remote/remotemodule.h"

#define FB_REMOTE_EXPORT extern "C" __attribute__((visibility("default")))

FB_REMOTE_EXPORT const char* fareboard_remote_tag() {
    return FB_REMOTE_TAG(FB_VERSION);
}

FB_REMOTE_EXPORT remote::Module* fareboard_remote_create(remote::Console* console) {
    return console ? remote::createModule(*console).release() : nullptr;
}
