#pragma once
// Opens the sound module (fareboard-sound.so), which holds everything of the program that talks to the
// media framework. The module is looked for only in the program's own folders, found from the
// executable's place: never in a folder named by the settings, the environment or the current folder,
// so that nobody can slip other code into the program. A module that is missing, cannot be loaded or
// belongs to another build is told, and the program runs silent.

#include "sound/soundbackend.h"

#include <QString>
#include <QStringList>

namespace soundmodule {

// The folders that may hold the module for the executable in `exeFolder`: that folder itself (the build
// tree) and the install tree's module folder, in that order.
QStringList moduleFolders(const QString& exeFolder);
// The folder of the running executable; it needs no application object.
QString exeFolder();

// The module file of the first of `folders` that holds one, "" when none does.
QString find(const QStringList& folders);

struct Opened {
    FbSoundProbeFunction probe = nullptr;
    FbSoundOpenFunction open = nullptr;
    QString problem; // the message for the user when the functions are null
};

// Opens the module of the first folder that holds one, checks that its tag is this program's and finds
// its functions. A module once opened stays open for the rest of the run (its classes live on in the
// objects it made); one that failed is closed again. Safe to call from any thread.
Opened open(const QStringList& folders);

// The tag a module must carry for this program.
QString expectedTag();

} // namespace soundmodule
