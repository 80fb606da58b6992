// The settings file that `make run` puts beside the program before its first start: the program starts
// with the sample sounds in the sound page, plays them, and otherwise is exactly a first start; a
// settings file that is already there is never touched.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "companion/messagebox.h"
#include "keypad.h"
#include "messages.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlSndAPI.h"
#include "sound/snd_fixture.h"
#include "tools/samplesounds/samplesounds.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace sndtest;

namespace {
const QString kSounds = QStringLiteral(FB_SOURCE_DIR "/samples/sounds");
const QString kRoutes = QStringLiteral(FB_SOURCE_DIR "/samples/routes");
// The sound page's boxes and the sample each gets.
const QList<QPair<int, QString>> kBoxes = {
    {0, "route-set.wav"},   {1, "key-click.wav"},  {3, "announce-2.wav"}, {4, "announce-1.wav"},
    {5, "announce-2.wav"},  {6, "announce-3.wav"}, {7, "stop-step.wav"},  {8, "stop-step.wav"},
    {9, "door-buzzer.wav"}, {10, "stop-step.mid"},
};

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program with its settings file at `settings`, its sounds at test sinks and no speech engine;
// every message box is recorded and answered Yes.
struct Program {
    ProbeSinks sinks;
    Messages messages{MsgResult::Yes};
    Application app;

    static Application::Outputs outputs(ProbeSinks& sinks) {
        Application::Outputs o;
        o.soundSink = sinks.factory();
        o.speech = []() -> std::unique_ptr<SpeechEngine> { return nullptr; };
        return o;
    }
    explicit Program(const QString& settings) : app(outputs(sinks)) {
        app.setExitHandler([] {});
        app.settings()->setFileName(settings);
        app.panel()->setLampTestMs(0);
        app.start();
    }
    QString box(int index) const { return app.options()->txtSelectSound(index)->text(); }
    QString played(const char* channel) const {
        return app.sound()->channel(QLatin1String(channel))->fileName();
    }
};
} // namespace

class RunSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString file(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

  private slots:
    // Starting from the file and shutting down writes what a first start with those sounds typed into
    // the sound page writes: nothing else differs. Without the file the first shut-down still writes the
    // 608 bytes of a plain first start.
    void firstStartWithTheSampleSounds() {
        QFile out(file("run.in4"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(samplesounds::runSettings(kSounds));
        out.close();
        {
            Program p(file("run.in4"));
            QVERIFY2(p.messages.seen.isEmpty(), qPrintable(p.messages.prompts().join('|')));
            for (const auto& [index, name] : kBoxes)
                QCOMPARE(p.box(index), kSounds + u'/' + name);
            p.app.quit();
        }
        {
            Program p(file("typed.in4"));
            for (const auto& [index, name] : kBoxes)
                p.app.options()->txtSelectSound(index)->setText(kSounds + u'/' + name);
            p.app.quit();
        }
        {
            Program p(file("plain.in4"));
            p.app.quit();
        }
        QCOMPARE(contents(file("run.in4")), contents(file("typed.in4")));
        QCOMPARE(contents(file("plain.in4")).size(), 608);
    }

    // Keys click, "リセット" chimes on S1 and a step plays the alighting chime on S2, each heard.
    void theSampleSoundsPlay() {
        QFile out(file("play.in4"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(samplesounds::runSettings(kSounds));
        out.close();
        Program p(file("play.in4"));
        p.app.options()->Text2(0)->setText(kRoutes);
        p.app.options()->Text2(1)->setText(kRoutes);
        const QString s1 = p.app.sound()->channel(QStringLiteral("S1"))->alias();
        const QString s2 = p.app.sound()->channel(QStringLiteral("S2"))->alias();

        p.app.panel()->CommandButton1(10)->click();
        QCOMPARE(p.played("S1"), kSounds + "/key-click.wav");
        keyRoute(p.app.panel(), QStringLiteral("123"), QStringLiteral("1"));
        QCOMPARE(p.played("S1"), kSounds + "/route-set.wav");
        QTRY_VERIFY_WITH_TIMEOUT(!p.app.sound()->channel(QStringLiteral("S1"))->isPlaying(), 10000);
        QVERIFY2(p.sinks.seconds(s1) > 1.2, qPrintable(QString::number(p.sinks.seconds(s1))));
        QVERIFY(p.sinks.peak(s1) > 0.1);

        p.app.panel()->Command2(1)->click();
        QCOMPARE(p.played("S2"), kSounds + "/stop-step.wav");
        QTRY_VERIFY_WITH_TIMEOUT(!p.app.sound()->channel(QStringLiteral("S2"))->isPlaying(), 10000);
        QVERIFY2(p.sinks.seconds(s2) > 1.5, qPrintable(QString::number(p.sinks.seconds(s2))));
        QVERIFY(p.sinks.peak(s2) > 0.1);
        p.app.quit();
    }

    // The tool writes the file only where there is none.
    void theToolNeverTouchesAnExistingFile() {
        const QString target = file("tool.in4");
        auto run = [&] { return QProcess::execute(QStringLiteral(WRITE_RUN_SETTINGS), {target, kSounds}); };
        QCOMPARE(run(), 0);
        QCOMPARE(contents(target), samplesounds::runSettings(kSounds));
        QFile keep(target);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("the user's own");
        keep.close();
        QCOMPARE(run(), 0);
        QCOMPARE(contents(target), QByteArray("the user's own"));
        QVERIFY(QProcess::execute(QStringLiteral(WRITE_RUN_SETTINGS), {file("other.in4"), m_dir.path()}) !=
                0);
        QVERIFY(!QFile::exists(file("other.in4"))); // no sounds there: nothing written
    }
};

QTEST_MAIN(RunSettingsTest)
#include "test_runsettings.moc"
