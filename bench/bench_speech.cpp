// How soon an announcement is heard and whether the console stays live: the time from a click on 送り
// (no pre-announcement sound) to the first speech buffer at a real-time sink, with the engine the
// program uses by default (Open JTalk and the shipped voice) on the sample route's announcements, and the
// longest gap of a 1 ms timer on the user-interface thread while the announcements are made and played.
// The baseline is the voice output's own start: ready audio handed to it, measured the same way.
#include "sound/SpeechAudio.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlM_Tape.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kClicks = 20;

// The clock the voice output stamps its first sound with.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Waits, with the event loop running, until `done` or `ms` have passed.
template <typename F> bool waitUntil(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

// The longest gap between ticks of a 1 ms timer while it runs.
struct StallMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    StallMeter() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void start() {
        clock.start();
        last = 0;
        timer.start();
    }
    void stop() { timer.stop(); }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const SpeechEngineOptions options{QStringLiteral("fakesink sync=true"),
                                      dir.filePath(QStringLiteral("speech.ini")),
                                      dir.filePath(QStringLiteral("readings.txt"))};

    // Baseline: ready audio to the output, as each announcement's first phrase goes once it is made.
    std::vector<double> baseline;
    {
        speech::SpeechPcm pcm;
        pcm.sampleRate = 48000;
        pcm.samples.assign(48000 / 2, 2000);
        speech::SpeechAudio audio(options.audioSink);
        for (int i = 0; i < kClicks; ++i) {
            const qint64 clickAt = nowNs();
            audio.play(pcm, 100);
            if (!waitUntil([&] { return audio.firstSoundAt() != 0; }, 3000)) break;
            baseline.push_back(double(audio.firstSoundAt() - clickAt) / 1e6);
            audio.stop();
        }
    }

    JapaneseSpeech* speech = nullptr;
    // Without options the tape plays no pre-announcement sound.
    mdlM_Tape tape(
        nullptr,
        [&]() -> std::unique_ptr<SpeechEngine> {
            auto engine = std::make_unique<JapaneseSpeech>(options);
            speech = engine.get();
            return engine;
        },
        [] { return QStringLiteral("Linux"); });
    tape.InitTape();
    if (!speech || speech->backendName() != QStringLiteral("Open JTalk")) {
        std::fprintf(stderr, "the default engine is not Open JTalk with the shipped voice\n");
        return 1;
    }
    const QString folder = QStringLiteral(FB_SOURCE_DIR "/samples/routes/");
    if (!tape.LoadTape(folder, QStringLiteral("123"))) {
        std::fprintf(stderr, "no sample announcements\n");
        return 1;
    }

    // The same timer with nothing to do, for as long as the announcements take below: what the machine's
    // own load costs the thread.
    StallMeter idle;
    QElapsedTimer spent;
    spent.start();
    StallMeter stall;
    std::vector<double> clicks;
    qint64 longestClick = 0;
    stall.start();
    for (int i = 0; i < kClicks; ++i) {
        if (tape.TapePos() >= tape.TapeCount()) tape.LoadTape(folder, QStringLiteral("123"));
        // A user listens a while before the next click; the engine makes the next entry's start meanwhile.
        waitUntil([] { return false; }, 400);
        const qint64 clickAt = nowNs();
        tape.pressNext();
        longestClick = std::max(longestClick, nowNs() - clickAt);
        if (tape.Entry(tape.TapePos()).Text.trimmed().isEmpty()) continue;
        if (!waitUntil([&] { return speech->firstSoundAt() != 0; }, 5000)) {
            std::fprintf(stderr, "entry %d was never heard\n", tape.TapePos());
            return 1;
        }
        clicks.push_back(double(speech->firstSoundAt() - clickAt) / 1e6);
        waitUntil([&] { return speech->IsSpeaking() == 0; }, 2500);
    }
    stall.stop();
    const qint64 announcementsMs = spent.elapsed();
    idle.start();
    waitUntil([] { return false; }, int(std::min<qint64>(announcementsMs, 20000)));
    idle.stop();

    // The same without the next entry made beforehand: a fresh engine for each text.
    std::vector<double> cold;
    for (int i = 1; i <= std::min<int>(tape.TapeCount(), 8); ++i) {
        const QString text = tape.Entry(i).Text;
        if (text.trimmed().isEmpty()) continue;
        JapaneseSpeech engine(options);
        const qint64 clickAt = nowNs();
        engine.Speak(text);
        if (waitUntil([&] { return engine.firstSoundAt() != 0; }, 5000))
            cold.push_back(double(engine.firstSoundAt() - clickAt) / 1e6);
        engine.Stop();
    }

    const double base = median(baseline), click = median(clicks);
    std::printf("voice output start (baseline): median %.1f ms of %zu\n", base, baseline.size());
    std::printf(
        "click on 送り to first speech buffer: median %.1f ms of %zu (%.2f x baseline; limit 150 ms)\n",
        click, clicks.size(), base > 0 ? click / base : 0.0);
    std::printf("  without the next entry made beforehand: median %.1f ms of %zu\n", median(cold),
                cold.size());
    std::printf("longest stall of the user-interface thread: %.1f ms (limit 16 ms); the longest click "
                "handler %.1f ms\n",
                double(stall.longest) / 1e6, double(longestClick) / 1e6);
    const double idleSeconds = double(std::min<qint64>(announcementsMs, 20000)) / 1e3;
    std::printf("  the same timer idle for %.0f s (baseline): %.1f ms (%.2f x baseline)\n", idleSeconds,
                double(idle.longest) / 1e6,
                idle.longest > 0 ? double(stall.longest) / double(idle.longest) : 0.0);
    return click <= 150 && double(stall.longest) / 1e6 <= 16 ? 0 : 1;
}
