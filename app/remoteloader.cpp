#include "app/remoteloader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <dlfcn.h>

namespace remoteloader {

namespace {
const QString kCannotStart = QStringLiteral("リモート操作盤を始められません。\r\n");

QString notFound(const QStringList& folders) {
    QStringList shown;
    for (const QString& folder : folders)
        shown << QDir::toNativeSeparators(folder);
    return kCannotStart + QStringLiteral("リモート操作盤の部品 %1 が次のフォルダにありません。\r\n%2\r\n"
                                         "プログラムを入れ直してください。")
                              .arg(QStringLiteral(FB_REMOTE_MODULE_FILE), shown.join(QStringLiteral("\r\n")));
}

QString cannotLoad(const QString& file, const QString& why) {
    return kCannotStart + QStringLiteral("リモート操作盤の部品 %1 を読み込めません。\r\n%2")
                              .arg(QDir::toNativeSeparators(file), why);
}

QString otherBuild(const QString& file, const QString& tag) {
    return kCannotStart +
           QStringLiteral("リモート操作盤の部品 %1 はこのプログラムの版のものではありません。\r\n"
                          "部品: %2\r\nプログラム: %3\r\nプログラムを入れ直してください。")
               .arg(QDir::toNativeSeparators(file), tag.isEmpty() ? QStringLiteral("（版の印なし）") : tag,
                    expectedTag());
}

QString lastError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

// The factories of the modules opened in this run, by file.
QHash<QString, FbRemoteCreateFunction>& opened() {
    static QHash<QString, FbRemoteCreateFunction> modules;
    return modules;
}
} // namespace

QString expectedTag() {
    return QStringLiteral(FB_REMOTE_TAG(FB_VERSION));
}

QStringList moduleFolders(const QString& exeFolder) {
    const QDir exe(exeFolder);
    return {QDir::cleanPath(exe.absolutePath()),
            QDir::cleanPath(exe.absoluteFilePath(QStringLiteral(FB_REMOTE_MODULE_RELDIR)))};
}

Opened open(const QStringList& folders) {
    QString file;
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder).absoluteFilePath(QStringLiteral(FB_REMOTE_MODULE_FILE)));
        // Only an absolute path: dlopen searches the library path for a bare name.
        if (candidate.isAbsolute() && candidate.isFile()) {
            file = candidate.absoluteFilePath();
            break;
        }
    }
    if (file.isEmpty()) return {nullptr, notFound(folders)};
    if (const auto known = opened().constFind(file); known != opened().constEnd()) return {*known, {}};

    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, cannotLoad(file, lastError())};
    const auto tagOf = reinterpret_cast<FbRemoteTagFunction>(dlsym(handle, FB_REMOTE_TAG_FUNCTION));
    const QString tag = tagOf ? QString::fromUtf8(tagOf()) : QString();
    if (tag != expectedTag()) {
        dlclose(handle);
        return {nullptr, otherBuild(file, tag)};
    }
    const auto create = reinterpret_cast<FbRemoteCreateFunction>(dlsym(handle, FB_REMOTE_CREATE_FUNCTION));
    if (!create) {
        const QString why = lastError();
        dlclose(handle);
        return {nullptr, cannotLoad(file, why)};
    }
    opened().insert(file, create);
    return {create, {}};
}

} // namespace remoteloader
