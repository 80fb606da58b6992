// The sound module as the program opens it: only from its own folders, only of its own build, and told
// in a message otherwise while the program runs silent. The program itself links nothing of the media
// framework; nothing of the module's code is linked here either.
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "messages.h"
#include "procmaps.h"
#include "sound/SpeechAudio.h"
#include "sound/SpeechEngine.h"
#include "sound/soundbackend.h"
#include "sound/soundmodule.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {

const QString kModule = QStringLiteral(FB_SOUND_MODULE);
const QString kFixtures = QStringLiteral(FB_FIXTURE_MODULES);

// The processes this one has made, from their status in /proc.
QList<pid_t> childProcesses() {
    QList<pid_t> found;
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number) continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("PPid:") && line.mid(5).trimmed() == self.toLatin1()) found.append(pid);
    }
    return found;
}

} // namespace

class SoundModuleTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY2(QFile::exists(kModule), qPrintable(kModule)); }

    // This build's module, in the first of the program's folders, opens.
    void opensItsOwnModule() {
        const soundmodule::Opened opened =
            soundmodule::open(soundmodule::moduleFolders(QFileInfo(kModule).absolutePath()));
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

    // A missing module is told in the sound's own words.
    void tellsAMissingModule() {
        QCOMPARE(soundmodule::open({"/nonexistent"}).problem,
                 "音を鳴らせません。音も放送も出さずに動きます。\r\n音の部品 fareboard-sound.so "
                 "が次のフォルダにありません。\r\n"
                 "/nonexistent\r\nプログラムを入れ直してください。");
    }

    // In a program whose module is not in its folder (this test's own), sounds and the voice are told
    // once, when first asked for, and nothing else happens: the program runs silent.
    void withoutTheModuleTheProgramRunsSilent() {
        Messages messages;
        snd::Backend& backend = snd::programBackend();
        // The output's probe is made at once and held until the sound starts; one that is gone by then
        // (killed) is no harm to the program.
        const QList<pid_t> before = childProcesses();
        backend.probeOutputInChild();
        QList<pid_t> probes = childProcesses();
        for (pid_t pid : before)
            probes.removeAll(pid);
        QCOMPARE(probes.size(), 1);
        QCOMPARE(::kill(probes.first(), SIGKILL), 0);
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
