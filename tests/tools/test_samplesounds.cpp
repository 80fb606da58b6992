// The sample sounds: the files kept in samples/sounds are exactly what their generator makes, and each
// plays through the sound player for about its length and is heard (not silence).
#include "../sound/snd_fixture.h"
#include "sound/mdlSndAPI.h"
#include "tools/samplesounds/samplesounds.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace sndtest;

namespace {
const QString kSounds = QStringLiteral(FB_SOURCE_DIR "/samples/sounds/");

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestSampleSounds : public QObject {
    Q_OBJECT

    ProbeSinks m_sinks;
    mdlSndAPI* m_snd = nullptr;

  private slots:
    void initTestCase() { m_snd = new mdlSndAPI(m_sinks.factory(), this); }

    void keptFilesAreWhatTheGeneratorMakes() {
        QStringList made;
        for (const samplesounds::SampleSound& s : samplesounds::all()) {
            QVERIFY2(contents(kSounds + s.fileName) == s.bytes,
                     qPrintable(s.fileName + " differs: cmake --build build --target update_sample_sounds"));
            made << s.fileName;
        }
        // Nothing in the folder that the generator does not make, or the settings point at.
        QStringList kept = QDir(kSounds).entryList({"*.wav", "*.mid"}, QDir::Files);
        kept.sort();
        made.sort();
        QCOMPARE(kept, made);
    }

    void eachPlaysForAboutItsLength_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("shortest");
        QTest::addColumn<double>("longest");
        QTest::addColumn<double>("quietestPeak");
        QTest::newRow("key click") << "key-click.wav" << 0.03 << 0.15 << 0.2;
        QTest::newRow("route set") << "route-set.wav" << 1.0 << 2.0 << 0.3;
        QTest::newRow("stop step") << "stop-step.wav" << 1.4 << 2.5 << 0.3;
        QTest::newRow("door buzzer") << "door-buzzer.wav" << 0.7 << 1.5 << 0.15;
        QTest::newRow("announcement 1") << "announce-1.wav" << 1.8 << 3.2 << 0.3;
        QTest::newRow("announcement 2") << "announce-2.wav" << 1.2 << 2.5 << 0.3;
        QTest::newRow("announcement 3") << "announce-3.wav" << 2.0 << 3.5 << 0.3;
        // How loud a MIDI file sounds depends on the soundfont synthesiser's gain.
        QTest::newRow("stop step, MIDI") << "stop-step.mid" << 1.4 << 4.0 << 0.05;
    }
    void eachPlaysForAboutItsLength() {
        QFETCH(QString, name);
        QFETCH(double, shortest);
        QFETCH(double, longest);
        QFETCH(double, quietestPeak);
        m_snd->CloseAllSnd();
        const QString player = m_snd->channel(QStringLiteral("S2"))->alias();
        const double before = m_sinks.seconds(player);
        const int buffersBefore = int(m_sinks.rendered(player).size());
        m_snd->PlaySnd(kSounds + name, QStringLiteral("S2"), true, 0);
        const double seconds = m_sinks.seconds(player) - before;
        QVERIFY2(seconds >= shortest && seconds <= longest, qPrintable(QString::number(seconds)));

        double peak = 0.0;
        const std::vector<Rendered> all = m_sinks.rendered(player);
        for (size_t i = size_t(buffersBefore); i < all.size(); ++i)
            peak = std::max(peak, all[i].peak);
        // Heard, yet with room below full scale: nothing clips.
        QVERIFY2(peak > quietestPeak && peak < 0.99, qPrintable(QString::number(peak)));
    }
};

QTEST_MAIN(TestSampleSounds)
#include "test_samplesounds.moc"
