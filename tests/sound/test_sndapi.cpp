// The sound player over four channels, measured at a real-time sink: how long each play takes, what is
// rendered on which channel, and what a later play or a bad path does to a sound already playing.
#include "companion/pipewatch.h"
#include "companion/platform.h"
#include "snd_fixture.h"
#include "sound/mdlSndAPI.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace sndtest;
using snd::DeviceType;

Q_DECLARE_METATYPE(std::optional<snd::DeviceType>)

namespace {

// A mono WAV of a sine at `rate`: 16-bit integers (format 1) or 32-bit floats (format 3), with the plain
// format chunk or the extensible one (whose subformat then holds the format).
QByteArray sineWavAs(quint16 format, bool extensible, double seconds, int rate) {
    const int bits = format == 3 ? 32 : 16;
    QByteArray samples;
    for (int i = 0; i < int(seconds * rate); ++i) {
        const double v = 0.4 * std::sin(2 * M_PI * 440.0 * i / rate);
        char bytes[4];
        if (format == 3) {
            qToLittleEndian<float>(float(v), bytes);
        } else {
            qToLittleEndian<qint16>(qint16(v * 32767), bytes);
        }
        samples.append(bytes, bits / 8);
    }
    QByteArray fmt;
    auto put = [&fmt](quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            fmt.append(char(v >> (8 * i)));
    };
    put(extensible ? 0xFFFE : format, 2);
    put(1, 2);
    put(quint32(rate), 4);
    put(quint32(rate * bits / 8), 4);
    put(quint32(bits / 8), 2);
    put(quint32(bits), 2);
    if (extensible) {
        put(22, 2);
        put(quint32(bits), 2);
        put(4, 4); // front centre
        put(format, 2);
        fmt += QByteArray::fromHex("000000001000800000aa00389b71");
    }
    QByteArray size(4, 0);
    QByteArray wav = "WAVEfmt ";
    qToLittleEndian<quint32>(quint32(fmt.size()), size.data());
    wav += size + fmt + "data";
    qToLittleEndian<quint32>(quint32(samples.size()), size.data());
    wav += size + samples;
    qToLittleEndian<quint32>(quint32(wav.size()), size.data());
    return "RIFF" + size + wav;
}

// `wav` with the 16-bit field at `offset` of its header set to `value`.
QByteArray withField(QByteArray wav, int offset, quint16 value) {
    qToLittleEndian<quint16>(value, wav.data() + offset);
    return wav;
}

} // namespace

class TestSndApi : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ProbeSinks m_sinks;
    mdlSndAPI* m_snd = nullptr;

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        if (!writeFile(path, bytes)) qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QString alias(const char* channel) const { return platform::exeBaseName() + QLatin1String(channel); }
    AudioChannel* ch(const char* name) const { return m_snd->channel(QLatin1String(name)); }

    // Plays `path` on "S1" and tells whether anything was rendered from it.
    bool plays(const QString& path) {
        const auto before = m_sinks.rendered(alias("S1")).size();
        m_snd->PlaySnd(path, QStringLiteral("S1"), true, 0);
        return m_sinks.rendered(alias("S1")).size() > before;
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_snd = new mdlSndAPI(m_sinks.factory(), this);
    }
    void cleanup() { m_snd->CloseAllSnd(); }

    void channelsAreNamedAfterTheExecutable() {
        for (const QString& name : mdlSndAPI::channelNames())
            QCOMPARE(m_snd->channel(name)->alias(), platform::exeBaseName() + name);
        QVERIFY(!m_snd->channel(QStringLiteral("S5")));
    }

    void deviceTypeFromTheLastThreeCharacters_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<DeviceType>>("type");
        using T = std::optional<DeviceType>;
        QTest::newRow("wav") << "a/b.wav" << T(DeviceType::WaveAudio);
        QTest::newRow("Wav") << "b.Wav" << T(DeviceType::WaveAudio);
        QTest::newRow("MP3") << "b.MP3" << T(DeviceType::MpegVideo);
        QTest::newRow("mid") << "b.mid" << T(DeviceType::Sequencer);
        QTest::newRow("no dot, name only") << "wav" << T(DeviceType::WaveAudio);
        QTest::newRow("wave: AVE") << "b.wave" << T();
        QTest::newRow("midi: IDI") << "b.midi" << T();
        QTest::newRow("trailing space: P3") << "b.mp3 " << T();
        QTest::newRow("space inside: W V") << "b.w v" << T();
        QTest::newRow("shorter than three") << "av" << T();
        QTest::newRow("full-width letters") << QStringLiteral("b.ｗａｖ") << T();
    }
    void deviceTypeFromTheLastThreeCharacters() {
        QFETCH(QString, path);
        QFETCH(std::optional<DeviceType>, type);
        QCOMPARE(mdlSndAPI::deviceTypeFor(path), type);
    }

    void eachFormatPlaysForItsOwnLength_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("seconds");
        QTest::newRow("wav") << "s.wav" << 0.6;
        QTest::newRow("mp3") << "s.mp3" << 0.9;
        QTest::newRow("mid") << "s.mid" << 1.2;
    }
    void eachFormatPlaysForItsOwnLength() {
        QFETCH(QString, name);
        QFETCH(double, seconds);
        QString path;
        if (name.endsWith(QLatin1String("wav"))) path = file(name, sineWav(seconds, 22050));
        if (name.endsWith(QLatin1String("mid"))) path = file(name, noteMidi(seconds));
        if (name.endsWith(QLatin1String("mp3"))) {
            path = m_dir.filePath(name);
            QVERIFY(makeMp3(file(QStringLiteral("for-mp3.wav"), sineWav(seconds, 44100)), path));
        }
        const double renderedBefore = m_sinks.seconds(alias("S2"));
        const auto start = Clock::now();
        m_snd->PlaySnd(path, QStringLiteral("S2"), true, 0);
        const double took = secondsSince(start);
        const double rendered = m_sinks.seconds(alias("S2")) - renderedBefore;

        // A synchronous play returns only after the whole sound went out at real-time pace.
        QVERIFY2(qAbs(rendered - seconds) < 0.12, qPrintable(QString::number(rendered)));
        QVERIFY2(took >= seconds - 0.05 && took < seconds + 1.5, qPrintable(QString::number(took)));
        QVERIFY(!ch("S2")->isPlaying());
        QVERIFY(ch("S2")->isOpen()); // a channel stays open after playing, until the next play
    }

    // One channel plays each kind of file in turn: a plain PCM WAV on the small WAV player, anything else
    // on the general one, each heard whole at its own rate and ended, whatever the channel played before.
    void eachKindPlaysWholeOnOneChannelOneAfterAnother_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate"); // 0: the synthesiser's own
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("player");
        QTest::newRow("PCM WAV") << "pcm.wav" << 16000 << 0.4 << "pipeline";
        QTest::newRow("MP3") << "sine.mp3" << 22050 << 0.5 << "playbin";
        QTest::newRow("extensible PCM WAV") << "extensible.wav" << 11025 << 0.3 << "pipeline";
        QTest::newRow("MIDI") << "note.mid" << 0 << 0.5 << "playbin";
        QTest::newRow("float WAV") << "float.wav" << 8000 << 0.3 << "playbin";
        QTest::newRow("extensible float WAV") << "extensible-float.wav" << 12000 << 0.3 << "playbin";
        QTest::newRow("PCM WAV after them") << "again.wav" << 24000 << 0.4 << "pipeline";
    }
    void eachKindPlaysWholeOnOneChannelOneAfterAnother() {
        QFETCH(QString, name);
        QFETCH(int, rate);
        QFETCH(double, seconds);
        QFETCH(QString, player);
        QString path;
        if (name == QLatin1String("pcm.wav") || name == QLatin1String("again.wav"))
            path = file(name, sineWav(seconds, rate));
        if (name == QLatin1String("extensible.wav")) path = file(name, sineWavAs(1, true, seconds, rate));
        if (name == QLatin1String("float.wav")) path = file(name, sineWavAs(3, false, seconds, rate));
        if (name == QLatin1String("extensible-float.wav"))
            path = file(name, sineWavAs(3, true, seconds, rate));
        if (name.endsWith(QLatin1String(".mid"))) path = file(name, noteMidi(seconds));
        if (name.endsWith(QLatin1String(".mp3"))) {
            path = m_dir.filePath(name);
            QVERIFY(makeMp3(file(QStringLiteral("for-kinds.wav"), sineWav(seconds, rate)), path));
        }
        QSignalSpy finished(ch("S4"), &AudioChannel::finished);
        const auto start = Clock::now();
        m_snd->PlaySnd(path, QStringLiteral("S4"), true, 0);
        const double took = secondsSince(start);

        double heard = 0;
        QSet<QString> players;
        for (const Rendered& r : m_sinks.rendered(alias("S4")))
            if (r.at > start) {
                heard += r.durationNs / 1e9;
                players << r.player;
                if (rate) QCOMPARE(r.rate, rate);
            }
        QCOMPARE(players, QSet<QString>{player});
        QVERIFY2(qAbs(heard - seconds) < 0.12, qPrintable(QString::number(heard)));
        QVERIFY2(took >= seconds - 0.05 && took < seconds + 1.5, qPrintable(QString::number(took)));
        QCOMPARE(finished.count(), 1);
        QVERIFY(ch("S4")->isOpen());

        // Played again unchanged, it starts over on the same player.
        const auto again = Clock::now();
        m_snd->PlaySnd(path, QStringLiteral("S4"), true, 0);
        QCOMPARE(finished.count(), 2);
        QVERIFY(m_sinks.buffersAfter(alias("S4"), again) > 0);
    }

    // A plain PCM WAV whose header is damaged: what its samples hold is heard and it ends; a header that
    // no player can take closes the channel, as any file that cannot play does.
    void aPcmWavWithADamagedHeader_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("seconds"); // heard, or -1 when it cannot play
        const QByteArray wav = sineWav(0.6, 16000);
        QTest::newRow("data chunk cut short") << wav.left(44 + 16000) << 0.5;
        QTest::newRow("no samples at all") << wav.left(44) << 0.0;
        QTest::newRow("zero channels") << withField(wav, 22, 0) << -1.0;
        QTest::newRow("zero bits per sample") << withField(wav, 34, 0) << -1.0;
        QTest::newRow("format chunk cut short") << wav.left(30) << -1.0;
    }
    void aPcmWavWithADamagedHeader() {
        QFETCH(QByteArray, bytes);
        QFETCH(double, seconds);
        const QString path = file(QStringLiteral("damaged.wav"), bytes);
        m_snd->PlaySnd(file(QStringLiteral("playing.wav"), sineWav(2, 16000)), QStringLiteral("S4"), false,
                       0);
        QTest::qWait(100);
        const auto start = Clock::now();
        m_snd->PlaySnd(path, QStringLiteral("S4"), true, 0);
        QVERIFY(secondsSince(start) < seconds + 1.5);
        double heard = 0;
        for (const Rendered& r : m_sinks.rendered(alias("S4")))
            if (r.at > start) heard += r.durationNs / 1e9;
        if (seconds < 0) {
            QCOMPARE(heard, 0.0);
            QVERIFY(!ch("S4")->isOpen());
        } else {
            QVERIFY2(qAbs(heard - seconds) < 0.12, qPrintable(QString::number(heard)));
            QVERIFY(!ch("S4")->isPlaying());
        }
        // The channel plays the next sound as ever.
        QVERIFY(plays(file(QStringLiteral("next.wav"), sineWav(0.2, 16000))));
    }

    // A MIDI note at full velocity comes out about as loud as a full-scale WAV, not 30 dB below it. Its
    // heard peak varies from run to run (0.6 to 5.5 dB below the WAV's on a quiet machine, 6.5 with the
    // sanitizers on a loaded one); 12 dB still tells a note at its full level from one that lost the gain.
    void midiAtFullVelocityAsLoudAsAFullScaleWav() {
        const QString wav = file(QStringLiteral("full.wav"), sineWav(0.5, 22050, 440.0, 32767));
        const QString mid = file(QStringLiteral("full.mid"), noteMidi(0.8, 127));
        const auto start = Clock::now();
        m_snd->PlaySnd(wav, QStringLiteral("S3"), true, 0);
        m_snd->PlaySnd(mid, QStringLiteral("S4"), true, 0);
        const double wavPeak = m_sinks.peak(alias("S3"), start), midPeak = m_sinks.peak(alias("S4"), start);
        QVERIFY2(wavPeak > 0.99, qPrintable(QString::number(wavPeak)));
        const double db = 20 * std::log10(std::max(midPeak, 1e-9) / wavPeak);
        QVERIFY2(db > -12.0 && db <= 0.0, qPrintable(QStringLiteral("MIDI peak %1 dB").arg(db)));
    }

    void asynchronousPlayReturnsAtOnceAndPlaysOn() {
        const QString path = file(QStringLiteral("long.wav"), sineWav(1.5, 22050));
        const auto start = Clock::now();
        m_snd->PlaySnd(path, QStringLiteral("S1"), false, 0);
        const double took = secondsSince(start);
        QVERIFY2(took < 0.75, qPrintable(QString::number(took)));
        QVERIFY(ch("S1")->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!ch("S1")->isPlaying(), 5000);
        QVERIFY(qAbs(m_sinks.seconds(alias("S1"), 22050) - 1.5) < 0.1);
    }

    void secondPlayStopsTheFirstAtOnceWhileOtherChannelsPlayOn() {
        const QString first = file(QStringLiteral("first.wav"), sineWav(3, 8000));
        const QString other = file(QStringLiteral("other.wav"), sineWav(3, 16000));
        const QString second = file(QStringLiteral("second.wav"), sineWav(0.4, 11025));
        m_snd->PlaySnd(first, QStringLiteral("S1"), false, 0);
        m_snd->PlaySnd(other, QStringLiteral("S2"), false, 0);
        QTest::qWait(300);

        m_snd->PlaySnd(second, QStringLiteral("S1"), false, 0);
        const auto secondStarted = Clock::now();
        QTRY_VERIFY_WITH_TIMEOUT(!ch("S1")->isPlaying(), 5000);

        QCOMPARE(m_sinks.buffersAfter(alias("S1"), secondStarted, 8000), 0);
        QVERIFY(qAbs(m_sinks.seconds(alias("S1"), 11025) - 0.4) < 0.1);
        QVERIFY(m_sinks.buffersAfter(alias("S2"), secondStarted + std::chrono::milliseconds(300), 16000) > 0);
        QVERIFY(ch("S2")->isPlaying());
    }

    // Nothing plays and nothing stops: the sound on the channel goes on.
    void aPathThatNamesNoFileLeavesTheChannelPlaying_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing.wav"));
        QTest::newRow("empty") << QString();
        QTest::newRow("folder named like a sound") << m_dir.filePath(QStringLiteral("folder.wav"));
        QTest::newRow("pipe named like a sound") << m_dir.filePath(QStringLiteral("pipe.wav"));
    }
    void aPathThatNamesNoFileLeavesTheChannelPlaying() {
        QFETCH(QString, path);
        QDir(m_dir.path()).mkdir(QStringLiteral("folder.wav"));
        QFile::remove(m_dir.filePath(QStringLiteral("pipe.wav")));
        PipeWatch watch(m_dir.filePath(QStringLiteral("pipe.wav")));
        m_snd->PlaySnd(file(QStringLiteral("playing.wav"), sineWav(2, 16000)), QStringLiteral("S1"), false,
                       0);
        QTest::qWait(100);
        const auto t = Clock::now();
        m_snd->PlaySnd(path, QStringLiteral("S1"), false, 0);
        QTest::qWait(300);
        QVERIFY(ch("S1")->isPlaying());
        QVERIFY(m_sinks.buffersAfter(alias("S1"), t, 16000) > 0);
        QVERIFY(!watch.waited());
    }

    // An extension of another kind, or a file its device cannot open, closes the channel at once.
    void aFileThatCannotPlayClosesTheChannel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray wav = sineWav(0.3, 22050);
        QTest::newRow(".wave") << "s.wave" << wav;
        QTest::newRow(".txt") << "s.txt" << wav;
        QTest::newRow("trailing space") << "s.wav " << wav;
        QTest::newRow("text named .wav") << "text.wav" << QByteArray("not a sound at all\n");
        QTest::newRow("empty .mp3") << "empty.mp3" << QByteArray();
        QTest::newRow("WAV data named .mid") << "wave.mid" << wav;
        QTest::newRow("MIDI data named .wav") << "midi.wav" << noteMidi(0.3);
    }
    void aFileThatCannotPlayClosesTheChannel() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString bad = file(name, bytes);
        m_snd->PlaySnd(file(QStringLiteral("playing.wav"), sineWav(2, 16000)), QStringLiteral("S1"), false,
                       0);
        QTest::qWait(100);
        const auto start = Clock::now();
        m_snd->PlaySnd(bad, QStringLiteral("S1"), true, 0);
        QVERIFY(secondsSince(start) < 1.5);
        const auto t = Clock::now();
        QTest::qWait(200);
        QCOMPARE(m_sinks.buffersAfter(alias("S1"), t), 0);
        QVERIFY(!ch("S1")->isOpen());
    }

    void theExtensionTestIgnoresCase_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow(".wav") << "case.wav";
        QTest::newRow(".Wav") << "case.Wav";
        QTest::newRow(".WAV") << "case.WAV";
    }
    void theExtensionTestIgnoresCase() {
        QFETCH(QString, name);
        QVERIFY(plays(file(name, sineWav(0.2, 22050))));
    }

    void pathsWithShellAndUriCharactersPlay() {
        // The path reaches the player as a file URI, so quotes, spaces, '#', '%' and kana are only a name.
        QVERIFY(plays(file(QStringLiteral("a \"b\" #1 %20 ;rm 音.wav"), sineWav(0.2, 22050))));
    }

    void synchronousPlayKeepsTimersRunningAndWaitsAfter() {
        // Timers (painting, the strip) run while a synchronous play waits; user input from the window
        // system waits in Qt's queue, which an offscreen test cannot feed.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(50);

        const auto start = Clock::now();
        m_snd->PlaySnd(file(QStringLiteral("sync.wav"), sineWav(0.6, 22050)), QStringLiteral("S2"), true,
                       300);
        const double took = secondsSince(start);
        QVERIFY(ticks >= 6);
        QVERIFY2(took >= 0.85, qPrintable(QString::number(took))); // the sound, then the wait after it
    }

    void theDesktopOutputPlaysInRealTimeEvenWithoutASoundServer() {
        // Without a server the sound goes nowhere, but a synchronous play still lasts as long as the sound.
        mdlSndAPI desktop;
        const auto start = Clock::now();
        desktop.PlaySnd(file(QStringLiteral("desk.wav"), sineWav(0.5, 22050)), QStringLiteral("S1"), true, 0);
        QVERIFY2(secondsSince(start) >= 0.45, qPrintable(snd::desktopSinkName()));
        QVERIFY(desktop.channel(QStringLiteral("S1"))->isOpen());
    }

    // Played again while it plays, a sound starts over: the rest of the first play is not heard, and the
    // second is heard whole, whatever the format.
    void theSameSoundPlayedAgainStartsOverFromItsStart_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("WAV") << "again.wav";
        QTest::newRow("MIDI") << "again.mid";
        QTest::newRow("MP3") << "again.mp3";
    }
    void theSameSoundPlayedAgainStartsOverFromItsStart() {
        QFETCH(QString, name);
        QString path;
        if (name.endsWith(QLatin1String("wav"))) path = file(name, sineWav(1.0, 22050));
        if (name.endsWith(QLatin1String("mid"))) path = file(name, noteMidi(1.0));
        if (name.endsWith(QLatin1String("mp3"))) {
            path = m_dir.filePath(name);
            QVERIFY(makeMp3(file(QStringLiteral("for-again.wav"), sineWav(1.0, 44100)), path));
        }
        const double before = m_sinks.seconds(alias("S3"));
        m_snd->PlaySnd(path, QStringLiteral("S3"), false, 0);
        QTest::qWait(400);
        const double firstPart = m_sinks.seconds(alias("S3")) - before;
        m_snd->PlaySnd(path, QStringLiteral("S3"), true, 0);
        const double second = m_sinks.seconds(alias("S3")) - before - firstPart;
        QVERIFY2(firstPart > 0.2 && firstPart < 0.6, qPrintable(QString::number(firstPart)));
        QVERIFY2(qAbs(second - 1.0) < 0.15, qPrintable(QString::number(second)));
    }

    // A file of the same name that changed since it was opened is opened anew, so what plays is what
    // the file holds now: rewritten in place (same size, other sample rate) or replaced by another file.
    void aSoundChangedOnDiskPlaysWhatItHoldsNow_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("rewritten in place") << false;
        QTest::newRow("replaced") << true;
    }
    void aSoundChangedOnDiskPlaysWhatItHoldsNow() {
        QFETCH(bool, replaced);
        const QString path = file(QStringLiteral("changing.wav"), sineWav(0.4, 8000));
        QVERIFY(plays(path));
        const QByteArray now = sineWav(0.2, 16000); // as many bytes as before
        if (replaced) {
            const QString other = file(QStringLiteral("changing.new"), now);
            QVERIFY(QFile::remove(path) && QFile::rename(other, path));
        } else {
            QVERIFY(writeFile(path, now));
        }
        const double before = m_sinks.seconds(alias("S1"), 16000);
        QVERIFY(plays(path));
        QVERIFY(qAbs(m_sinks.seconds(alias("S1"), 16000) - before - 0.2) < 0.08);
    }

    // The channels' players are made ready on a thread of their own as the program starts, the first
    // channel's with the sound it is told to expect. Each row presses at another moment of that: what is
    // heard is the sound pressed, once and whole, on its own channel, and nothing else is heard at all.
    void eachFirstSoundIsHeardOnceAndWholeWhenItIsPressed_data() {
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("waitForTheReadying");
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::addColumn<bool>("anotherPressed");
        QTest::newRow("pressed while the players are made ready") << false << false << false << false;
        QTest::newRow("pressed while the expected sound is made ready") << true << false << false << false;
        QTest::newRow("pressed once the expected sound is ready") << true << true << false << false;
        QTest::newRow("expected sound rewritten before the press") << true << true << true << false;
        QTest::newRow("another sound pressed than the one expected") << true << true << false << true;
    }
    void eachFirstSoundIsHeardOnceAndWholeWhenItIsPressed() {
        QFETCH(bool, expected);
        QFETCH(bool, waitForTheReadying);
        QFETCH(bool, changedMeanwhile);
        QFETCH(bool, anotherPressed);
        constexpr int kRate = 12000, kNewRate = 24000;
        const QString path = file(QStringLiteral("first.wav"), sineWav(0.6, kRate));
        const QString other = file(QStringLiteral("expected.wav"), sineWav(0.3, kNewRate));
        ProbeSinks sinks;
        auto everything = [&sinks, this] {
            size_t n = 0;
            for (const char* c : {"S1", "S2", "S3", "S4"})
                n += sinks.rendered(alias(c)).size();
            return n;
        };
        {
            mdlSndAPI fresh(sinks.factory());
            if (expected) fresh.expectSnd(anotherPressed ? other : path, QStringLiteral("S1"));
            if (waitForTheReadying) {
                QVERIFY(fresh.waitUntilPrepared(10000));
                QCOMPARE(everything(), size_t(0)); // made ready without a sound
            }
            if (changedMeanwhile) QVERIFY(writeFile(path, sineWav(0.3, kNewRate)));
            fresh.PlaySnd(path, QStringLiteral("S1"), true, 0);
            const double heard =
                changedMeanwhile ? sinks.seconds(alias("S1"), kNewRate) : sinks.seconds(alias("S1"), kRate);
            QVERIFY2(qAbs(heard - (changedMeanwhile ? 0.3 : 0.6)) < 0.1, qPrintable(QString::number(heard)));
            QCOMPARE(sinks.seconds(alias("S1")), heard);
            const size_t afterThePress = everything();
            QVERIFY(fresh.waitUntilPrepared(10000));
            QTest::qWait(200);
            QCOMPARE(everything(), afterThePress);
            QVERIFY(fresh.channel(QStringLiteral("S1"))->isOpen());
        }
    }

    void closeAllSilencesEveryChannel() {
        const QString path = file(QStringLiteral("all.wav"), sineWav(2, 16000));
        for (const char* c : {"S1", "S2", "S3", "S4"})
            m_snd->PlaySnd(path, QLatin1String(c), false, 0);
        QTest::qWait(200);
        m_snd->CloseAllSnd();
        const auto t = Clock::now();
        QTest::qWait(200);
        for (const char* c : {"S1", "S2", "S3", "S4"}) {
            QCOMPARE(m_sinks.buffersAfter(alias(c), t), 0);
            QVERIFY(!ch(c)->isOpen());
        }
        m_snd->CloseAllSnd(); // closing closed channels is harmless
    }
};

QTEST_MAIN(TestSndApi)
#include "test_sndapi.moc"
