/*
 * Finds a module file in the given folders, loads it, checks its tag and resolves its functions.
 * Each failure comes back as message text in Opened::problem with no functions. Handles that
 * passed every step are kept in a table by absolute path, guarded by one mutex, so a later open
 * only looks the functions up again.
 */
#include "companion/moduleopener.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <dlfcn.h>
#include <mutex>

namespace moduleopener {

namespace {

QString notFound(const Module& module, const QStringList& folders) {
    QStringList shown;
    for (const QString& folder : folders)
        shown << QDir::toNativeSeparators(folder);
    return module.cannotStart +
           QStringLiteral("%1 %2 が次のフォルダにありません。\r\n%3\r\nプログラムを入れ直してください。")
               .arg(module.part, module.file, shown.join(QStringLiteral("\r\n")));
}

QString cannotLoad(const Module& module, const QString& file, const QString& why) {
    return module.cannotStart + QStringLiteral("%1 %2 を読み込めません。\r\n%3")
                                    .arg(module.part, QDir::toNativeSeparators(file), why);
}

QString otherBuild(const Module& module, const QString& file, const QString& tag) {
    return module.cannotStart +
           QStringLiteral("%1 %2 はこのプログラムの版のものではありません。\r\n"
                          "部品: %3\r\nプログラム: %4\r\nプログラムを入れ直してください。")
               .arg(module.part, QDir::toNativeSeparators(file),
                    tag.isEmpty() ? QStringLiteral("（版の印なし）") : tag, module.tag);
}

// dlerror clears its message when read, so this must be called once, straight after the failing
// call.
QString lastError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

// The modules opened in this run, by file. dlopen and dlerror are per process and per thread; the table
// is the only state of our own.
std::mutex openedMutex;
// Use only with openedMutex held.
QHash<QString, void*>& opened() {
    static QHash<QString, void*> modules;
    return modules;
}

// All the module's functions, or the message of dlsym for the first that is missing.
Opened lookUp(void* handle, const Module& module, const QString& file) {
    Opened found;
    for (const char* name : module.functions) {
        void* function = dlsym(handle, name);
        // One missing function discards those already found, so a caller never gets a partial
        // list.
        if (!function) return {{}, cannotLoad(module, file, lastError())};
        found.functions.push_back(function);
    }
    return found;
}

} // namespace

QStringList moduleFolders(const QString& exeFolder) {
    const QDir exe(exeFolder);
    return {QDir::cleanPath(exe.absolutePath()),
            QDir::cleanPath(exe.absoluteFilePath(QStringLiteral(FB_MODULE_RELDIR)))};
}

QString find(const QString& file, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder).absoluteFilePath(file));
        // Only an absolute path: dlopen searches the library path for a bare name.
        if (candidate.isAbsolute() && candidate.isFile()) return candidate.absoluteFilePath();
    }
    return {};
}

Opened open(const Module& module, const QStringList& folders) {
    const QString file = find(module.file, folders);
    if (file.isEmpty()) return {{}, notFound(module, folders)};
    // Held until the return, so two threads asking for the same module cannot both load and insert
    // it.
    std::lock_guard lock(openedMutex);
    // A handle in the table has already passed the tag check, which is therefore not repeated.
    if (void* known = opened().value(file)) return lookUp(known, module, file);

    // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {{}, cannotLoad(module, file, lastError())};
    using TagFunction = const char* (*)();
    const auto tagOf = reinterpret_cast<TagFunction>(dlsym(handle, module.tagFunction));
    // The tag is copied into a QString because the module's own text may vanish with dlclose. A
    // missing tag function gives an empty tag.
    const QString tag = tagOf ? QString::fromUtf8(tagOf()) : QString();
    if (tag != module.tag) {
        dlclose(handle);
        return {{}, otherBuild(module, file, tag)};
    }
    Opened found = lookUp(handle, module, file);
    if (found.problem.isEmpty())
        opened().insert(file, handle);
    else
        dlclose(handle);
    return found;
}

} // namespace moduleopener
