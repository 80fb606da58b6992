// How the real program ends when nobody answers its question: SIGTERM, SIGHUP and SIGINT run the whole
// shut-down, settings saved, and exit 0; a second signal during that ends it at once.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Whether process `pid` catches signal `sig` (its handlers are installed).
bool catches(qint64 pid, int sig) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask >> (sig - 1)) & 1;
    }
    return false;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether process `pid` is stopped.
bool stopped(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "T";
}

// The program copied into a folder of its own, so that its settings file (beside it) is the test's.
struct Program {
    QTemporaryDir dir;
    QProcess process;
    QString settings() const { return dir.filePath("731.in4"); }

    // `fileSizeLimit`, when not 0, is the program's RLIMIT_FSIZE in bytes (as ulimit -f sets it).
    bool start(rlim_t fileSizeLimit = 0) {
        const QString exe = dir.filePath("731");
        if (!QFile::exists(exe) && !QFile::copy(FB_BINARY_DIR "/app/731", exe)) return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Its own configuration folder, and a line "painted" once both windows are on screen.
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("FB_REPORT_PAINTED", "1");
        process.setProcessEnvironment(env);
        // Whoever runs the tests may ignore SIGINT or SIGHUP; the program gets them as a desktop would.
        process.setChildProcessModifier([fileSizeLimit] {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGHUP, SIG_DFL);
            std::signal(SIGXFSZ, SIG_DFL);
            if (fileSizeLimit) {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
        process.start(exe, {});
        if (!process.waitForStarted(10000)) return false;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (catches(process.processId(), SIGTERM)) return true;
            QTest::qWait(20);
        }
        return false;
    }
    void send(int sig) const { ::kill(pid_t(process.processId()), sig); }
};

} // namespace

class EndingTest : public QObject {
    Q_OBJECT
  private slots:
    void signalRunsTheShutDown_data() {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalRunsTheShutDown() {
        QFETCH(int, sig);
        Program p;
        QVERIFY(p.start());
        QVERIFY(!QFile::exists(p.settings()));
        p.send(sig);
        QVERIFY2(p.process.waitForFinished(20000), "the program did not end");
        QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process.exitCode(), 0);
        QCOMPARE(QFileInfo(p.settings()).size(), 608);
    }

    // A damaged settings file makes start-up show a message: a signal ends the program all the same,
    // whether it comes before the message shows or while it waits, and the shut-down saves as usual.
    void signalWhileStartUpMessageWaits() {
        Program p;
        QVERIFY(p.start());
        p.send(SIGTERM);
        QVERIFY(p.process.waitForFinished(20000));
        QByteArray bytes = readAll(p.settings());
        QCOMPARE(bytes.size(), 608);
        // The label style, after the two empty folder texts, a check state and three colours: 12 is
        // beyond its list, which stops the load with a message.
        bytes[18] = 12;
        QFile damaged(p.settings());
        QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write(bytes) == bytes.size());
        damaged.close();

        QVERIFY(p.start());
        p.send(SIGTERM);
        QVERIFY2(p.process.waitForFinished(20000), "the program waited for its message to be answered");
        QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process.exitCode(), 0);
        QCOMPARE(readAll(p.settings()).size(), 608);
        QCOMPARE(readAll(p.settings())[18], char(0));
    }

    // The remote console asked for by fareboard.ini cannot start, and says so once the windows are up:
    // a signal while that message waits ends the program, rather than leave it running with no window.
    void signalWhileRemoteMessageWaits() {
        Program p;
        QVERIFY(QDir().mkpath(p.dir.filePath("config/731")));
        QFile ini(p.dir.filePath("config/731/fareboard.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Remote]\nEnabled=true\nAddress=not-an-address\n");
        ini.close();
        QVERIFY(p.start());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += p.process.readAllStandardOutput()).contains("painted"), 20000);
        p.send(SIGTERM);
        QVERIFY2(p.process.waitForFinished(20000), "the program ran on after its shut-down");
        QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process.exitCode(), 0);
        QCOMPARE(QFileInfo(p.settings()).size(), 608);
    }

    // Under a file size limit smaller than the settings, the save at the end fails as on a full disk: the
    // program lives on to say so (its message waits for an answer, which the second signal cuts short),
    // and the settings of the last run stay as they were, with no temporary file left beside them.
    void fileSizeLimitKeepsTheOldSettings() {
        Program p;
        QVERIFY(p.start());
        p.send(SIGTERM);
        QVERIFY(p.process.waitForFinished(20000));
        const QByteArray before = readAll(p.settings());
        QCOMPARE(before.size(), 608);

        QVERIFY(p.start(300));
        p.send(SIGTERM);
        QVERIFY2(!p.process.waitForFinished(3000), "the program ended at its save, before any message");
        QCOMPARE(p.process.state(), QProcess::Running);
        p.send(SIGTERM);
        QVERIFY2(p.process.waitForFinished(20000), "the program did not end");
        QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process.exitCode(), 128 + SIGTERM);
        QCOMPARE(readAll(p.settings()), before);
        QCOMPARE(QDir(p.dir.path()).entryList({"731.in4.*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Both signals arrive together (the program is stopped meanwhile): the second ends it before any
    // shut-down work, so nothing is written.
    void secondSignalEndsAtOnce() {
        Program p;
        QVERIFY(p.start());
        p.send(SIGSTOP);
        QTRY_VERIFY_WITH_TIMEOUT(stopped(p.process.processId()), 10000);
        p.send(SIGTERM);
        p.send(SIGINT);
        p.send(SIGCONT);
        QVERIFY2(p.process.waitForFinished(20000), "the program did not end");
        QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.process.exitCode() == 128 + SIGTERM || p.process.exitCode() == 128 + SIGINT,
                 qPrintable(QString::number(p.process.exitCode())));
        QVERIFY(!QFile::exists(p.settings()));
    }
};

QTEST_GUILESS_MAIN(EndingTest)
#include "test_ending.moc"
