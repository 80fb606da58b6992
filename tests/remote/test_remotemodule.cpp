// The remote console's module as the program opens it: only from its own folders, only of its own
// build, and told in a message otherwise while the program goes on. The program itself loads no network
// library until the remote console is turned on, by the command line or by its settings.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "app/remoteloader.h"
#include "companion/programsettings.h"
#include "messages.h"
#include "options/mdlIniIo.h"
#include "procmaps.h"
#include "remote/remotemodule.h"
#include "remotepeer.h"
#include "sound/SpeechEngine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>

namespace {

const QString kModule = QStringLiteral(FB_REMOTE_MODULE);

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

} // namespace

class RemoteModuleTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY2(QFile::exists(kModule), qPrintable(kModule)); }

    // This build's module, in the first of the program's folders, opens.
    void opensItsOwnModule() {
        const remoteloader::Opened opened =
            remoteloader::open(remoteloader::moduleFolders(QFileInfo(kModule).absolutePath()));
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

    // A missing module is told in the remote console's own words.
    void tellsAMissingModule() {
        QCOMPARE(remoteloader::open({"/nonexistent"}).problem,
                 "リモート操作盤を始められません。\r\nリモート操作盤の部品 fareboard-remote.so "
                 "が次のフォルダにありません。\r\n"
                 "/nonexistent\r\nプログラムを入れ直してください。");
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
