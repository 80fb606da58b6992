#pragma once
// Opens the sound module (fareboard-sound.so), which holds everything of the program that talks to the
// media framework, as the program opens its modules (companion/moduleopener.h): only from its own
// folders, only of its own build. A module that is missing, cannot be loaded or belongs to another build
// is told, and the program runs silent.

#include "sound/soundbackend.h"

#include <QString>
#include <QStringList>

namespace soundmodule {

// The folders that may hold the module for the executable in `exeFolder` (moduleopener::moduleFolders).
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
// its functions; once opened it stays open for the rest of the run. Safe to call from any thread, and
// in the child that probes the outputs.
Opened open(const QStringList& folders);

// The tag a module must carry for this program.
QString expectedTag();

} // namespace soundmodule
