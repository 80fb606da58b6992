#pragma once
// Opens the remote console's module when the remote console is first turned on, as the program opens
// its modules (companion/moduleopener.h): only from its own folders, only of its own build. A module
// that is missing, cannot be loaded or belongs to another build is told, and the program goes on without
// the remote console.

#include "remote/remotemodule.h"

#include <QString>
#include <QStringList>

namespace remoteloader {

// The folders that may hold the module for the executable in `exeFolder` (moduleopener::moduleFolders).
QStringList moduleFolders(const QString& exeFolder);

struct Opened {
    FbRemoteCreateFunction create = nullptr;
    QString problem; // the message for the user when `create` is null
};

// Opens the module of the first folder that holds one, checks that its tag is this program's and finds
// its factory; once opened it stays open for the rest of the run.
Opened open(const QStringList& folders);

// The tag a module must carry for this program.
QString expectedTag();

} // namespace remoteloader
