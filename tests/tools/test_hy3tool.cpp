// hy3tool as people run it: exit status, messages, and outputs that are written whole or not at all.

#include "companion/pipewatch.h"
#include "tools/hy3csv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

struct Run {
    // -1 stands for a run that did not exit normally, for example one ended by a signal. It
    // matches no status the tests expect, so a crash fails the comparison.
    int exit = -1;
    QString out;
    QString err;
};

// `fileSizeLimit` > 0 runs the tool as on a disk that takes no more than that many bytes per file, as
// `prlimit --fsize` does: the signal such a write raises is left as the system sets it, so the tool is to
// see the write fail (EFBIG) as on a full disk rather than be ended by it.
Run hy3tool(const QStringList& args, rlim_t fileSizeLimit = 0) {
    QProcess p;
    // The modifier runs in the child before the tool is started, so the limit does not bind the
    // test process, which still writes fixtures and reads results.
    if (fileSizeLimit)
        p.setChildProcessModifier([fileSizeLimit] {
            ::signal(SIGXFSZ, SIG_DFL);
            // Soft and hard limit are equal, so an unprivileged tool cannot raise its own limit
            // again.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    p.start(QStringLiteral(HY3TOOL), args);
    // waitForFinished() is also false when the tool could not be started. Either way qFatal ends
    // the whole test program rather than failing one case.
    if (!p.waitForFinished(60000)) qFatal("hy3tool did not finish");
    // exitCode() means something only after a normal exit, hence the test of exitStatus() first.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

QString sample(const char* name) {
    return QStringLiteral(FB_SOURCE_DIR "/samples/routes/") + QLatin1String(name);
}

// A file that cannot be opened reads as empty bytes, just as an empty file does. A test that has
// to tell the two apart asks QFileInfo::exists, as nulInAValue does.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write fixture");
    // The QFile goes out of scope right after this, which flushes and closes it, so the fixture is
    // on disk before a tool run starts.
    f.write(bytes);
}

} // namespace

// The slots share one temporary folder, removed with the object. A test that lists files there has
// to use names or a subfolder that leftovers of earlier slots cannot match.
class TestHy3Tool : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

  private slots:
    void samplesRebuiltByTheTool() {
        Run r = hy3tool({"import-triangle", sample("123-fares-triangle.csv"), path("123.hy3")});
        QCOMPARE(r.exit, 0);
        QCOMPARE(contents(path("123.hy3")), contents(sample("123.hy3")));
        // The %1 in the file name looks like a placeholder of QString::arg. Were a message such as
        // "%1: %2 stops" filled one argument at a time, the count 6 would land inside the name and
        // give "76.hy3: %2 stops".
        r = hy3tool({"import", sample("7-stops.csv"), path("7%1.hy3")});
        QCOMPARE(r.exit, 0);
        QCOMPARE(r.out, path("7%1.hy3") + ": 6 stops\n"); // the name as it is, the count after it
        QCOMPARE(contents(path("7%1.hy3")), contents(sample("7.hy3")));
        r = hy3tool({"export", sample("7.hy3"), path("7.csv")});
        QCOMPARE(r.exit, 0);
        // With the import above this closes the circle: the CSV gives the sample file, and the
        // sample file gives the same CSV back, byte for byte.
        QCOMPARE(contents(path("7.csv")), contents(sample("7-stops.csv")));
    }

    void exportEncodings() {
        QCOMPARE(hy3tool({"export", "--encoding", "sjis", sample("123.hy3"), path("sj.csv")}).exit, 0);
        const hy3::CsvText t = hy3::decodeCsvBytes(contents(path("sj.csv")));
        QCOMPARE(t.encoding, hy3::CsvEncoding::ShiftJis);
        QVERIFY(t.text.contains(QStringLiteral("若葉台ニュータウン中央")));
        // The option is given here with an equals sign and above as two arguments; both forms have
        // to work.
        QCOMPARE(hy3tool({"export", "--encoding=utf8-bom", sample("7.hy3"), path("bom.csv")}).exit, 0);
        QVERIFY(contents(path("bom.csv")).startsWith("\xEF\xBB\xBF"));
        const Run bad = hy3tool({"export", "--encoding", "latin1", sample("7.hy3"), path("x.csv")});
        QCOMPARE(bad.exit, 2);
        QVERIFY(bad.err.contains("unknown encoding"));
    }

    // Bad input leaves an earlier output exactly as it was and no temporary file behind.
    void badInputKeepsTheOldOutput() {
        QDir(m_dir.path()).mkdir("keep");
        // The output gets a folder of its own, so that the listing below can demand that nothing
        // else is in it.
        const QString out = m_dir.filePath("keep/route.hy3");
        put(out, "old contents");
        put(path("bad.csv"), "駅前,1\r\n市役所前,2,百七十\r\n");
        const Run r = hy3tool({"import", path("bad.csv"), out});
        QCOMPARE(r.exit, 1);
        QVERIFY2(r.err.contains("bad.csv: line 2, column 3"), qPrintable(r.err));
        QCOMPARE(contents(out), QByteArray("old contents"));
        // Hidden files are listed too, since a temporary file may have a name that starts with a
        // dot.
        QCOMPARE(QDir(m_dir.filePath("keep")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"route.hy3"});
    }

    // A NUL inside a value is refused, and the message goes out whole, past the NUL it quotes.
    void nulInAValue() {
        // The length is given because the NUL would otherwise end the string: 10 bytes for the
        // first line, 17 up to and including the NUL, 4 for the rest, 31 in all. The literal is
        // split after \0 because \070 would be read as one octal escape, the character 8.
        put(path("nul.csv"), QByteArray("駅前,1\r\n市役所前,2,1\0"
                                        "70\r\n",
                                        31));
        const Run r = hy3tool({"import", path("nul.csv"), path("nul.hy3")});
        QCOMPARE(r.exit, 1);
        QVERIFY2(r.err.contains(QStringLiteral("line 2, column 3 (Data(1)): \"1") + QChar(0) +
                                QStringLiteral("70\" is not a whole number")),
                 qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(path("nul.hy3")));
    }

    // The rows show the rule for the exit status: 2 for a wrong command line or a file that cannot
    // be read or written, 1 for input that was read but whose contents are refused.
    void failures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList{} << 2 << "usage:";
        QTest::newRow("unknown command") << QStringList{"convert"} << 2 << "unknown command";
        QTest::newRow("missing argument") << QStringList{"import", "a.csv"} << 2 << "import needs";
        QTest::newRow("missing input") << QStringList{"check", "/nonexistent/1.hy3"} << 2 << "cannot be read";
        QTest::newRow("input is a folder") << QStringList{"check", "/"} << 2 << "is a folder";
        QTest::newRow("output folder missing")
            << QStringList{"import", sample("7-stops.csv"), "/nonexistent/dir/7.hy3"} << 2
            << "cannot be written";
        // Input and output are both unusable in this row. Status 1 with a position in the CSV
        // shows that the input is judged before the output is tried.
        QTest::newRow("triangle given to import")
            << QStringList{"import", sample("123-fares-triangle.csv"), "/nonexistent/x.hy3"} << 1
            << "line 2, column 2";
    }
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, message);
        const Run r = hy3tool(args);
        QCOMPARE(r.exit, exit);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // A write that fails part-way (a full disk) is an error with its message, and the old output stays.
    void failedWritesKeepTheOldOutput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::newRow("import") << QStringList{"import", sample("7-stops.csv")} << "7.hy3";
        QTest::newRow("import-triangle")
            << QStringList{"import-triangle", sample("123-fares-triangle.csv")} << "123.hy3";
        QTest::newRow("export") << QStringList{"export", sample("123.hy3")} << "123.csv";
    }
    void failedWritesKeepTheOldOutput() {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const QString target = m_dir.filePath(out);
        put(target, "old contents");
        // The target goes last, after the row's own arguments. The limit of 100 bytes makes the
        // write fail only while each output is longer than that, so the samples must not shrink
        // below it.
        const Run r = hy3tool(args << target, 100);
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("cannot be written: the disk is full"), qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QCOMPARE(contents(target), QByteArray("old contents"));
        // The pattern also matches a leftover whose name is the output's with something added, so
        // such a temporary file would show up as a second entry.
        QCOMPARE(QDir(m_dir.path()).entryList({out + "*"}, QDir::Files), QStringList{out});
    }

    // The same failure as above, but from a file system that really has no room left instead of a
    // size limit on the process.
    void fullFileSystem() {
        if (::geteuid() != 0) QSKIP("a small file system needs the superuser");
        QTemporaryDir disk;
        const QByteArray folder = QFile::encodeName(disk.path());
        if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=16k") != 0)
            QSKIP("mounting a tmpfs is not allowed here");
        const QString target = disk.filePath("123.hy3");
        // The old output is written before the filler takes up the space, as there would be no
        // room for it afterwards.
        put(target, "old contents");
        {
            QFile filler(disk.filePath("filler"));
            filler.open(QIODevice::WriteOnly);
            // Without the flush, QFile would keep the small writes in its buffer and the loop
            // would not see the disk fill up. It ends at the first write or flush that fails.
            while (filler.write(QByteArray(512, 'f')) == 512 && filler.flush()) {
            }
        }
        const Run r = hy3tool({"import-triangle", sample("123-fares-triangle.csv"), target});
        // The result is read and the file system unmounted before the first check: a failed check
        // returns from the function at once and would leave the mount behind.
        const QByteArray left = contents(target);
        ::umount2(folder.constData(), MNT_DETACH);
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("the disk is full"), qPrintable(r.err));
        QCOMPARE(left, QByteArray("old contents"));
    }

    // Pipes and devices are neither read nor written: refused at once.
    void pipesAndDevicesAreRefused() {
        const QString pipe = m_dir.filePath("pipe.hy3");
        PipeWatch watch(pipe);
        QVERIFY(watch.made());
        // Opening a pipe normally blocks until the other end is opened, so a tool that simply
        // opened it would hang until the time limit in hy3tool().
        Run r = hy3tool({"check", pipe});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("cannot be read: not a regular file"), qPrintable(r.err));
        r = hy3tool({"import", sample("7-stops.csv"), pipe});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("cannot be written: not a regular file"), qPrintable(r.err));
        QVERIFY(!watch.waited());
        const QString device = m_dir.filePath("null");
        // Making a device node takes privileges. Where it fails, this part is passed over and the
        // pipe checks above still count.
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
            QVERIFY(QFile::link(device, m_dir.filePath("link.csv")));
            r = hy3tool({"export", sample("7.hy3"), m_dir.filePath("link.csv")});
            QCOMPARE(r.exit, 2);
            struct stat st {};
            // lstat looks at the node itself. It must still be a character device: an export that
            // put a new regular file in its place through the link would be caught here.
            QCOMPARE(::lstat(QFile::encodeName(device).constData(), &st), 0);
            QVERIFY(S_ISCHR(st.st_mode));
        }
    }

    void checkExitStatus() {
        Run r = hy3tool({"check", sample("123.hy3")});
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.contains("start sections accepted: 1 to 19"));
        // Taking 100 bytes off the end cuts into the last of the six records and no further, so
        // five stay whole, as the message below says.
        put(path("short.hy3"), contents(sample("7.hy3")).chopped(100));
        r = hy3tool({"check", path("short.hy3")});
        QCOMPARE(r.exit, 1);
        // The findings of check go to standard output even when the status is 1, unlike the error
        // messages of the other commands.
        QVERIFY(r.out.contains("short: the file ends after 5 of its 6 records"));
    }
};

QTEST_GUILESS_MAIN(TestHy3Tool)
#include "test_hy3tool.moc"
