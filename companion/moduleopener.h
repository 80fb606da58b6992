#pragma once
// Opens the program's own loadable modules (the sound, the remote console). A module is looked for only
// in the program's own folders, found from the executable's place: never in a folder named by the
// settings, the environment or the current folder, so that nobody can slip other code into the program.
// Its tag is checked before anything else of it is looked up, since a module of another build shares
// the program's classes with another layout. A module that is missing, cannot be loaded or belongs to
// another build is told in a message the caller shows.
//
// Nothing here starts a thread or needs an event loop: the sound's output is probed by opening its
// module in a child forked from the program.

#include <QString>
#include <QStringList>
#include <vector>

namespace moduleopener {

// What tells one module from another.
struct Module {
    QString file;                       // the module's file name in its folder
    QString part;                       // how the messages name it
    QString cannotStart;                // the first line of every message about it
    const char* tagFunction = nullptr;  // the exported function that answers its tag
    QString tag;                        // the tag it must answer for this program
    std::vector<const char*> functions; // what is looked up of it once its tag is right
};

// The folders that may hold a module for the executable in `exeFolder`: that folder itself (the build
// tree) and the install tree's module folder, in that order.
QStringList moduleFolders(const QString& exeFolder);

// The module file `file` in the first of `folders` that holds one, "" when none does.
QString find(const QString& file, const QStringList& folders);

struct Opened {
    std::vector<void*> functions; // those of Module::functions, in order; empty when there is a problem
    QString problem;              // the message for the user when `functions` is empty
};

// Opens the module of the first folder that holds one, checks its tag and looks up its functions. A
// module once opened stays open for the rest of the run (its classes live on in the objects it made) and
// is not opened again; one that failed is closed again. Safe to call from any thread.
Opened open(const Module& module, const QStringList& folders);

} // namespace moduleopener
