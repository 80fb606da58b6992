// Saving that never loses the old file, and reading that never waits: full and read-only disks, links,
// devices, pipes, leftovers of killed saves, and a folder that takes no new files.
#include "companion/pipewatch.h"
#include "companion/runtimeerror.h"
#include "companion/safefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

namespace {

// A file that cannot be opened reads as empty, so it fails a comparison with the old or new
// content.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write the fixture");
    f.write(bytes);
}
// System brings in pipes, sockets, devices and dangling links, and Hidden the dot files, so a
// forgotten temporary cannot go unseen.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
// Follows links. A failed stat leaves the zeroed structure and gives 0.
ino_t inode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}
// Uses lstat, so a link is reported as a link and not as its target. A path that does not exist
// gives 0.
mode_t kind(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & S_IFMT;
}

// A small file system of its own in a temporary folder (the superuser only); unmounted at the end.
struct SmallDisk {
    // Members are destroyed after the destructor's body, so the folder is removed only once the
    // disk is no longer mounted on it.
    QTemporaryDir dir;
    bool mounted = false;
    explicit SmallDisk(const char* options) {
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, options) == 0;
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the tree even if a file on it is still open.
        if (mounted) ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // Takes every byte that is left.
    void fill() const {
        QFile f(path("filler"));
        if (!f.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'f');
        // QFile buffers its writes, so a full disk may show only at the flush; both results are
        // needed to end the loop.
        while (f.write(block) == block.size() && f.flush()) {
        }
        f.close();
        QFile g(path("filler2")); // the last part-block
        if (g.open(QIODevice::WriteOnly))
            while (g.write("f", 1) == 1 && g.flush()) {
            }
    }
};

// Injected write failures: what a full disk or a failing device does to the write call.
std::atomic<int> g_allowed{0}; // bytes the fake disk still takes
// The errno that limitedWrite reports once its room is used up.
int g_error = ENOSPC;
// Takes what still fits before it fails, as write may do. With room for 3000, a call with 5000
// bytes returns 3000 and the next one returns -1, so the caller has to handle short writes.
ssize_t limitedWrite(int fd, const void* data, size_t size) {
    const int room = g_allowed.load();
    if (room <= 0) {
        errno = g_error;
        return -1;
    }
    const size_t n = std::min(size, size_t(room));
    g_allowed -= int(n);
    return ::write(fd, data, n);
}
// A disk with room up to `g_allowed` bytes from the start of the file (for writes in place).
ssize_t offsetLimitedWrite(int fd, const void* data, size_t size) {
    // The room is measured from the file's position and not used up by earlier calls. Going back
    // to the start therefore makes the first bytes writable again, which limitedWrite would not
    // allow.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= g_allowed) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, std::min(size, size_t(g_allowed - at)));
}

// Puts the real write call back when the scope ends, also when a failed comparison leaves the test
// early.
struct InjectedWrite {
    explicit InjectedWrite(safefile::WriteCall call) { safefile::setWriteCallForTest(call); }
    ~InjectedWrite() { safefile::setWriteCallForTest(nullptr); }
};

// The two contents differ in letter and length, so a mixture of them or a file cut short equals
// neither.
const QByteArray kOld = QByteArray(608, 'o');
const QByteArray kNew = QByteArray(5000, 'n');

} // namespace

// Most tests put the old content in place, try to write the new one and then check three things:
// the code returned, what the file holds, and the folder's full listing, where a leftover
// temporary would show. Tests that need a mount or a device node skip themselves where that is not
// permitted.
class TestSafeFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

  private slots:
    // QTest calls this before every test and every data row, so the fixed names used below start
    // out unused.
    void init() {
        for (const QString& e : entries(m_dir.path())) {
            QFile::setPermissions(path(e), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // QFile::remove does not take folders, so whatever it refuses is removed as a tree.
            if (!QFile::remove(path(e))) QDir(path(e)).removeRecursively();
        }
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void replacesTheFileWhole() {
        put(path("731.in4"), kOld);
        QCOMPARE(safefile::writeWhole(path("731.in4"), kNew), 0);
        QCOMPARE(contents(path("731.in4")), kNew);
        // The name standing alone shows that no temporary was left behind.
        QCOMPARE(entries(m_dir.path()), QStringList{"731.in4"});
        QCOMPARE(safefile::writeWhole(path("new.hy3"), "x"), 0); // a file that did not exist
        QCOMPARE(contents(path("new.hy3")), QByteArray("x"));
    }

    void diskFullOnARealFileSystem() {
        if (::geteuid() != 0) QSKIP("making a small file system needs the superuser");
        SmallDisk disk("size=64k");
        if (!disk.mounted) QSKIP("mounting a tmpfs is not allowed here");
        put(disk.path("731.in4"), kOld);
        // Filled only after the old file is stored, so the new content finds no room anywhere on
        // the disk.
        disk.fill();
        QCOMPARE(safefile::writeWhole(disk.path("731.in4"), kNew), rterr::kDiskFull);
        QCOMPARE(contents(disk.path("731.in4")), kOld);
        // Only the old file and the two fillers remain: the failed save has cleaned up after
        // itself.
        QCOMPARE(entries(disk.dir.path()), (QStringList{"731.in4", "filler", "filler2"}));
    }

    void injectedWriteFailures_data() {
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("code");
        QTest::newRow("no room at all") << 0 << ENOSPC << rterr::kDiskFull;
        QTest::newRow("room for part of it") << 3000 << ENOSPC << rterr::kDiskFull;
        // A used-up quota is told as a full disk, while EIO in the next row has a code of its own.
        QTest::newRow("quota") << 100 << EDQUOT << rterr::kDiskFull;
        QTest::newRow("device failure") << 0 << EIO << rterr::kDeviceIo;
    }
    void injectedWriteFailures() {
        QFETCH(int, room);
        QFETCH(int, error);
        QFETCH(int, code);
        put(path("731.in4"), kOld);
        // Set anew for each row, because limitedWrite counts it down.
        g_allowed = room;
        g_error = error;
        InjectedWrite fake(limitedWrite);
        QCOMPARE(safefile::writeWhole(path("731.in4"), kNew), code);
        QCOMPARE(contents(path("731.in4")), kOld);
        QCOMPARE(entries(m_dir.path()), QStringList{"731.in4"});
    }

    void readOnlyFileSystem() {
        if (::geteuid() != 0) QSKIP("remounting read-only needs the superuser");
        SmallDisk disk("size=64k");
        if (!disk.mounted) QSKIP("mounting a tmpfs is not allowed here");
        put(disk.path("731.in4"), kOld);
        // Remounted only after the old file is written, since nothing can be put there afterwards.
        QCOMPARE(::mount(nullptr, QFile::encodeName(disk.dir.path()).constData(), nullptr,
                         MS_REMOUNT | MS_RDONLY, nullptr),
                 0);
        QCOMPARE(safefile::writeWhole(disk.path("731.in4"), kNew), rterr::kPermissionDenied);
        // A new name is refused with the same code as an existing file.
        QCOMPARE(safefile::writeWhole(disk.path("other.in4"), kNew), rterr::kPermissionDenied);
        QCOMPARE(contents(disk.path("731.in4")), kOld);
    }

    // A link to a regular file is written through; a link to anything else, or anything else itself, is
    // never opened for writing and stays what it was.
    void linkToAFileIsWrittenThrough() {
        QDir(m_dir.path()).mkdir("real");
        put(path("real/731.in4"), kOld);
        QVERIFY(QFile::link(path("real/731.in4"), path("731.in4")));
        QCOMPARE(safefile::writeWhole(path("731.in4"), kNew), 0);
        // Renaming a temporary onto the link would have turned it into a regular file and left the
        // target old.
        QCOMPARE(kind(path("731.in4")), mode_t(S_IFLNK));
        QCOMPARE(contents(path("real/731.in4")), kNew);
        // The real file's folder is the one to look in for a leftover here.
        QCOMPARE(entries(path("real")), QStringList{"731.in4"});
    }

    void notAFileIsNeverWritten_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("throughLink");
        for (const char* what : {"device", "pipe", "socket", "folder"}) {
            QTest::addRow("%s", what) << what << false;
            QTest::addRow("link to %s", what) << what << true;
        }
        // No branch below matches "nothing", so the target is not created and the expected kind
        // stays 0; the write must not create it either.
        QTest::newRow("dangling link") << "nothing" << true;
    }
    void notAFileIsNeverWritten() {
        QFETCH(QString, what);
        QFETCH(bool, throughLink);
        const QString thing = path("thing");
        const QByteArray name = QFile::encodeName(thing);
        mode_t expected = 0;
        if (what == "device") {
            // A node of the null device: written to, it would swallow the bytes; replaced, it would be gone.
            if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("making a device node needs the superuser (the pipe rows cover the rest)");
            expected = S_IFCHR;
        } else if (what == "pipe") {
            QCOMPARE(::mkfifo(name.constData(), 0666), 0);
            expected = S_IFIFO;
        } else if (what == "socket") {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // Strictly shorter than the field, so that the zeroed structure still ends the name
            // with a NUL.
            if (size_t(name.size()) >= sizeof addr.sun_path) QSKIP("temporary folder too deep for a socket");
            std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
            // Binding is what creates the socket's entry in the folder, and closing the descriptor
            // leaves it there.
            QCOMPARE(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            ::close(s);
            expected = S_IFSOCK;
        } else if (what == "folder") {
            QVERIFY(QDir(m_dir.path()).mkdir("thing"));
            expected = S_IFDIR;
        }
        const QString target = throughLink ? path("731.in4") : thing;
        if (throughLink) QVERIFY(QFile::link(thing, target));
        QCOMPARE(safefile::writeWhole(target, kNew), rterr::kPathFileAccess);
        QCOMPARE(kind(thing), expected);
        if (throughLink) QCOMPARE(kind(target), mode_t(S_IFLNK));
        // A link and its target make two entries, a dangling link only one, as does the thing
        // alone. Any more would be a leftover temporary.
        QCOMPARE(entries(m_dir.path()).size(), throughLink ? (expected ? 2 : 1) : 1);
    }

    // Only this file's own temporaries, only in its folder, only regular files.
    void leftoversOfKilledSavesAreRemoved() {
        put(path("731.in4"), kOld);
        for (const char* stray : {"731.in4.Xa81Qz", "731.in4.4bcdef"})
            put(path(stray), "left by a killed save");
        // Names close to a leftover's: one character too many, another file's name, a short
        // ending. The ending backup has six letters like the strays' endings and still stays, so
        // length alone does not decide.
        const QStringList kept{"731.in4.backup", "731.in4.Xa81Qz7", "732.in4.Xa81Qz", "731.in4.tmp"};
        for (const QString& name : kept)
            put(path(name), "someone's file");
        QDir(m_dir.path()).mkdir("731.in4.Folder1");
        // Its ending has six characters too, but a link is not a regular file and is left alone.
        QVERIFY(QFile::link(path("731.in4.backup"), path("731.in4.Link99")));
        QDir(m_dir.path()).mkdir("sub");
        put(path("sub/731.in4.Xa81Qz"), "another folder");

        QCOMPARE(safefile::writeWhole(path("731.in4"), kNew), 0);
        QStringList expected = kept;
        expected << "731.in4"
                 << "731.in4.Folder1"
                 << "731.in4.Link99"
                 << "sub";
        // The listing comes back sorted by name, so the expected names are sorted too.
        expected.sort();
        QCOMPARE(entries(m_dir.path()), expected);
        QVERIFY(QFile::exists(path("sub/731.in4.Xa81Qz")));
    }

    // A folder that takes no new files: the file itself is written over, in place.
    void readOnlyFolderWritableFile() {
        put(path("731.in4"), kOld);
        // The same inode afterwards proves that the file was written in place, since a file
        // renamed over it would bring another.
        const ino_t before = inode(path("731.in4"));
        // Without write permission on the folder no temporary can be created beside the file.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const int code = safefile::writeWhole(path("731.in4"), kNew);
        const int newFile = safefile::writeWhole(path("new.in4"), kNew);
        const QByteArray shorter(10, 's');
        const int shorterCode = safefile::writeWhole(path("731.in4"), shorter);
        // Permission is given back before the first comparison, because a failing one returns at
        // once and would leave the folder closed. That is why the results are collected first.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(code, 0);
        QCOMPARE(inode(path("731.in4")), before);
        // Writing in place needs an existing file, so a new name is refused.
        QCOMPARE(newFile, rterr::kPermissionDenied);
        QCOMPARE(shorterCode, 0);
        QCOMPARE(contents(path("731.in4")), shorter); // cut to the new length
        QCOMPARE(entries(m_dir.path()), QStringList{"731.in4"});
    }

    // In place, a disk that takes less than the new content: the old content is written back.
    void inPlaceOnAFullDiskPutsTheOldContentBack() {
        put(path("731.in4"), kOld);
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        // Less than the 5000 new bytes but more than the 608 old ones: the write stops at 1000,
        // and the old content still fits when it is written again from the start.
        g_allowed = 1000;
        int code;
        {
            InjectedWrite fake(offsetLimitedWrite);
            code = safefile::writeWhole(path("731.in4"), kNew);
        }
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(code, rterr::kDiskFull);
        QCOMPARE(contents(path("731.in4")), kOld);
    }

    void readsOnlyRegularFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("file") << "file" << 0;
        QTest::newRow("link to file") << "link-file" << 0;
        QTest::newRow("missing") << "missing" << rterr::kFileNotFound;
        // A missing folder on the way has another code than a missing file in an existing folder.
        QTest::newRow("missing folder") << "nowhere/file" << rterr::kPathNotFound;
        QTest::newRow("folder") << "folder" << rterr::kPathFileAccess;
        QTest::newRow("pipe") << "pipe" << rterr::kPathFileAccess;
        QTest::newRow("link to pipe") << "link-pipe" << rterr::kPathFileAccess;
        QTest::newRow("device") << "device" << rterr::kPathFileAccess;
    }
    void readsOnlyRegularFiles() {
        QFETCH(QString, name);
        QFETCH(int, code);
        put(path("file"), "bytes");
        QFile::link(path("file"), path("link-file"));
        QDir(m_dir.path()).mkdir("folder");
        PipeWatch watch(path("pipe"));
        QVERIFY(watch.made());
        QFile::link(path("pipe"), path("link-pipe"));
        // The node is tried for every row, but a failure skips only the row that needs it.
        if (::mknod(QFile::encodeName(path("device")).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0 &&
            name == "device")
            QSKIP("making a device node needs the superuser");
        QByteArray bytes;
        // The limit of 3 cuts "bytes" to "byt", and reaching it is not an error.
        QCOMPARE(safefile::readBounded(path(name), 3, &bytes), code);
        // Opening a pipe that has no writer would normally block, so the pipe rows must be refused
        // without such a wait.
        QVERIFY(!watch.waited());
        if (code == 0) QCOMPARE(bytes, QByteArray("byt"));
        QFile file;
        QCOMPARE(safefile::openForReading(path(name), file), code);
        // The file is left open on success only; with an error code the caller has nothing to
        // close.
        QCOMPARE(file.isOpen(), code == 0);
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "test_safefile.moc"
