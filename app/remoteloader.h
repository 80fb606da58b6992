#pragma once
// Opens the remote console's module when the remote console is first turned on. The module is looked
// for only in the program's own folders, found from the executable's place: never in a folder named by
// the settings, the environment or the current folder, so that nobody can slip other code into the
// program. A module that is missing, cannot be loaded or belongs to another build is told, and the
// program goes on without the remote console.

#include "remote/remotemodule.h"

#include <QString>
#include <QStringList>

namespace remoteloader {

// The folders that may hold the module for the executable in `exeFolder`: that folder itself (the build
// tree) and the install tree's module folder, in that order.
QStringList moduleFolders(const QString& exeFolder);

struct Opened {
    FbRemoteCreateFunction create = nullptr;
    QString problem; // the message for the user when `create` is null
};

// Opens the module of the first folder that holds one, checks that its tag is this program's and finds
// its factory. A module once opened stays open for the rest of the run (its classes live on in the
// objects it made); one that failed is closed again.
Opened open(const QStringList& folders);

// The tag a module must carry for this program.
QString expectedTag();

} // namespace remoteloader
