// The remote console's module as the program opens it: only from its own folders, only of its own
// build, and told in a message otherwise while the program goes on. The program itself loads no network
// library until the remote console is turned on, by the command line or by its settings.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "app/remoteloader.h"
#include "companion/programsettings.h"
#include "messages.h"
#include "options/mdlIniIo.h"
#include "remote/remotemodule.h"
#include "remotepeer.h"
#include "sound/SpeechEngine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>

namespace {

const QString kModule = QStringLiteral(FB_REMOTE_MODULE);
const QString kFixtures = QStringLiteral(FB_FIXTURE_MODULES);

struct IdleConsole : remote::Console {
    bool press(const QString&) override { return false; }
    remote::State state() override { return {}; }
    bool inputHeld() override { return false; }
    void whenInputTaken(QObject*, std::function<void()> run) override { run(); }
};

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

// The status line of `GET /` on the port, "" when nothing answers.
QByteArray pageStatus(quint16 port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(1000)) return {};
    s.write("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
    QByteArray reply;
    (void)QTest::qWaitFor(
        [&] {
            reply += s.readAll();
            return reply.contains("\r\n") || s.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    return reply.left(reply.indexOf("\r\n"));
}

// The shared objects the process has mapped, from /proc.
QString mapsOf(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLatin1(maps.readAll()) : QString();
}

} // namespace

class RemoteModuleTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY2(QFile::exists(kModule), qPrintable(kModule)); }

    // The first folder that holds a module is the one opened; anything but this build's module is told.
    void opensOnlyThisBuildsModule_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("told"); // pieces of the message, none when it opens
        const QString built = QFileInfo(kModule).absolutePath();
        QTest::newRow("beside the program") << QStringList{built} << QStringList{};
        QTest::newRow("in the module folder") << QStringList{"/nonexistent", built} << QStringList{};
        QTest::newRow("nowhere") << QStringList{"/nonexistent/a", "/nonexistent/b"}
                                 << QStringList{"fareboard-remote.so が次のフォルダにありません",
                                                "/nonexistent/a\r\n/nonexistent/b"};
        QTest::newRow("another build")
            << QStringList{kFixtures + "/othertag", built}
            << QStringList{"このプログラムの版のものではありません", "部品: fareboard-remote interface 0",
                           "プログラム: " + remoteloader::expectedTag()};
        QTest::newRow("no tag") << QStringList{kFixtures + "/notag"} << QStringList{"（版の印なし）"};
        QTest::newRow("not a library") << QStringList{"garbage"} << QStringList{"を読み込めません"};
    }
    void opensOnlyThisBuildsModule() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, told);
        QTemporaryDir garbage;
        QFile junk(garbage.filePath(FB_REMOTE_MODULE_FILE));
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not an ELF file\n") > 0);
        junk.close();
        folders.replaceInStrings(QRegularExpression("^garbage$"), garbage.path());

        const remoteloader::Opened opened = remoteloader::open(folders);
        if (!told.isEmpty()) {
            QVERIFY(!opened.create);
            QVERIFY2(opened.problem.startsWith("リモート操作盤を始められません。\r\n"),
                     qPrintable(opened.problem));
            for (const QString& piece : told)
                QVERIFY2(opened.problem.contains(piece), qPrintable(opened.problem));
            return;
        }
        QVERIFY2(opened.create, qPrintable(opened.problem));
        // What it made serves the page and the window, and stops serving when closed.
        IdleConsole console;
        std::unique_ptr<remote::Module> module(opened.create(&console));
        QVERIFY(module);
        const quint16 port = freePort();
        QCOMPARE(module->listen(QStringLiteral("127.0.0.1"), port), QString());
        QCOMPARE(pageStatus(port), QByteArray("HTTP/1.1 200 OK"));
        module->showWindow();
        QVERIFY(module->window());
        module->close();
        QVERIFY(!module->window());
        QCOMPARE(pageStatus(port), QByteArray());
    }

    // Without its module beside it the program tells so and goes on as before.
    void withoutTheModuleTheProgramGoesOn() {
        QTemporaryDir dir;
        Messages messages;
        Application app{Application::Outputs{{}, [] { return std::unique_ptr<SpeechEngine>(); }}};
        app.settings()->setFileName(dir.filePath("731.in4"));
        QStringList sounds;
        app.panel()->setSoundPlayer([&](const QString& p, const QString&, bool) { sounds << p; });
        app.start();
        const QString problem = app.startRemote(QStringLiteral("127.0.0.1"), freePort());
        QCOMPARE(messages.prompts(), QStringList{problem});
        QVERIFY2(problem.contains("fareboard-remote.so が次のフォルダにありません"), qPrintable(problem));
        QVERIFY(problem.contains(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
        QCOMPARE(messages.seen.first().title, kAppTitle);
        QVERIFY(!app.remoteServer());
        QVERIFY(!app.remoteWindow());
        app.panel()->CommandButton1(10)->click();
        QCOMPARE(sounds.size(), 1);
    }

    // The program as installed beside its module: started plainly it maps no network library; turned on
    // by the command line or by its settings, the remote console serves the page and takes a page's
    // WebSocket.
    void theProgramLoadsTheNetworkOnlyForTheRemote_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("plain start") << "";
        QTest::newRow("command line") << "--remote";
        QTest::newRow("settings") << "settings";
    }
    void theProgramLoadsTheNetworkOnlyForTheRemote() {
        QFETCH(QString, how);
        QTemporaryDir dir, home;
        QVERIFY(QFile::copy(FB_BINARY_DIR "/app/731", dir.filePath("731")));
        QVERIFY(QFile::copy(kModule, dir.filePath(FB_REMOTE_MODULE_FILE)));
        const quint16 port = freePort();
        QStringList args;
        if (how == "--remote") args << "--remote" << QStringLiteral("127.0.0.1:%1").arg(port);
        if (how == "settings") {
            ProgramSettings settings;
            settings.remote.enabled = true;
            settings.remote.port = port;
            QVERIFY(QDir().mkpath(home.filePath(".config/731")));
            QVERIFY(settings.save(home.filePath(".config/731/fareboard.ini")));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.remove("XDG_CONFIG_HOME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FB_REPORT_PAINTED", "1");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(dir.filePath("731"), args);
        QVERIFY(p.waitForStarted(20000));
        QVERIFY(QTest::qWaitFor([&] { return p.readAllStandardOutput().contains("painted"); }, 30000));

        const bool on = !how.isEmpty();
        if (on) {
            QVERIFY(QTest::qWaitFor([&] { return !pageStatus(port).isEmpty(); }, 20000));
            QCOMPARE(pageStatus(port), QByteArray("HTTP/1.1 200 OK"));
            Peer page(port);
            QVERIFY(page.waitOpen());
            page.send(R"({"type":"pair","code":"x"})");
            QCOMPARE(page.lastError(), QStringLiteral("pairing"));
        }
        const QString maps = mapsOf(p.processId());
        QVERIFY(!maps.isEmpty());
        QCOMPARE(maps.contains("libQt6Network"), on);
        QCOMPARE(maps.contains("libQt6WebSockets"), on);
        QCOMPARE(maps.contains(FB_REMOTE_MODULE_FILE), on);

        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_MAIN(RemoteModuleTest)
#include "test_remotemodule.moc"
