// The sound player and the announcement tape inside the running program: every channel measured at a
// real-time test sink, the tape spoken by an engine that records what it is told, on the sample route.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "app/panelwidgets.h"
#include "board/Form1.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"
#include "keypad.h"
#include "messages.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "sound/snd_fixture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace sndtest;

namespace {

const QString kSampleRoutes = QStringLiteral(FB_SOURCE_DIR "/samples/routes");

// What the speech engine was told, with the moment it was told.
struct SpeechLog {
    // The moment is kept with the text so that a spoken line can be ordered against the sound
    // buffers, which carry times of the same clock.
    struct Line {
        QString what;
        Clock::time_point at;
    };
    QList<Line> lines;
    // Called from the engine's destructor before "released" is logged, which lets a test look at
    // the program's state in the middle of its shut-down. It may be left empty.
    std::function<void()> onRelease;

    void add(const QString& what) { lines.append({what, Clock::now()}); }
    // Returns the announcements alone, in order, with the six characters of "speak " cut off;
    // stops, adjustments and the release are skipped.
    QStringList spoken() const {
        QStringList texts;
        for (const Line& l : lines)
            if (l.what.startsWith(QLatin1String("speak "))) texts << l.what.mid(6);
        return texts;
    }
    // Searches from the end, so later entries such as "stop" do not hide the last announcement.
    // With nothing spoken it returns the clock's zero time.
    Clock::time_point lastSpoken() const {
        for (auto it = lines.crbegin(); it != lines.crend(); ++it)
            if (it->what.startsWith(QLatin1String("speak "))) return it->at;
        return {};
    }
};

// Stands in for the speech engine and writes each call to the log. It holds a plain pointer, so
// the log must outlive the engine, whose destructor still writes to it.
class RecordingEngine : public SpeechEngine {
  public:
    explicit RecordingEngine(SpeechLog* log) : m_log(log) {}
    ~RecordingEngine() override {
        if (m_log->onRelease) m_log->onRelease();
        m_log->add(QStringLiteral("released"));
    }
    void Speak(const QString& text) override { m_log->add(QStringLiteral("speak ") + text); }
    void Stop() override { m_log->add(QStringLiteral("stop")); }
    // Speech takes no time here: Speak only logs, so there is never an announcement in progress to
    // report.
    int32_t IsSpeaking() override { return 0; }
    // Logs the owner by its object name, or "-" for none, so a test can tell which window the
    // adjustment was opened for.
    void ShowAdjustment(QWidget* owner, const QString& title) override {
        m_log->add(
            QStringLiteral("adjust %1 %2").arg(owner ? owner->objectName() : QStringLiteral("-"), title));
    }

  private:
    SpeechLog* m_log;
};

// Sample rates that tell the test sounds apart at the sink.
constexpr int kKeyRate = 8000;
constexpr int kRouteRate = 11025;
constexpr int kStepRate = 12000;
constexpr int kChime1Rate = 16000;
constexpr int kChime2Rate = 22050;

// The whole program on the sample route, its sounds at test sinks and its tape spoken by a recording
// engine (none at all when `withEngine` is false).
struct Program {
    // The order of these members matters: the folder, sinks and speech log are built before the
    // application that uses them, and destroyed after it.
    QTemporaryDir dir;
    ProbeSinks sinks;
    SpeechLog speech;
    Application app;
    Messages messages{MsgResult::Yes};
    int exits = 0;

    // Static because it runs while app is still being constructed. The log is captured by
    // reference and lives in Program; withEngine is a parameter that is gone when the factory
    // runs, so it is copied.
    static Application::Outputs outputs(ProbeSinks& sinks, SpeechLog& speech, bool withEngine) {
        Application::Outputs o;
        o.soundSink = sinks.factory();
        o.speech = [&speech, withEngine]() -> std::unique_ptr<SpeechEngine> {
            if (!withEngine) return nullptr;
            return std::make_unique<RecordingEngine>(&speech);
        };
        return o;
    }

    explicit Program(bool withEngine = true) : app(outputs(sinks, speech, withEngine)) {
        app.setExitHandler([this] { ++exits; });
        // The name lies in a new temporary folder and is set before start(), so no settings from
        // an earlier run are found.
        app.settings()->setFileName(dir.filePath(QStringLiteral("731.in4")));
        app.panel()->setLampTestMs(0);
        app.start();
        options()->Text2(0)->setText(kSampleRoutes);
        // Text2(0) is the folder of the route data and Text2(1) that of the tape; both are the
        // sample folder until a test changes one.
        options()->Text2(1)->setText(kSampleRoutes);
    }

    frmCtl* panel() const { return app.panel(); }
    frmOption* options() const { return app.options(); }
    int16_t stop() { return app.fares().CurrentStop; }

    // Writes a sine tone into the temporary folder and returns its path. QVERIFY cannot be used in
    // a function that returns a value, so a failed write ends the run through qFatal.
    QString sound(const QString& name, double seconds, int rate) {
        const QString path = dir.filePath(name);
        if (!writeFile(path, sineWav(seconds, rate))) qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The sinks know a channel by the program's base name followed by the channel name, so "S1"
    // alone would find nothing.
    static QString alias(const char* channel) { return platform::exeBaseName() + QLatin1String(channel); }
    // Seconds rendered on a channel from the sound of that sample rate.
    double rendered(const char* channel, int rate) const { return sinks.seconds(alias(channel), rate); }
    // A channel that rendered nothing gives the clock's zero time, which would pass any "not later
    // than" check; the tests therefore check the rendered seconds first.
    Clock::time_point lastBuffer(const char* channel) const {
        const auto r = sinks.rendered(alias(channel));
        return r.empty() ? Clock::time_point{} : r.back().at;
    }

    // 系統 route 区間 section on the keypad, then its "リセット".
    void setRoute(const QString& route, const QString& section) { keyRoute(panel(), route, section); }
    // Joins the values of the board's 60 digits, numbered from 1, into one string, so two moments
    // can be compared for any change of the fares shown.
    QString cells() const {
        QStringList values;
        for (int i = 1; i <= 60; ++i)
            values << app.board()->Degit(i)->Value().toString();
        return values.join(u',');
    }
    bool tapeButtonsEnabled() const {
        return panel()->cmdTapeNext()->isEnabled() && panel()->cmdTapeBack()->isEnabled() &&
               panel()->cmdTapeStop()->isEnabled() && panel()->cmdTapeSet()->isEnabled();
    }
    // Only the one choice of a pair, set outright.
    static void choose(QRadioButton* on, QRadioButton* off) {
        // Setting both buttons gives the same result whether or not the two exclude each other as
        // a group.
        off->setChecked(false);
        on->setChecked(true);
    }
};

} // namespace

// Each slot builds its own Program, so settings, rendered seconds and speech start afresh. Sounds
// are told apart by sample rate, since several can share a channel, and they run in real time: the
// durations and limits below depend on each other.
class SoundWiringTest : public QObject {
    Q_OBJECT
  private slots:
    void keysAndRouteSettingSoundOnTheFirstChannel() {
        Program p;
        p.options()->txtSelectSound(1)->setText(p.sound("key.wav", 0.2, kKeyRate));
        p.options()->txtSelectSound(0)->setText(p.sound("route.wav", 0.2, kRouteRate));

        p.panel()->CommandButton1(10)->click();
        QTRY_VERIFY(p.rendered("S1", kKeyRate) > 0.15);
        p.panel()->CommandButton1(3)->click();
        // Rendered time adds up: two clicks of 0.2 s make about 0.4 s, so passing 0.35 needs both
        // of them.
        QTRY_VERIFY(p.rendered("S1", kKeyRate) > 0.35);
        QCOMPARE(p.panel()->Label2(0)->text(), QStringLiteral("3"));

        p.setRoute("123", "1");
        // Keying the route clicks on this channel too; counting only the 11025 Hz sound leaves
        // those clicks out.
        QTRY_VERIFY(p.rendered("S1", kRouteRate) > 0.15);
        for (const char* other : {"S2", "S3", "S4"})
            QVERIFY(p.sinks.rendered(Program::alias(other)).empty());
    }

    void steppingSoundAgainstTheFareChange_data() {
        QTest::addColumn<bool>("synchronous");
        QTest::newRow("played to the end, then the fares") << true;
        QTest::newRow("fares while it plays") << false;
    }
    void steppingSoundAgainstTheFareChange() {
        QFETCH(bool, synchronous);
        Program p;
        Program::choose(p.options()->Option2(0), p.options()->Option2(1));
        // Option6(0) makes the step wait for the end of its sound; Option6(1) lets the fares
        // change at once.
        if (synchronous)
            Program::choose(p.options()->Option6(0), p.options()->Option6(1));
        else
            Program::choose(p.options()->Option6(1), p.options()->Option6(0));
        p.options()->txtSelectSound(7)->setText(p.sound("step.wav", 0.6, kStepRate));
        p.setRoute("123", "1");
        const QString stop1 = p.cells();

        QString whilePlaying;
        // 250 ms falls well inside the 0.6 s sound. In the synchronous case the timer must fire
        // before click() returns, so the wait has to keep handling events; otherwise the string
        // would still be empty.
        QTimer::singleShot(250, [&] { whilePlaying = p.cells(); });
        p.panel()->Command2(1)->click();
        // Taken straight after the click, before the board is read, so that the last sound buffer
        // can be compared with the moment of return.
        const auto returned = Clock::now();
        const QString stop2 = p.cells();
        QCOMPARE(p.stop(), int16_t(2));
        QVERIFY(stop2 != stop1);

        if (synchronous) {
            // The click returned after the whole sound; meanwhile the board still showed stop 1.
            QCOMPARE(whilePlaying, stop1);
            QVERIFY2(p.rendered("S2", kStepRate) > 0.5,
                     qPrintable(QString::number(p.rendered("S2", kStepRate))));
            QVERIFY(p.lastBuffer("S2") <= returned);
        } else {
            // The new fares are up at once and the sound goes on under them.
            QVERIFY(p.rendered("S2", kStepRate) < 0.3);
            // Here the click returns before the timer is due, so the comparison waits with the
            // event loop running until the reading has been made.
            QTRY_COMPARE(whilePlaying, stop2);
            QTRY_VERIFY(p.rendered("S2", kStepRate) > 0.5);
        }
    }

    void tapeOnTheSampleRoute() {
        Program p;
        QCOMPARE(p.panel()->grpM_Tape()->caption(), QStringLiteral("音合使用可"));
        QVERIFY(p.panel()->grpM_Tape()->isEnabled());
        QVERIFY(!p.tapeButtonsEnabled()); // until a tape is loaded
        Program::choose(p.options()->Option2(3), p.options()->Option2(2));
        Program::choose(p.options()->Option7(0), p.options()->Option7(1));
        // Box 4 is the chime for sound flag 1 and box 5 the one for flag 2; box 7 is the stepping
        // sound. Three different rates let each be measured alone.
        p.options()->txtSelectSound(4)->setText(p.sound("chime1.wav", 0.3, kChime1Rate));
        p.options()->txtSelectSound(5)->setText(p.sound("chime2.wav", 0.3, kChime2Rate));
        p.options()->txtSelectSound(7)->setText(p.sound("step.wav", 0.1, kStepRate));

        p.setRoute("123", "1");
        QCOMPARE(p.app.tape()->TapeCount(), 23);
        QVERIFY(p.tapeButtonsEnabled());
        const QString stop1 = p.cells();

        // Entry 1 (sound flag 1): its chime on the third channel, played to its end, then the text.
        p.panel()->cmdTapeNext()->click();
        QCOMPARE(p.speech.spoken().size(), 1);
        QVERIFY(p.speech.spoken().first().startsWith(QStringLiteral("毎度ご乗車ありがとうございます。")));
        // Checked without waiting: with Option7(0) the click returns only after the chime has
        // ended, so nearly all of its 0.3 s must be there already.
        QVERIFY2(p.rendered("S3", kChime1Rate) > 0.25,
                 qPrintable(QString::number(p.rendered("S3", kChime1Rate))));
        QVERIFY(p.lastBuffer("S3") <= p.speech.lastSpoken());
        QCOMPARE(p.stop(), int16_t(1));

        // Entry 2 (no sound, no data step), then entry 3, whose data flag 1 steps the fares to stop 2.
        p.panel()->cmdTapeNext()->click();
        QVERIFY(p.speech.spoken().last().startsWith(QStringLiteral("発車します。")));
        QCOMPARE(p.cells(), stop1);
        p.panel()->cmdTapeNext()->click();
        QVERIFY(p.speech.spoken().last().startsWith(QStringLiteral("次は、市役所前です。")));
        QVERIFY(p.rendered("S3", kChime2Rate) > 0.25);
        QCOMPARE(p.stop(), int16_t(2));
        QVERIFY(p.cells() != stop1);
        QTRY_VERIFY(p.rendered("S2", kStepRate) > 0.05); // the step's own sound

        // Back to entry 2 (data flag 0: the fares stay), then entry 1, whose chime plays on the second
        // channel.
        const double chimedForward = p.rendered("S3", kChime1Rate);
        p.panel()->cmdTapeBack()->click();
        QVERIFY(p.speech.spoken().last().startsWith(QStringLiteral("発車します。")));
        QCOMPARE(p.stop(), int16_t(2));
        p.panel()->cmdTapeBack()->click();
        QCOMPARE(p.app.tape()->TapePos(), 1);
        QVERIFY(p.rendered("S2", kChime1Rate) > 0.25);
        // The total from the forward pass has not grown, so going back put no part of this chime
        // on the third channel.
        QCOMPARE(p.rendered("S3", kChime1Rate), chimedForward);

        // Emptied so that the list below holds only what the two buttons cause.
        p.speech.lines.clear();
        p.panel()->cmdTapeStop()->click();
        p.panel()->cmdTapeSet()->click();
        QStringList told;
        for (const SpeechLog::Line& l : p.speech.lines)
            told << l.what;
        QCOMPARE(told, (QStringList{"stop", "adjust frmCtl 音声の調節"}));
    }

    void tapeGroupThroughDisplayClear_data() {
        QTest::addColumn<bool>("engine");
        QTest::addColumn<bool>("tapeFile");
        QTest::addColumn<bool>("groupAfterRoute");
        QTest::addColumn<bool>("buttonsAfterRoute");
        QTest::addColumn<bool>("groupAfterRelease");
        QTest::newRow("engine and tape") << true << true << true << true << true;
        // The failed load switches the group off, but releasing the display clear switches it on
        // again because there is an engine. The buttons follow the tape and stay off.
        QTest::newRow("engine, no tape file") << true << false << false << false << true;
        QTest::newRow("no engine") << false << true << false << false << false;
    }
    void tapeGroupThroughDisplayClear() {
        QFETCH(bool, engine);
        QFETCH(bool, tapeFile);
        QFETCH(bool, groupAfterRoute);
        QFETCH(bool, buttonsAfterRoute);
        QFETCH(bool, groupAfterRelease);
        Program p(engine);
        QCOMPARE(p.panel()->grpM_Tape()->caption(),
                 engine ? QStringLiteral("音合使用可") : QStringLiteral("音合使用不可"));
        QCOMPARE(p.panel()->grpM_Tape()->isEnabled(), engine);
        // The temporary folder holds no tape, while the route data is still read from Text2(0), so
        // the route itself can be set.
        if (!tapeFile) p.options()->Text2(1)->setText(p.dir.path());
        p.setRoute("123", "1");
        QCOMPARE(p.panel()->grpM_Tape()->isEnabled(), groupAfterRoute);
        QCOMPARE(p.tapeButtonsEnabled(), buttonsAfterRoute);

        // The first click clears the display and disables the group whatever its state; the second
        // releases it.
        p.panel()->Check1()->click();
        QVERIFY(!p.panel()->grpM_Tape()->isEnabled());
        p.panel()->Check1()->click();
        QCOMPARE(p.panel()->grpM_Tape()->isEnabled(), groupAfterRelease);
        // A tape that did not load stays unusable when its group comes back.
        QCOMPARE(p.tapeButtonsEnabled(), buttonsAfterRoute);
    }

    void shutDownSilencesTheChannelsThenDropsTheEngine() {
        Program p;
        p.options()->txtSelectSound(1)->setText(p.sound("long.wav", 5.0, kKeyRate));
        p.panel()->CommandButton1(1)->click();
        // Waits until the 5 s sound is really running, so that the shut-down has something to
        // silence.
        QTRY_VERIFY(p.rendered("S1", kKeyRate) > 0.1);

        // Both flags start at the value that fails, so the test cannot pass if the engine is never
        // released.
        bool channelsClosedAtRelease = false;
        bool settingsWrittenAtRelease = true;
        // Runs inside the engine's destructor and so fixes the order: all channels are closed by
        // then, and the settings file is written only afterwards.
        p.speech.onRelease = [&] {
            channelsClosedAtRelease = true;
            for (const QString& name : mdlSndAPI::channelNames())
                channelsClosedAtRelease = channelsClosedAtRelease && !p.app.sound()->channel(name)->isOpen();
            settingsWrittenAtRelease = QFile::exists(p.app.settings()->fileName());
        };
        p.panel()->close();
        QVERIFY(p.app.hasEnded());
        QVERIFY(channelsClosedAtRelease);
        QVERIFY(!settingsWrittenAtRelease);
        QVERIFY(QFile::exists(p.app.settings()->fileName()));
        const auto closedAt = Clock::now();
        QTest::qWait(200);
        // Most of the 5 s sound was still to come, so a channel left running would have delivered
        // buffers during the 200 ms wait.
        QCOMPARE(p.sinks.buffersAfter(Program::alias("S1"), closedAt), 0);
    }

    void quitDuringASynchronousSoundEndsTheStep_data() {
        QTest::addColumn<bool>("tape");
        QTest::newRow("stepping sound") << false;
        QTest::newRow("chime before an announcement that steps") << true;
    }
    void quitDuringASynchronousSoundEndsTheStep() {
        QFETCH(bool, tape);
        Program p;
        Program::choose(p.options()->Option2(0), p.options()->Option2(1));
        Program::choose(p.options()->Option6(0), p.options()->Option6(1));
        Program::choose(p.options()->Option2(3), p.options()->Option2(2));
        Program::choose(p.options()->Option7(0), p.options()->Option7(1));
        const QString longSound = p.sound("long.wav", 5.0, kStepRate);
        // Only one box is filled. For the tape it is box 5, used by entry 3; box 4 stays empty,
        // which is why entry 1 does not chime.
        p.options()->txtSelectSound(tape ? 5 : 7)->setText(longSound);
        p.setRoute("123", "1");
        const QString stop1 = p.cells();
        if (tape) { // entries 1 and 2 neither chime nor step; entry 3 chimes (flag 2) and steps
            p.panel()->cmdTapeNext()->click();
            p.panel()->cmdTapeNext()->click();
        }
        // Two announcements in the tape case, none in the other.
        const int spokenBefore = int(p.speech.spoken().size());

        // Fires while the click below is still waiting for its sound, so the window closes from
        // inside that wait.
        QTimer::singleShot(300, [&] { p.panel()->close(); });
        const auto start = Clock::now();
        (tape ? p.panel()->cmdTapeNext() : p.panel()->Command2(1))->click();
        // The sound halts with the program, and what it held up does not go on afterwards.
        QVERIFY(p.app.hasEnded());
        // If closing did not cut the sound short, the click would last about 5 s; 3 s leaves room
        // for a slow machine.
        QVERIFY2(secondsSince(start) < 3.0, qPrintable(QString::number(secondsSince(start))));
        QCOMPARE(p.cells(), stop1);
        // A plain step moves the stop number before its sound and the fares after it, so the
        // number is already 2 with stop 1 on the board. The tape chimes before it steps, so its
        // number is still 1.
        QCOMPARE(p.stop(), int16_t(tape ? 1 : 2));
        // The text of entry 3 was due after the chime and must not be spoken once the program has
        // ended.
        QCOMPARE(int(p.speech.spoken().size()), spokenBefore);
    }
};

// Creates the application object that the widgets, timers and event loop need.
QTEST_MAIN(SoundWiringTest)
#include "test_soundwiring.moc"
