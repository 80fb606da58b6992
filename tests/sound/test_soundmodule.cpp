// The sound module as the program opens it: only from its own folders, only of its own build, and told
// in a message otherwise while the program runs silent. The program itself links nothing of the media
// framework; nothing of the module's code is linked here either.
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "messages.h"
#include "sound/SpeechAudio.h"
#include "sound/SpeechEngine.h"
#include "sound/soundbackend.h"
#include "sound/soundmodule.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>

namespace {

const QString kModule = QStringLiteral(FB_SOUND_MODULE);
const QString kFixtures = QStringLiteral(FB_FIXTURE_MODULES);

QString mapsOf(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLatin1(maps.readAll()) : QString();
}

} // namespace

class SoundModuleTest : public QObject {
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
                                 << QStringList{"fareboard-sound.so が次のフォルダにありません",
                                                "/nonexistent/a\r\n/nonexistent/b"};
        QTest::newRow("another build")
            << QStringList{kFixtures + "/othertag", built}
            << QStringList{"このプログラムの版のものではありません", "部品: fareboard-sound interface 0",
                           "プログラム: " + soundmodule::expectedTag()};
        QTest::newRow("no tag") << QStringList{kFixtures + "/notag"} << QStringList{"（版の印なし）"};
        QTest::newRow("not a library") << QStringList{"garbage"} << QStringList{"を読み込めません"};
    }
    void opensOnlyThisBuildsModule() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, told);
        QTemporaryDir garbage;
        QFile junk(garbage.filePath(FB_SOUND_MODULE_FILE));
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not an ELF file\n") > 0);
        junk.close();
        folders.replaceInStrings(QRegularExpression("^garbage$"), garbage.path());

        const soundmodule::Opened opened = soundmodule::open(folders);
        if (!told.isEmpty()) {
            QVERIFY(!opened.open && !opened.probe);
            QVERIFY2(opened.problem.startsWith("音を鳴らせません。音も放送も出さずに動きます。\r\n"),
                     qPrintable(opened.problem));
            for (const QString& piece : told)
                QVERIFY2(opened.problem.contains(piece), qPrintable(opened.problem));
            return;
        }
        QVERIFY2(opened.open && opened.probe, qPrintable(opened.problem));
        // What it opens is the whole player: it answers for an output and gets its channels ready.
        QVERIFY(
            QStringList({"pulsesink", "alsasink", "fakesink"}).contains(QString::fromLatin1(opened.probe())));
        snd::Backend* backend = opened.open(-1, -1, &platform::runWithoutInput);
        QVERIFY(backend);
        const std::unique_ptr<SoundPlayer> player = backend->makePlayer({});
        QVERIFY(player && player->channels());
        QVERIFY(player->waitUntilPrepared(20000));
        // A sound played to its end holds this program's input meanwhile, as its own pauses do.
        QTemporaryDir dir;
        speech::SpeechPcm pcm;
        pcm.sampleRate = 8000;
        pcm.samples.assign(2400, 1000); // 0.3 s
        QFile wav(dir.filePath("chime.wav"));
        QVERIFY(wav.open(QIODevice::WriteOnly) && wav.write(speech::toWav(pcm)) > 0);
        wav.close();
        bool heldMeanwhile = false;
        QTimer::singleShot(100, this, [&] { heldMeanwhile = platform::inputHeld(); });
        player->PlaySnd(wav.fileName(), QStringLiteral("S1"), true, 0);
        QVERIFY(heldMeanwhile);
        QVERIFY(!platform::inputHeld());
    }

    // In a program whose module is not in its folder (this test's own), sounds and the voice are told
    // once, when first asked for, and nothing else happens: the program runs silent.
    void withoutTheModuleTheProgramRunsSilent() {
        Messages messages;
        snd::Backend& backend = snd::programBackend();
        QVERIFY(!backend.makeSpeechEngine(SpeechEngineOptions{})); // the tape shows it cannot speak
        const std::unique_ptr<SoundPlayer> player = backend.makePlayer({});
        QVERIFY(!player->channels());
        player->expectSnd(kModule, QStringLiteral("S1"));
        QVERIFY(player->waitUntilPrepared(20000));
        QVERIFY(messages.seen.isEmpty());
        player->PlaySnd(kModule, QStringLiteral("S1"), false, 0);
        player->PlaySnd(kModule, QStringLiteral("S2"), true, 0);
        player->CloseAllSnd();
        QCOMPARE(messages.seen.size(), 1);
        QCOMPARE(messages.seen.first().title, kAppTitle);
        QVERIFY2(messages.seen.first().prompt.contains("fareboard-sound.so が次のフォルダにありません"),
                 qPrintable(messages.seen.first().prompt));
        QVERIFY(messages.seen.first().prompt.contains(QDir::toNativeSeparators(soundmodule::exeFolder())));
    }

    // The program as installed: it links no library of the media framework, opens its module beside it
    // while it starts, and without the module (or with another build's) says so and still runs.
    void theProgramOpensItsModule_data() {
        QTest::addColumn<QString>("module"); // "" for none
        QTest::addColumn<QString>("told");   // a piece of what it says on its error output
        QTest::newRow("its own") << kModule << "";
        QTest::newRow("none") << ""
                              << "fareboard-sound.so が次のフォルダにありません";
        QTest::newRow("another build")
            << kFixtures + "/othertag/" FB_SOUND_MODULE_FILE << "このプログラムの版のものではありません";
    }
    void theProgramOpensItsModule() {
        QFETCH(QString, module);
        QFETCH(QString, told);
        QTemporaryDir dir, home;
        QVERIFY(QFile::copy(FB_BINARY_DIR "/app/731", dir.filePath("731")));
        if (!module.isEmpty()) QVERIFY(QFile::copy(module, dir.filePath(FB_SOUND_MODULE_FILE)));

        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), dir.filePath("731")});
        QVERIFY(readelf.waitForFinished(20000));
        const QByteArray dynamic = readelf.readAllStandardOutput();
        QVERIFY(dynamic.contains("libQt6Widgets"));
        for (const char* lib : {"libgst", "libgobject", "libgmodule"})
            QVERIFY2(!dynamic.contains(lib), lib);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.remove("XDG_CONFIG_HOME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FB_REPORT_PAINTED", "1");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(dir.filePath("731"));
        QVERIFY(p.waitForStarted(20000));
        QVERIFY(QTest::qWaitFor([&] { return p.readAllStandardOutput().contains("painted"); }, 30000));
        QByteArray said;
        const bool own = told.isEmpty();
        // Opened meanwhile: its code and the media framework's are in the process.
        QVERIFY(QTest::qWaitFor(
            [&] {
                said += p.readAllStandardError();
                const QString maps = mapsOf(p.processId());
                return own ? maps.contains(FB_SOUND_MODULE_FILE) && maps.contains("libgstreamer")
                           : said.contains(told.toUtf8());
            },
            20000));
        if (!own) QVERIFY(!mapsOf(p.processId()).contains("libgstreamer"));

        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_MAIN(SoundModuleTest)
#include "test_soundmodule.moc"
