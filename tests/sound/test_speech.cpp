// The speech engine: real synthesis with eSpeak NG's Japanese voice, speaking in the background on a
// real-time sink, stopping at once, its adjustments and their dialog, and the Open JTalk command.
#include "sound/SpeechEngine.h"
#include "sound/SpeechEspeak.h"
#include "sound/SpeechJTalk.h"
#include "sound/tapefile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <functional>

namespace {

const QString kRealTimeSink = QStringLiteral("fakesink sync=true");

// The announcements of the sample route when it is there, else a few of the same kind.
QStringList announcements() {
    const tapefile::TapeFile file = tapefile::readTape(
        tapefile::tapePath(QStringLiteral(FB_SOURCE_DIR "/samples/routes/"), QStringLiteral("123")));
    QStringList texts;
    for (const TapeEntry& e : file.entries)
        if (!e.Text.trimmed().isEmpty()) texts << e.Text;
    if (!texts.isEmpty()) return texts;
    return {QStringLiteral("次は、市役所前です。"), QStringLiteral("この バスは 123系統、駅前行きです。"),
            QStringLiteral("運賃は230円です。お降りの方はボタンでお知らせください。")};
}

void whenModal(std::function<void(QDialog*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

} // namespace

class TestSpeech : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    SpeechEngineOptions options() const {
        return {kRealTimeSink, m_dir.filePath(QStringLiteral("speech.ini"))};
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(speech::EspeakSynth::available());
    }

    void espeakSpeaksTheAnnouncements() {
        for (const QString& text : announcements()) {
            const QString reading = speech::EspeakSynth::readingOf(text);
            const speech::SpeechPcm pcm = speech::EspeakSynth::synthesizeNow(text);
            // A mora takes roughly a tenth of a second at the normal speed.
            const double perChar = pcm.seconds() / reading.size();
            QVERIFY2(perChar > 0.04 && perChar < 0.3,
                     qPrintable(QStringLiteral("%1: %2 s for %3").arg(text).arg(pcm.seconds()).arg(reading)));
            QVERIFY2(pcm.rms() > 500, qPrintable(text)); // not silence
        }
    }

    void speedChangesTheLength() {
        const QString text = QStringLiteral("次は、市役所前です。");
        const double normal = speech::EspeakSynth::synthesizeNow(text, 100).seconds();
        const double fast = speech::EspeakSynth::synthesizeNow(text, 200).seconds();
        QVERIFY2(fast < normal * 0.8, qPrintable(QStringLiteral("%1 vs %2").arg(fast).arg(normal)));
    }

    void wavRoundTrip() {
        const speech::SpeechPcm pcm = speech::EspeakSynth::synthesizeNow(announcements().first());
        const QByteArray wav = speech::toWav(pcm);
        const speech::SpeechPcm back = speech::fromWav(wav);
        QCOMPARE(back.samples, pcm.samples);
        QCOMPARE(back.sampleRate, pcm.sampleRate);
        QVERIFY(speech::fromWav(wav.left(40)).empty());
        QVERIFY(speech::fromWav("RIFF....WAVE").empty());
        // Left in the build folder to listen to.
        QFile out(QStringLiteral(FB_BINARY_DIR "/announcement.wav"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(wav);
    }

    // Formats no WAV header can describe are neither written nor read: the writer once overflowed the
    // byte rate of a file with a huge rate and channel count.
    void wavFormatsTheHeaderCannotHold_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("writable");
        QTest::newRow("stereo 48 kHz") << 48000 << 2 << true;
        QTest::newRow("byte rate just fits") << int(UINT32_MAX / 4) << 2 << true;
        QTest::newRow("byte rate past 32 bits") << 1179011410 << 42 << false;
        QTest::newRow("frame past 16 bits") << 8000 << 40000 << false;
        QTest::newRow("no rate") << 0 << 1 << false;
        QTest::newRow("no channels") << 16000 << 0 << false;
    }
    void wavFormatsTheHeaderCannotHold() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, writable);
        speech::SpeechPcm pcm;
        pcm.sampleRate = rate;
        pcm.channels = channels;
        pcm.samples = {1, -2, 3, -4};
        const QByteArray wav = speech::toWav(pcm);
        QCOMPARE(!wav.isEmpty(), writable);
        if (writable) {
            QCOMPARE(speech::fromWav(wav).samples, pcm.samples);
            return;
        }
        // The same format in a header of its own, as another writer might put it.
        pcm.sampleRate = 8000;
        pcm.channels = 1;
        QByteArray forged = speech::toWav(pcm);
        qToLittleEndian<uint16_t>(uint16_t(channels), forged.data() + 22);
        qToLittleEndian<uint32_t>(uint32_t(rate), forged.data() + 24);
        QVERIFY(speech::fromWav(forged).empty());
    }

    void speaksInTheBackgroundAndStopsAtOnce() {
        auto engine = createSpeechEngine(options());
        QVERIFY(engine);
        auto* speech = static_cast<JapaneseSpeech*>(engine.get());
        QCOMPARE(speech->backendName(), QStringLiteral("eSpeak NG"));
        QSignalSpy started(speech, &JapaneseSpeech::started);
        QSignalSpy finished(speech, &JapaneseSpeech::finished);

        engine->Speak(QStringLiteral("次は、市役所前です。"));
        QCOMPARE(engine->IsSpeaking(), 0); // the voice starts after this handler returns
        QTRY_COMPARE(engine->IsSpeaking(), -1);
        engine->Stop();
        QCOMPARE(engine->IsSpeaking(), 0);
        QCOMPARE(finished.size(), 1);

        // Stopped before the synthesis came back: it never starts.
        started.clear();
        engine->Speak(QStringLiteral("市役所前です。"));
        engine->Stop();
        QTest::qWait(300);
        QCOMPARE(started.size(), 0);
        QCOMPARE(engine->IsSpeaking(), 0);

        // A short text ends by itself, in about the time it lasts.
        engine->Speak(QStringLiteral("はい"));
        QVERIFY(started.wait(3000));
        QVERIFY(finished.wait(3000));
        QCOMPARE(engine->IsSpeaking(), 0);

        // The voice lasts as long as the text (close to two seconds here); a new text replaces it.
        engine->Speak(QStringLiteral("次は、市役所前です。"));
        QVERIFY(started.wait(3000));
        QTest::qWait(300);
        QCOMPARE(engine->IsSpeaking(), -1);
        engine->Speak(QStringLiteral("はい"));
        QCOMPARE(engine->IsSpeaking(), 0);
        QVERIFY(started.wait(3000));
        engine->Speak(QString()); // nothing to say: silence
        QCOMPARE(engine->IsSpeaking(), 0);
    }

    void adjustmentsKeptInTheEnginesOwnFile() {
        QCOMPARE(QFileInfo(SpeechSettings::defaultPath()).fileName(), QStringLiteral("speech.ini"));
        QVERIFY(SpeechSettings::defaultPath().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));

        const QString path = m_dir.filePath(QStringLiteral("adjust.ini"));
        QCOMPARE(SpeechSettings::load(path), SpeechSettings{}); // no file: the defaults
        SpeechSettings s;
        s.backend = SpeechBackend::Espeak;
        s.speed = 150;
        s.volume = 40;
        s.testPhrase = QStringLiteral("発車します");
        QVERIFY(s.save(path));
        QCOMPARE(SpeechSettings::load(path), s);

        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Speech]\nBackend=7\nSpeed=9999\nVolume=-3\n");
        f.close();
        const SpeechSettings clamped = SpeechSettings::load(path);
        QCOMPARE(clamped.backend, SpeechBackend::Automatic);
        QCOMPARE(clamped.speed, SpeechSettings::kMaxSpeed);
        QCOMPARE(clamped.volume, 0);
    }

    void adjustmentDialog() {
        JapaneseSpeech engine(options());
        QVERIFY(engine.ready());
        // Accepted: the new speed is in force and saved.
        whenModal([](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("音声の調節"));
            d->findChild<QSlider*>(QStringLiteral("speed"))->setValue(150);
            d->findChild<QSlider*>(QStringLiteral("volume"))->setValue(60);
            d->findChild<QPushButton*>(QStringLiteral("try"))->click();
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        engine.ShowAdjustment(nullptr, QStringLiteral("音声の調節"));
        QCOMPARE(engine.settings().speed, 150);
        QCOMPARE(SpeechSettings::load(engine.settingsFile()).volume, 60);
        // Cancelled: what was tried is undone.
        whenModal([](QDialog* d) {
            d->findChild<QSlider*>(QStringLiteral("speed"))->setValue(50);
            d->findChild<QPushButton*>(QStringLiteral("try"))->click();
            d->reject();
        });
        engine.ShowAdjustment(nullptr, QStringLiteral("音声の調節"));
        QCOMPARE(engine.settings().speed, 150);
        QCOMPARE(engine.IsSpeaking(), 0);
        QCOMPARE(SpeechSettings::load(engine.settingsFile()).speed, 150);
    }

    void openJTalkCommand() {
        // The text never appears among the arguments: it goes in the file.
        QCOMPARE(speech::OpenJTalkSynth::arguments(QStringLiteral("/v/mei.htsvoice"), 150,
                                                   QStringLiteral("/t/out.wav"), QStringLiteral("/t/in.txt")),
                 (QStringList{"-x", speech::kJTalkDictionary, "-m", "/v/mei.htsvoice", "-r", "1.50", "-ow",
                              "/t/out.wav", "/t/in.txt"}));
        const QString voice = m_dir.filePath(QStringLiteral("broken.htsvoice"));
        QFile f(voice);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a voice");
        f.close();
        QCOMPARE(speech::OpenJTalkSynth::findVoice(voice), voice);
        QVERIFY(speech::OpenJTalkSynth::findVoice(m_dir.filePath(QStringLiteral("none.htsvoice"))) !=
                m_dir.filePath(QStringLiteral("none.htsvoice")));
    }

    void brokenVoiceFileSpeaksNothing() {
        if (speech::OpenJTalkSynth::program().isEmpty()) QSKIP("open_jtalk is not installed");
        const QString voice = m_dir.filePath(QStringLiteral("broken.htsvoice"));
        SpeechSettings s;
        s.voiceFile = voice;
        JapaneseSpeech engine(options());
        engine.applySettings(s, false);
        QCOMPARE(engine.backendName(), QStringLiteral("Open JTalk"));
        QSignalSpy started(&engine, &JapaneseSpeech::started);
        engine.Speak(QStringLiteral("'; rm -rf / #「次は」$(echo x)"));
        QTest::qWait(1000);
        QCOMPARE(started.size(), 0);
        QCOMPARE(engine.IsSpeaking(), 0);
    }
};

QTEST_MAIN(TestSpeech)
#include "test_speech.moc"
