// One channel on its own, as the speech engine uses it: audio from memory, immediate stop, replay from the
// start, the end signal, and the bounds that keep a stuck output from hanging the program.
#include "snd_fixture.h"
#include "sound/AudioChannel.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace sndtest;

namespace {
// Never destroyed: a player given up on finishes on a thread of its own after the test, and its sink
// still calls into this until then, possibly after main has returned.
ProbeSinks& probeSinks() {
    static auto* sinks = new ProbeSinks;
    return *sinks;
}
} // namespace

class TestAudioChannel : public QObject {
    Q_OBJECT

    ProbeSinks& sinks = probeSinks();

  private slots:
    void inMemoryWavPlaysStopsAtOnceAndReplaysFromTheStart() {
        AudioChannel channel(QStringLiteral("voice"), sinks.factory());
        QSignalSpy finished(&channel, &AudioChannel::finished);
        QVERIFY(channel.openWav(sineWav(1.0, 16000)));
        QVERIFY(!channel.isPlaying());

        QVERIFY(channel.play());
        QVERIFY(channel.isPlaying());
        QTest::qWait(300);
        channel.stop();
        const auto stopped = Clock::now();
        QVERIFY(!channel.isPlaying());
        QTest::qWait(300);
        QCOMPARE(sinks.buffersAfter(QStringLiteral("voice"), stopped), 0);
        QCOMPARE(finished.count(), 0); // stopping is not an end

        // Play again: from the start, the whole second.
        const double before = sinks.seconds(QStringLiteral("voice"));
        QVERIFY(channel.play());
        QVERIFY(finished.wait(5000));
        QVERIFY(!channel.isPlaying());
        QVERIFY(qAbs(sinks.seconds(QStringLiteral("voice")) - before - 1.0) < 0.1);
        QCOMPARE(finished.count(), 1);

        // After the end, once more, to the end.
        const auto start = Clock::now();
        channel.playToEnd();
        QVERIFY(secondsSince(start) >= 0.95);
        QVERIFY(qAbs(sinks.seconds(QStringLiteral("voice")) - before - 2.0) < 0.15);
    }

    void notAWavFromMemoryIsRefused() {
        AudioChannel channel(QStringLiteral("voice"), sinks.factory());
        QVERIFY(!channel.openWav(noteMidi(0.3)));
        QVERIFY(!channel.openWav(QByteArray()));
        QVERIFY(!channel.isOpen());
        QVERIFY(!channel.play());
    }

    void closingDuringPlayToEndReturnsAtOnce() {
        AudioChannel channel(QStringLiteral("S"), sinks.factory());
        QVERIFY(channel.openWav(sineWav(3.0, 16000)));
        QTimer::singleShot(200, &channel, [&] { channel.close(); });
        const auto start = Clock::now();
        channel.playToEnd();
        QVERIFY(secondsSince(start) < 1.5);
        QVERIFY(!channel.isOpen());
    }

    void anOutputThatNeverGetsReadyIsGivenUpAndTheChannelRecovers() {
        AudioChannel channel(QStringLiteral("stuck"), sinks.factory());
        channel.setPrerollTimeout(500);
        sinks.hangNextSinks(ProbeSinks::Hang::Preroll);
        const auto start = Clock::now();
        QVERIFY(!channel.openWav(sineWav(0.5, 16000)));
        QVERIFY(secondsSince(start) < 1.5); // given up, not waited for
        QVERIFY(!channel.isOpen());

        // The next open gets a new player with a working output.
        QVERIFY(channel.openWav(sineWav(0.3, 16000)));
        channel.playToEnd();
        QVERIFY(sinks.seconds(QStringLiteral("stuck")) > 0.25);
        sinks.release();
    }

    void playToEndGivesUpOnAnOutputThatStopsMakingProgress() {
        AudioChannel channel(QStringLiteral("stall"), sinks.factory());
        channel.setStallTimeout(500);
        sinks.hangNextSinks(ProbeSinks::Hang::AfterFirstBuffer);
        QVERIFY(channel.openWav(sineWav(5.0, 16000)));
        const auto start = Clock::now();
        channel.playToEnd();
        QVERIFY2(secondsSince(start) < 2.0, qPrintable(QString::number(secondsSince(start))));
        QVERIFY(!channel.isPlaying());
        QVERIFY(!channel.isOpen());
        sinks.release();
    }
};

QTEST_MAIN(TestAudioChannel)
#include "test_audiochannel.moc"
