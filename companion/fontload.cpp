#include "companion/fontload.h"

#include "companion/cp932.h"

#include <QFontDatabase>
#include <QStringList>
#include <condition_variable>
#include <fontconfig/fontconfig.h>
#include <mutex>

namespace {
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    bool filling = false; // begun, and the database not yet filled
    bool toolkit = false;
    bool abandoned = false;
};

Progress& progress() {
    static Progress p;
    return p;
}
} // namespace

FontLoad::FontLoad() {
    Progress& p = progress();
    {
        const std::lock_guard lock(p.mutex);
        p.filling = true;
        p.toolkit = false;
        p.abandoned = false;
    }
    m_thread = std::thread([&p] {
        FcInit();
        bool toolkit = false;
        {
            std::unique_lock lock(p.mutex);
            p.changed.wait(lock, [&p] { return p.toolkit || p.abandoned; });
            toolkit = p.toolkit;
        }
        // The database asks the configuration read above; filled before anyone else needs a font, it is
        // filled here alone.
        if (toolkit) QFontDatabase::families();
        {
            const std::lock_guard lock(p.mutex);
            p.filling = false;
        }
        p.changed.notify_all();
        // The settings file's reading needs these; it waits for them should it come first.
        if (toolkit) cp932::prepare();
    });
}

FontLoad::~FontLoad() {
    Progress& p = progress();
    {
        const std::lock_guard lock(p.mutex);
        if (!p.toolkit) p.abandoned = true;
    }
    p.changed.notify_all();
    m_thread.join();
}

void FontLoad::toolkitStarted() {
    Progress& p = progress();
    {
        const std::lock_guard lock(p.mutex);
        p.toolkit = true;
    }
    p.changed.notify_all();
}

void FontLoad::waitUntilLoaded() {
    Progress& p = progress();
    std::unique_lock lock(p.mutex);
    p.changed.wait(lock, [&p] { return !p.filling; });
}
