// The announcement tape against a control panel and a speech engine that only record what they are told.
#include "companion/cp932.h"
#include "sound/mdlM_Tape.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

using Log = QStringList;

// Stands in for the speech engine and writes its calls into the panel's log, the same list that
// receives sounds and data steps, so one comparison can check the order between them.
class FakeEngine : public SpeechEngine {
  public:
    explicit FakeEngine(Log* log) : m_log(log) {}
    ~FakeEngine() override { *m_log << QStringLiteral("released"); }
    void Speak(const QString& text) override {
        *m_log << QStringLiteral("speak ") + text;
        // The reading is the same ヨミ for any text, which is what the tool tip test expects. The
        // handler runs inside Speak, so its effect is visible as soon as Speak returns.
        if (m_speaking) m_speaking(text, QStringLiteral("ヨミ"));
    }
    void SetSpeakingHandler(std::function<void(const QString&, const QString&)> handler) override {
        m_speaking = std::move(handler);
    }
    void Stop() override { *m_log << QStringLiteral("stop"); }
    // The tape always finds the engine idle.
    int32_t IsSpeaking() override { return 0; }
    void ShowAdjustment(QWidget* owner, const QString& title) override {
        *m_log
            << QStringLiteral("adjust %1 %2").arg(owner ? owner->objectName() : QStringLiteral("-"), title);
    }

  private:
    // Borrowed from the Panel and written to even by the destructor, so the Panel must outlive the
    // engine. The tests declare the Panel before the Tape for this reason.
    Log* m_log;
    std::function<void(const QString&, const QString&)> m_speaking;
};

// The control panel and options as the tape sees them.
struct Panel : TapeOptions {
    Log log;
    QString caption;
    QString toolTip;
    // This and buttonsEnabled start as false, so a true value proves that the tape sent the
    // signal.
    bool groupEnabled = false;
    bool buttonsEnabled = false;
    bool always = false;     // Option2(2)
    bool synchronous = true; // Option7(0)
    bool engineAvailable = true;
    QString os = QStringLiteral("Linux");
    // Looked up by index: 3 is the sound played when always is set, 4 and 5 belong to sound flags
    // 1 and 2.
    QStringList sounds = {"s0", "s1", "s2", "always.wav", "one.wav", "two.wav", "three.wav"};
    QWidget window;

    Panel() { window.setObjectName(QStringLiteral("frmCtl")); }
    // An index outside the list gives an empty string instead of an assertion.
    QString selectSound(int i) const override { return sounds.value(i); }
    bool alwaysSound() const override { return always; }
    bool synchronousSound() const override { return synchronous; }

    // A null result stands for a system without a usable speech engine.
    std::unique_ptr<SpeechEngine> createEngine() {
        if (!engineAvailable) return nullptr;
        return std::make_unique<FakeEngine>(&log);
    }
    // Signals sent before this call are lost, so it has to run before InitTape. The lambdas
    // capture this panel and stay connected for the tape's lifetime.
    void attach(mdlM_Tape& tape) {
        QObject::connect(&tape, &mdlM_Tape::groupEnabledChanged, [this](bool on) { groupEnabled = on; });
        QObject::connect(&tape, &mdlM_Tape::groupCaptionChanged, [this](const QString& c) { caption = c; });
        QObject::connect(&tape, &mdlM_Tape::buttonsEnabledChanged, [this](bool on) { buttonsEnabled = on; });
        QObject::connect(&tape, &mdlM_Tape::groupToolTipChanged,
                         [this](const QString& tip) { toolTip = tip; });
        QObject::connect(&tape, &mdlM_Tape::dataStepRequested, [this](bool forward) {
            log << (forward ? QStringLiteral("data forward") : QStringLiteral("data back"));
        });
        QObject::connect(&tape, &mdlM_Tape::soundRequested,
                         [this](const QString& path, const QString& channel, bool sync) {
                             // The third argument brings its own leading space, so an asynchronous
                             // sound ends right after the channel: "play two.wav S3" against "play
                             // one.wav S3 sync".
                             log << QStringLiteral("play %1 %2%3")
                                        .arg(path, channel, sync ? QStringLiteral(" sync") : QString());
                         });
    }
    // What happened since the last call.
    Log take() { return std::exchange(log, {}); }
};

// The tape wired to a Panel, as the application wires it to the real one.
struct Tape : mdlM_Tape {
    // Both callables read the panel when the tape calls them, so a test sets engineAvailable and
    // os before InitTape.
    explicit Tape(Panel& p)
        : mdlM_Tape(
              &p, [&p] { return p.createEngine(); }, [&p] { return p.os; }) {
        p.attach(*this);
    }
};

// Stores the text as Shift-JIS, whatever the encoding of this source. The file is closed when f
// goes out of scope, so it is complete on return. QVERIFY returns without a value on failure,
// which is why the helper must be void.
void writeFile(const QString& path, const char* utf8) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cp932::encode(QString::fromUtf8(utf8)));
}

// Entry 1 and the last entry step the fares; the sound flags are 1, 2, 4 (none) and 0 (none).
const char* const kFourEntries = "一,1,1\r\n二,0,2\r\n三,0,4\r\n四,1,0\r\n";

// Each spoken entry is expected as a pair, because the tape stops the engine before it speaks.
const Log kSpeak(const char* text) {
    return {QStringLiteral("stop"), QStringLiteral("speak ") + QString::fromUtf8(text)};
}

} // namespace

// Drives the tape through its buttons and compares the panel's log after each step. A test makes a
// Panel, then a Tape on it, and calls InitTape before LoadTape. Within one press the expected
// order is sound, stop, speak, data step. Positions count from 1, and 0 means that a tape is
// loaded but no entry has been reached yet.
class TestTape : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path() + u'/'; }

  private slots:
    // Runs before each test function and each data row, so route 123 has its four entries every
    // time, although the folder is shared by the whole class.
    void init() { writeFile(m_dir.filePath(QStringLiteral("123tp.csv")), kFourEntries); }

    void initWithAndWithoutEngine() {
        {
            Panel p;
            Tape tape(p);
            tape.InitTape();
            QVERIFY(tape.SpeechReady());
            QCOMPARE(p.caption, QStringLiteral("音合使用可"));
            QVERIFY(p.groupEnabled);
            QVERIFY(!p.buttonsEnabled); // only a loaded tape enables them
            QVERIFY(tape.LoadTape(folder(), QStringLiteral("123")));
            QVERIFY(p.buttonsEnabled);
        }
        // Two ways to be without speech: first the factory returns null, then the system name
        // rules the engine out although the factory could deliver one.
        for (bool vista : {false, true}) {
            Panel p;
            p.engineAvailable = vista; // on that system the engine is not even tried
            if (vista) p.os = QStringLiteral("Windows Vista");
            Tape tape(p);
            tape.InitTape();
            QVERIFY(!tape.SpeechReady());
            QCOMPARE(p.caption, QStringLiteral("音合使用不可"));
            QVERIFY(!p.groupEnabled);
            // The return value is left unchecked; what matters is that loading does not enable
            // anything without an engine.
            tape.LoadTape(folder(), QStringLiteral("123"));
            QVERIFY(!p.groupEnabled);
            QVERIFY(!p.buttonsEnabled);
            tape.pressNext(); // nothing to speak with, and no crash
            QVERIFY(!p.take().contains(QStringLiteral("speak 一")));
        }
    }

    void forwardFromTheStart() {
        Panel p;
        Tape tape(p);
        tape.InitTape();
        QVERIFY(tape.LoadTape(folder(), QStringLiteral("123")));
        QCOMPARE(tape.TapeCount(), 4);
        QCOMPARE(tape.TapePos(), 0);

        tape.pressNext();
        QCOMPARE(tape.TapePos(), 1);
        // Entry 1 has data flag 1 and sound flag 1, so the press gives all three effects. Forward
        // sounds go to channel S3, backward ones to S2.
        QCOMPARE(p.take(), Log{"play one.wav S3 sync"} + kSpeak("一") + Log{"data forward"});
        // The option is read on every press, so changing it after loading takes effect at once.
        p.synchronous = false;
        tape.pressNext();
        QCOMPARE(p.take(), Log{"play two.wav S3"} + kSpeak("二"));
        tape.pressNext(); // sound flag 4: no sound
        QCOMPARE(p.take(), kSpeak("三"));
        tape.pressNext(); // sound flag 0
        QCOMPARE(p.take(), kSpeak("四") + Log{"data forward"});

        // At the end: nothing is spoken, but the last entry's data step runs on every press.
        for (int i = 0; i < 2; ++i) {
            tape.pressNext();
            QCOMPARE(tape.TapePos(), 4);
            QCOMPARE(p.take(), Log{"data forward"});
        }
    }

    // The group's tool tip tells what is being spoken and how it is read.
    void toolTipShowsWhatIsSpoken() {
        Panel p;
        Tape tape(p);
        tape.InitTape();
        QVERIFY(tape.LoadTape(folder(), QStringLiteral("123")));
        tape.pressNext();
        QCOMPARE(p.toolTip, QStringLiteral("放送：一\nよみ：ヨミ"));
        tape.pressNext();
        QCOMPARE(p.toolTip, QStringLiteral("放送：二\nよみ：ヨミ"));
    }

    void backwardToTheStart() {
        Panel p;
        Tape tape(p);
        tape.InitTape();
        QVERIFY(tape.LoadTape(folder(), QStringLiteral("123")));
        // Right after loading, "戻し" goes to entry 1 without speaking, yet entry 1 steps the fares back.
        tape.pressBack();
        QCOMPARE(tape.TapePos(), 1);
        QCOMPARE(p.take(), Log{"data back"});

        tape.pressNext(); // entry 2
        p.take();
        tape.pressBack(); // to entry 1, its sound on S2
        QCOMPARE(tape.TapePos(), 1);
        QCOMPARE(p.take(), Log{"play one.wav S2 sync"} + kSpeak("一") + Log{"data back"});
        // Already at entry 1: the position stays and nothing is spoken, but the data step runs
        // again.
        tape.pressBack();
        QCOMPARE(tape.TapePos(), 1);
        QCOMPARE(p.take(), Log{"data back"});
    }

    void alwaysSoundOnlyForForward() {
        Panel p;
        p.always = true;
        Tape tape(p);
        tape.InitTape();
        QVERIFY(tape.LoadTape(folder(), QStringLiteral("123")));
        // All four entries get the common sound going forward, even those with flags 4 and 0. It
        // is the first thing logged, before the speech.
        for (int i = 0; i < 4; ++i) {
            tape.TapeNext();
            QCOMPARE(p.take().first(), QStringLiteral("play always.wav S3 sync"));
        }
        tape.TapeBack(); // entry 3: flag 4, no sound whatever Option2 says
        QCOMPARE(p.take(), kSpeak("三"));
        tape.TapeBack(); // entry 2: flag 2
        QCOMPARE(p.take(), Log{"play two.wav S2 sync"} + kSpeak("二"));

        // Index 3 is the common sound. Entry 3 has data flag 0 as well, so only its speech
        // remains.
        p.sounds[3].clear(); // an empty sound box plays nothing
        tape.TapeNext();
        QCOMPARE(p.take(), kSpeak("三"));
    }

    void reloadReplacesTheTape() {
        Panel p;
        Tape tape(p);
        tape.InitTape();
        writeFile(m_dir.filePath(QStringLiteral("8tp.csv")),
                  "a,0,0\r\nb,0,0\r\nc,0,0\r\nd,0,0\r\ne,0,0\r\nf,0,0\r\ng,0,0\r\nh,0,0\r\n");
        writeFile(m_dir.filePath(QStringLiteral("5TP.csv")), "v,0,0\r\nw,0,0\r\nx,0,0\r\ny,0,0\r\nz,0,0\r\n");
        QVERIFY(tape.LoadTape(folder(), QStringLiteral("8")));
        // Moves to position 7, past the end of the five-entry tape loaded next, so a position kept
        // from the old tape would show.
        for (int i = 0; i < 7; ++i)
            tape.TapeNext();
        QCOMPARE(tape.TapeCount(), 8);
        QVERIFY(tape.LoadTape(folder(), QStringLiteral("5")));
        QCOMPARE(tape.TapeCount(), 5);
        QCOMPARE(tape.TapePos(), 0);
        QCOMPARE(tape.Entry(5).Text, QStringLiteral("z"));
        // The old tape had "f" here; an index past the new end gives an empty entry.
        QCOMPARE(tape.Entry(6), TapeEntry{});
    }

    void failedLoadDisablesTheGroup_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing file") << QStringLiteral("404") << false << QByteArray();
        QTest::newRow("unquoted comma")
            << QStringLiteral("9") << true << QByteArray("次は、市役所前,終点です,1,0\r\n");
        QTest::newRow("no lines") << QStringLiteral("10") << true << QByteArray();
    }
    void failedLoadDisablesTheGroup() {
        QFETCH(QString, route);
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        // The "missing file" row skips this, while "no lines" writes a file of zero bytes, so the
        // two failures stay distinct.
        if (exists) writeFile(m_dir.filePath(route + QStringLiteral("tp.csv")), content.constData());
        Panel p;
        Tape tape(p);
        tape.InitTape();
        // A good tape is loaded and advanced first, so the failed load has something to clear.
        QVERIFY(tape.LoadTape(folder(), QStringLiteral("123")));
        tape.pressNext();
        QVERIFY(!tape.LoadTape(folder(), route));
        QVERIFY(!p.groupEnabled);
        QVERIFY(!p.buttonsEnabled); // still unusable when display clear enables the group again
        // The caption speaks of the engine, which is still there; only the tape is gone.
        QCOMPARE(p.caption, QStringLiteral("音合使用可"));
        QCOMPARE(tape.TapeCount(), 0);
        p.take();
        tape.pressNext();
        tape.pressBack();
        // Only speech is ruled out here; other log lines would not fail the test.
        QVERIFY(p.take().filter(QStringLiteral("speak")).isEmpty());
    }

    void stopAdjustRelease() {
        Panel p;
        Tape tape(p);
        tape.InitTape();
        tape.StopSpeech();
        tape.ShowSpeechSetting(&p.window);
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // comma inside the braces.
        QCOMPARE(p.take(), (Log{"stop", "adjust frmCtl 音声の調節"}));
        tape.ReleaseTape();
        // Speech is stopped before the engine is destroyed, and the tape holds no engine
        // afterwards.
        QCOMPARE(p.take(), (Log{"stop", "released"}));
        QCOMPARE(tape.engine(), nullptr);
    }
};

// Panel contains a QWidget, which needs a full QApplication, so the guiless variant would not do
// here.
QTEST_MAIN(TestTape)
#include "test_tape.moc"
