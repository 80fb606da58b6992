#pragma once
// Files read and written the careful way, for every reader and writer of the program and its tools.
//
// Reading opens nothing but a regular file: a named pipe, a device, a socket or a folder in place of a
// file is refused before anything could wait on it. Writing leaves the old file whole until the new one
// is known to be on the disk. Both answer with the run-time error numbers of companion/runtimeerror.h.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <sys/types.h>

namespace safefile {

// Opens `path` for reading when it is (or links to) a regular file, into `file`. Returns 0, or:
// 53 the file does not exist, 76 its folder does not, 75 it is not a regular file (or cannot be opened),
// 57 another failure of the system. Never waits: the open itself does not block, and what was opened is
// checked again on the open descriptor, so a file swapped for a pipe meanwhile is refused too.
int openForReading(const QString& path, QFile& file);

// The same as a bare descriptor, for a reader that needs no file object: into `fd` (the caller closes
// it) with the file's status into `st`. The same answers as openForReading.
int openForReadingFd(const QString& path, int* fd, struct stat* st);

// The first `maxBytes` bytes of the regular file `path` into `bytes`; the same answers as
// openForReading, and 57 for a failed read (`bytes` is then left as it was). `maxBytes` + 1 may be
// asked for to tell a file too large. The file's size at the open bounds the read, so a file that grows
// meanwhile is read as it was; one that tells no size (0) is read to its end.
int readBounded(const QString& path, qint64 maxBytes, QByteArray* bytes);

// Writes `bytes` to `path` so that the old file stays byte for byte as it was unless the new one has been
// written whole and flushed to the disk: a temporary file beside it (`<name>.XXXXXX`) takes every byte
// and is renamed over the old one only then. A link to a regular file is written through: the link stays
// and its target is replaced in the target's folder. A path that is, or links to, anything but a regular
// file is never opened for writing. Temporaries that earlier saves of the same file left behind (a
// killed program) are removed first. Where the folder does not take new files but the file itself may be
// written, the whole content is written over the old in place (not atomic; see the .cpp). A file or
// folder without any write bit is refused at once, even for the superuser.
// Returns 0 or: 61 the disk is full, 70 the file or its folder may not be written (read-only file,
// folder or file system), 75 the path is not a regular file, 76 the folder does not exist, 57 another
// failure of the device.
int writeWhole(const QString& path, const QByteArray& bytes);

// The run-time error number of a failed system call's errno.
int fromErrno(int error);

// Tests replace the write call that puts the bytes on the disk, to fail where they choose; nullptr
// puts back the system's write(2).
using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);
void setWriteCallForTest(WriteCall call);

// True for the names writeWhole gives its temporaries for `fileName` ("731.in4" → "731.in4.a8Zk3Q").
bool isTemporaryName(const QString& fileName, const QString& candidate);

} // namespace safefile
