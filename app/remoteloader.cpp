/*
 * Describes the remote console's module to moduleopener and turns the result into a typed factory
 * pointer or a message for the user.
 */
#include "app/remoteloader.h"

#include "companion/moduleopener.h"

namespace remoteloader {

QString expectedTag() {
    return QStringLiteral(FB_REMOTE_TAG(FB_VERSION));
}

QStringList moduleFolders(const QString& exeFolder) {
    return moduleopener::moduleFolders(exeFolder);
}

Opened open(const QStringList& folders) {
    const moduleopener::Module module{QStringLiteral(FB_REMOTE_MODULE_FILE),
                                      QStringLiteral("リモート操作盤の部品"),
                                      QStringLiteral("リモート操作盤を始められません。\r\n"),
                                      FB_REMOTE_TAG_FUNCTION,
                                      expectedTag(),
                                      {FB_REMOTE_CREATE_FUNCTION}};
    const moduleopener::Opened opened = moduleopener::open(module, folders);
    // Tested before `functions` is read; on failure the caller gets a null factory together with
    // the reason.
    if (!opened.problem.isEmpty()) return {nullptr, opened.problem};
    // The factory is the only function asked for above, hence index 0.
    return {reinterpret_cast<FbRemoteCreateFunction>(opened.functions[0]), {}};
}

} // namespace remoteloader
