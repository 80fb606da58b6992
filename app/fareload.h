#pragma once
// Loading a route's fare data as the console does it: the fare table answers with a message, which is
// shown here in one box over the console (OK only, no icon, the application's title).

#include "app/faretable.h"

#include <QString>

class QWidget;

// DataIo::loadFareFile, with its message shown over `owner`. True when the table took the file.
bool LoadFareFile(QWidget* owner, DataIo& fares, const QString& path, int startSection);

// The same, with the file named by the fare folder and the route file name.
inline bool LoadFareFile(QWidget* owner, DataIo& fares, const QString& folder, const QString& routeFile,
                         int startSection) {
    return LoadFareFile(owner, fares, fareFilePath(folder, routeFile), startSection);
}
