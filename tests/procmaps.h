#pragma once
// The shared objects a process has mapped, read from /proc: what it has loaded and not let go.

#include <QFile>
#include <QString>

inline QString mapsOf(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
}
