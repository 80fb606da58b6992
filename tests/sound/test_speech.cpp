// The speech engine: real synthesis with eSpeak NG's Japanese voice, speaking in the background on a
// real-time sink, stopping at once, its adjustments and their dialog, and the Open JTalk command.
#include "sound/ReadingDictionary.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechEspeak.h"
#include "sound/SpeechJTalk.h"
#include "sound/tapefile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <functional>
#include <sys/stat.h>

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
        return {kRealTimeSink, m_dir.filePath(QStringLiteral("speech.ini")),
                m_dir.filePath(QStringLiteral("readings.txt"))};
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

    // The sample route's announcements as the engine makes them, phrase by phrase, with each synthesiser
    // (left in the build folder to listen to): each phrase is speech, not silence, of a plausible length.
    void bothEnginesSpeakTheAnnouncements_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("Open JTalk") << QStringLiteral("jtalk");
        QTest::newRow("eSpeak NG") << QStringLiteral("espeak");
    }
    void bothEnginesSpeakTheAnnouncements() {
        QFETCH(QString, engine);
        std::unique_ptr<speech::SpeechSynth> synth;
        if (engine == QStringLiteral("jtalk"))
            synth = std::make_unique<speech::OpenJTalkSynth>(speech::OpenJTalkSynth::bundledVoice());
        else
            synth = std::make_unique<speech::EspeakSynth>();
        const std::atomic<bool> never{false};
        speech::SpeechPcm all;
        for (const QString& text : announcements()) {
            for (const QString& phrase : JapaneseSpeech::phrases(speech::prepareText(text))) {
                QString reading;
                const speech::SpeechPcm pcm =
                    speech::trimSilence(synth->render(phrase, 100, never, &reading));
                QVERIFY2(!pcm.empty(), qPrintable(phrase));
                const double perMora = pcm.seconds() / double(std::max<qsizetype>(1, reading.size()));
                QVERIFY2(perMora > 0.04 && perMora < 0.4,
                         qPrintable(
                             QStringLiteral("%1: %2 s for %3").arg(phrase).arg(pcm.seconds()).arg(reading)));
                QVERIFY2(pcm.rms() > 300, qPrintable(phrase));
                all.sampleRate = pcm.sampleRate;
                all.samples.insert(all.samples.end(), pcm.samples.begin(), pcm.samples.end());
            }
        }
        QFile out(QStringLiteral(FB_BINARY_DIR "/announcements-%1.wav").arg(engine));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(speech::toWav(all));
    }

    void phrasesSplitAtCommasAndFullStops() {
        QCOMPARE(JapaneseSpeech::phrases(QStringLiteral("次は、市役所前です。お降りの方は、。ボタンで")),
                 (QStringList{QStringLiteral("次は、"), QStringLiteral("市役所前です。"),
                              QStringLiteral("お降りの方は、。"), QStringLiteral("ボタンで")}));
        QCOMPARE(JapaneseSpeech::phrases(QStringLiteral("　")), QStringList{});
    }

    // While a long announcement is being made, the user-interface thread keeps answering: a timer fires
    // on time, the first phrase sounds before the rest is made, and ■ ends it at once, mid-phrase.
    void consoleAnswersWhileALongAnnouncementIsMade() {
        SpeechSettings chosen;
        chosen.backend = SpeechBackend::OpenJTalk;
        QVERIFY(chosen.save(options().settingsFile));
        JapaneseSpeech engine(options());
        QFile::remove(options().settingsFile);
        QCOMPARE(engine.backendName(), QStringLiteral("Open JTalk"));
        QString text;
        for (int i = 1; i <= 8; ++i)
            text += QStringLiteral("次は、%1丁目、市役所前です。").arg(i);

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
            ++ticks;
        });
        timer.start();
        QSignalSpy started(&engine, &JapaneseSpeech::started);
        engine.Speak(text);
        QVERIFY(started.wait(5000));
        QTest::qWait(300);
        QCOMPARE(engine.IsSpeaking(), -1);
        engine.Stop();
        QCOMPARE(engine.IsSpeaking(), 0);
        timer.stop();
        QVERIFY2(ticks > 10, qPrintable(QString::number(ticks)));
        // Generous, for a loaded machine: a blocked thread would stand still for whole seconds.
        QVERIFY2(longest < 250, qPrintable(QStringLiteral("%1 ms").arg(longest)));
        QTest::qWait(200);
        QCOMPARE(engine.IsSpeaking(), 0);
    }

    // "読み方の辞書を開く...": a missing dictionary is made with its commented header, then handed to the
    // desktop; what the user wrote is in force afterwards.
    void readingDictionaryOpenedAndReloaded() {
        JapaneseSpeech engine(options());
        QFile::remove(engine.readingsFile());
        QList<QUrl> opened;
        engine.setFileOpener([&](const QUrl& url) {
            opened << url;
            QFile f(url.toLocalFile());
            if (!f.open(QIODevice::Append)) return false;
            f.write("山田橋\tヤマダバシ\n");
            return true;
        });
        QVERIFY(engine.editReadings());
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(engine.readingsFile())});
        QFile f(engine.readingsFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith(speech::ReadingDictionary::headerText()));
        QCOMPARE(engine.prepared(QStringLiteral("次は山田橋")), QStringLiteral("次はヤマダバシ"));
        QVERIFY(engine.readingProblems().isEmpty());
        // Only a plain file is opened.
        QFile::remove(engine.readingsFile());
        QVERIFY(QDir().mkpath(engine.readingsFile()));
        opened.clear();
        QVERIFY(!engine.editReadings());
        QVERIFY(opened.isEmpty());
        QDir().rmdir(engine.readingsFile());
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

    // With nothing configured, the program speaks with Open JTalk and the voice shipped with it.
    void naturalVoiceByDefault() {
        QFile::remove(options().settingsFile);
        QVERIFY(!speech::OpenJTalkSynth::bundledVoice().isEmpty());
        QCOMPARE(speech::OpenJTalkSynth::findVoice(QString()), speech::OpenJTalkSynth::bundledVoice());
        JapaneseSpeech engine(options());
        QCOMPARE(engine.backendName(), QStringLiteral("Open JTalk"));
    }

    void speaksInTheBackgroundAndStopsAtOnce_data() {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("name");
        QTest::newRow("eSpeak NG") << int(SpeechBackend::Espeak) << QStringLiteral("eSpeak NG");
        QTest::newRow("Open JTalk") << int(SpeechBackend::OpenJTalk) << QStringLiteral("Open JTalk");
    }
    void speaksInTheBackgroundAndStopsAtOnce() {
        QFETCH(int, backend);
        QFETCH(QString, name);
        SpeechSettings chosen;
        chosen.backend = SpeechBackend(backend);
        QVERIFY(chosen.save(options().settingsFile));
        auto engine = createSpeechEngine(options());
        QFile::remove(options().settingsFile);
        QVERIFY(engine);
        auto* speech = static_cast<JapaneseSpeech*>(engine.get());
        QCOMPARE(speech->backendName(), name);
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

        // A named pipe in the file's place is neither waited on nor written through.
        const QString pipe = m_dir.filePath(QStringLiteral("pipe.ini"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QCOMPARE(SpeechSettings::load(pipe), SpeechSettings{});
        QVERIFY(!s.save(pipe));
        QVERIFY(!QFileInfo(pipe).isFile());
    }

    void adjustmentDialog() {
        JapaneseSpeech engine(options());
        QVERIFY(engine.ready());
        // Accepted: the new speed is in force and saved.
        whenModal([](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("音声の調節"));
            QVERIFY(d->findChild<QPushButton*>(QStringLiteral("editReadings")));
            d->grab().save(QStringLiteral(FB_BINARY_DIR "/speech-dialog.png")); // to look at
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
        QVERIFY(speech::OpenJTalkSynth::findVoice(m_dir.filePath(QStringLiteral("none.htsvoice"))) !=
                m_dir.filePath(QStringLiteral("none.htsvoice")));
    }

    // A voice file the synthesiser cannot load (another kind of file, one cut short) would leave every
    // announcement silent: it is passed over for another voice, and the adjustment dialog says so.
    void brokenVoiceFilePassedOver() {
        using speech::OpenJTalkSynth;
        const QString bundled = OpenJTalkSynth::bundledVoice();
        QVERIFY(OpenJTalkSynth::isVoiceFile(bundled));
        QFile whole(bundled);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QString cut = m_dir.filePath(QStringLiteral("cut.htsvoice"));
        QFile f(cut);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.size() - 1));
        f.close();
        const QString broken = m_dir.filePath(QStringLiteral("broken.htsvoice"));
        for (const QString& voice : {broken, cut, m_dir.path()}) {
            QVERIFY2(!OpenJTalkSynth::isVoiceFile(voice), qPrintable(voice));
            QCOMPARE(OpenJTalkSynth::findVoice(voice), bundled);
        }

        if (OpenJTalkSynth::program().isEmpty()) QSKIP("open_jtalk is not installed");
        SpeechSettings s;
        s.voiceFile = broken;
        JapaneseSpeech engine(options());
        engine.applySettings(s, false);
        QCOMPARE(engine.backendName(), QStringLiteral("Open JTalk"));
        QSignalSpy started(&engine, &JapaneseSpeech::started);
        // The text reaches the synthesiser as text only, never through a shell.
        engine.Speak(QStringLiteral("'; rm -rf / #「次は」$(echo x)"));
        QVERIFY(started.wait(5000));
        engine.Stop();
        QString told;
        whenModal([&told](QDialog* d) {
            told = d->findChild<QLabel*>(QStringLiteral("inUse"))->text();
            d->reject();
        });
        engine.ShowAdjustment(nullptr, QStringLiteral("音声の調節"));
        QVERIFY2(told.contains(QStringLiteral("broken.htsvoice")) &&
                     told.contains(QStringLiteral("ほかの声")),
                 qPrintable(told));
    }
};

QTEST_MAIN(TestSpeech)
#include "test_speech.moc"
