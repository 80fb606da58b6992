#include "companion/safefile.h"

#include "companion/runtimeerror.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {

namespace {

WriteCall g_writeCall = nullptr;

ssize_t writeCall(int fd, const void* data, size_t size) {
    return g_writeCall ? g_writeCall(fd, data, size) : ::write(fd, data, size);
}

QByteArray nativeName(const QString& path) {
    return QFile::encodeName(path);
}

// The mode bits, not what the current user may do: even the superuser does not write over a file that its
// owner made read-only, nor into such a folder.
bool hasWriteBit(mode_t mode) {
    return mode & (S_IWUSR | S_IWGRP | S_IWOTH);
}

// A failed open or stat for reading: the file or its folder missing, or a file that cannot be had. A
// refusal to read is the file's access failing, not a write permission.
int readFailure(int error, const QString& path) {
    if (error == ENOENT && QFileInfo(QFileInfo(path).absolutePath()).isDir()) return rterr::kFileNotFound;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EIO:
    case ENOMEM:
        return fromErrno(error);
    default:
        return rterr::kPathFileAccess;
    }
}

// Every byte through the write call; 0 or the errno of the failure. A write that takes nothing at all
// means there is no room.
int writeEvery(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = writeCall(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        data += n;
        size -= size_t(n);
    }
    return 0;
}

// Opens without waiting (a pipe would otherwise block the open until a writer came) and makes sure that
// what was opened is a regular file; the descriptor then blocks as usual. -1 with errno set, or with
// errno EINVAL for something that is not a regular file.
int openRegular(const QByteArray& name, int flags, struct stat* st) {
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        errno = EISDIR; // read as "not a file" below
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The leftovers of saves that never reached their rename (a program killed at the wrong moment). Only
// regular files of this user with the temporaries' own names, in this folder only.
void removeStaleTemporaries(const QString& folder, const QString& fileName) {
    DIR* dir = ::opendir(nativeName(folder).constData());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(fileName, QFile::decodeName(entry->d_name))) continue;
        struct stat st;
        if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(dfd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// A temporary file beside the target, its bytes on the disk, then the rename. `couldNotCreate` tells a
// folder that does not take new files from a failure later on.
int replaceByRename(const QString& target, const QString& folder, const QString& fileName,
                    const struct stat* old, const QByteArray& bytes, bool* couldNotCreate) {
    const QByteArray pattern = nativeName(folder + u'/' + fileName + QStringLiteral(".XXXXXX"));
    QByteArray temporary;
    int fd = -1;
    for (;;) {
        temporary = pattern;
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            *couldNotCreate = true;
            return fromErrno(errno);
        }
        // Only names that the clean-up recognises, so that no leftover of ours can stay for good.
        if (isTemporaryName(fileName, QFileInfo(QFile::decodeName(temporary)).fileName())) break;
        ::close(fd);
        ::unlink(temporary.constData());
    }
    const auto fail = [&](int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.constData());
        return fromErrno(error);
    };
    // The new file keeps the old one's permissions (and owner, where this user may give it).
    ::fchmod(fd, old ? (old->st_mode & 07777) : (0666 & ~currentUmask()));
    if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid())) {
        if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Not this user's to give: the file becomes this user's, as any new file would.
        }
    }
    if (const int error = writeEvery(fd, bytes.constData(), size_t(bytes.size()))) return fail(error);
    if (::fsync(fd) != 0) return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    if (::rename(temporary.constData(), nativeName(target).constData()) != 0) return fail(errno);
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(nativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return rterr::kNone;
}

// For a folder that takes no new files: the file is written over where it is. This is not atomic: a
// program killed (or a machine stopped) in the middle of it leaves a file part new and part old, and a
// reader at the same moment may see that. The whole content is ready before the file is touched, the old
// bytes are written over rather than cut first (so a full disk is met only by what the new content adds),
// and when the new content does not go down whole the old content is written back.
int writeInPlace(const QString& target, const QByteArray& bytes) {
    struct stat st;
    const int fd = openRegular(nativeName(target), O_RDWR, &st);
    if (fd < 0) return fromErrno(errno);
    QByteArray old;
    constexpr qint64 kMaxKept = 64 * 1024 * 1024;
    if (st.st_size <= kMaxKept) {
        old.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < old.size()) {
            const ssize_t n = ::read(fd, old.data() + got, size_t(old.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        old.truncate(got);
    }
    int error = 0;
    if (::lseek(fd, 0, SEEK_SET) != 0) error = errno;
    if (!error) error = writeEvery(fd, bytes.constData(), size_t(bytes.size()));
    if (!error && ::ftruncate(fd, off_t(bytes.size())) != 0) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (error && st.st_size <= kMaxKept && ::lseek(fd, 0, SEEK_SET) == 0 &&
        writeEvery(fd, old.constData(), size_t(old.size())) == 0 && ::ftruncate(fd, off_t(old.size())) == 0)
        ::fsync(fd);
    if (::close(fd) != 0 && !error) error = errno;
    return error ? fromErrno(error) : rterr::kNone;
}

} // namespace

int fromErrno(int error) {
    switch (error) {
    case 0:
        return rterr::kNone;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return rterr::kDiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
    case ETXTBSY:
        return rterr::kPermissionDenied;
    case ENOENT:
    case ENOTDIR:
        return rterr::kPathNotFound;
    case EIO:
        return rterr::kDeviceIo;
    case ENOMEM:
        return rterr::kOutOfMemory;
    default: // a folder, a loop of links, a name too long, something that is not a file
        return rterr::kPathFileAccess;
    }
}

void setWriteCallForTest(WriteCall call) {
    g_writeCall = call;
}

bool isTemporaryName(const QString& fileName, const QString& candidate) {
    if (candidate.size() != fileName.size() + 7 || !candidate.startsWith(fileName + u'.')) return false;
    bool random = false; // a digit or a capital: what a word someone chose as a suffix rarely has
    for (QChar c : candidate.right(6)) {
        const bool lower = c >= u'a' && c <= u'z';
        const bool other = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!lower && !other) return false;
        random = random || other;
    }
    return random;
}

int openForReadingFd(const QString& path, int* fd, struct stat* st) {
    if (path.isEmpty()) return rterr::kBadFileNameOrNumber;
    const QByteArray name = nativeName(path);
    // The kind first, so that a device is never even opened.
    if (::stat(name.constData(), st) != 0) return readFailure(errno, path);
    if (!S_ISREG(st->st_mode)) return rterr::kPathFileAccess;
    *fd = openRegular(name, O_RDONLY, st);
    if (*fd < 0) return readFailure(errno, path);
    return rterr::kNone;
}

namespace {

// Reads `want` bytes from `fd` into `out` from `got` on, or fewer where the file ends first. 0 or errno.
int readUpTo(int fd, QByteArray& out, qsizetype got, qsizetype want) {
    out.resize(want);
    while (got < want) {
        const ssize_t n = ::read(fd, out.data() + got, size_t(want - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        got += n;
    }
    out.truncate(got);
    return 0;
}

} // namespace

int openForReading(const QString& path, QFile& file) {
    int fd = -1;
    struct stat st;
    if (const int code = openForReadingFd(path, &fd, &st)) return code;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return rterr::kPathFileAccess;
    }
    return rterr::kNone;
}

int readBounded(const QString& path, qint64 maxBytes, QByteArray* bytes) {
    int fd = -1;
    struct stat st;
    if (const int code = openForReadingFd(path, &fd, &st)) return code;
    // Straight from the descriptor into one buffer of the file's size, with no file object: its extra
    // status calls and buffering cost a quarter of a route's fare file read. A file that tells no size
    // (0) is read to its end, a block at a time.
    QByteArray out;
    int error = 0;
    const qint64 limit = std::max<qint64>(maxBytes, 0);
    if (st.st_size > 0) {
        error = readUpTo(fd, out, 0, qsizetype(std::min<qint64>(st.st_size, limit)));
    } else {
        constexpr qint64 kBlock = 64 * 1024;
        while (!error && out.size() < limit) {
            const qsizetype before = out.size();
            error = readUpTo(fd, out, before, qsizetype(std::min<qint64>(before + kBlock, limit)));
            if (out.size() - before < std::min<qint64>(kBlock, limit - before)) break;
        }
    }
    ::close(fd);
    if (error) return rterr::kDeviceIo;
    *bytes = std::move(out);
    return rterr::kNone;
}

int writeWhole(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty()) return rterr::kBadFileNameOrNumber;
    QString target = QFileInfo(path).absoluteFilePath();
    struct stat st;
    bool exists = false;
    if (::lstat(nativeName(target).constData(), &st) == 0) {
        exists = true;
        if (S_ISLNK(st.st_mode)) {
            // Written through to the link's target, which must exist: a dangling link or a loop of links
            // names no file to replace.
            if (::stat(nativeName(target).constData(), &st) != 0) return rterr::kPathFileAccess;
            char* real = ::realpath(nativeName(target).constData(), nullptr);
            if (!real) return fromErrno(errno);
            target = QFile::decodeName(real);
            std::free(real);
        }
        if (!S_ISREG(st.st_mode)) return rterr::kPathFileAccess;
        if (!hasWriteBit(st.st_mode)) return rterr::kPermissionDenied;
    } else if (errno != ENOENT) {
        return fromErrno(errno);
    }
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    struct stat dst;
    if (::stat(nativeName(folder).constData(), &dst) != 0) return fromErrno(errno);
    if (!S_ISDIR(dst.st_mode)) return rterr::kPathNotFound;

    if (hasWriteBit(dst.st_mode)) {
        removeStaleTemporaries(folder, info.fileName());
        bool couldNotCreate = false;
        const int code =
            replaceByRename(target, folder, info.fileName(), exists ? &st : nullptr, bytes, &couldNotCreate);
        // Only a folder that refuses new files leaves the file to be written in place.
        if (!couldNotCreate || code != rterr::kPermissionDenied || !exists) return code;
    } else if (!exists) {
        return rterr::kPermissionDenied;
    }
    return writeInPlace(target, bytes);
}

} // namespace safefile
