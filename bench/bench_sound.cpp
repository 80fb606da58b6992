// How soon a key click is heard: the time from an asynchronous PlaySnd of a WAV to the first buffer the
// real-time sink renders, against starting the same kind of player by hand in the same run.
#include "sound/SpeechAudio.h"
#include "sound/mdlSndAPI.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <gst/gst.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray clickWav() {
    speech::SpeechPcm pcm;
    pcm.sampleRate = 44100;
    pcm.samples.resize(size_t(pcm.sampleRate / 5));
    for (size_t i = 0; i < pcm.samples.size(); ++i)
        pcm.samples[i] = int16_t(10000 * std::sin(2 * M_PI * 880.0 * double(i) / pcm.sampleRate));
    return speech::toWav(pcm);
}

// The first buffer any probe sink renders after arm().
struct FirstBuffer {
    std::mutex mutex;
    std::condition_variable wake;
    bool seen = false;
    Clock::time_point at;

    void arm() {
        std::lock_guard lock(mutex);
        seen = false;
    }
    bool waitFor(Clock::time_point* t) {
        std::unique_lock lock(mutex);
        if (!wake.wait_for(lock, std::chrono::seconds(3), [this] { return seen; })) return false;
        *t = at;
        return true;
    }
    static void onHandoff(GstElement*, GstBuffer*, GstPad*, gpointer data) {
        auto* self = static_cast<FirstBuffer*>(data);
        std::lock_guard lock(self->mutex);
        if (self->seen) return;
        self->seen = true;
        self->at = Clock::now();
        self->wake.notify_all();
    }
    GstElement* makeSink() {
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
        g_signal_connect(sink, "handoff", G_CALLBACK(&FirstBuffer::onHandoff), this);
        return sink;
    }
};

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The baseline: one playbin with the same sink, built once and kept, as the program keeps its channels;
// each round sets its URI and starts it straight to PLAYING.
struct HandPlayer {
    GstElement* player = nullptr;
    explicit HandPlayer(FirstBuffer& probe) {
        player = gst_element_factory_make("playbin", nullptr);
        g_object_set(player, "flags", 0x2, "audio-sink", probe.makeSink(), nullptr);
    }
    ~HandPlayer() {
        gst_element_set_state(player, GST_STATE_NULL);
        gst_object_unref(player);
    }
    double play(FirstBuffer& probe, const QByteArray& uri) {
        probe.arm();
        const auto start = Clock::now();
        gst_element_set_state(player, GST_STATE_READY);
        g_object_set(player, "uri", uri.constData(), nullptr);
        gst_element_set_state(player, GST_STATE_PLAYING);
        Clock::time_point first;
        const bool ok = probe.waitFor(&first);
        gst_element_set_state(player, GST_STATE_READY);
        return ok ? ms(first - start) : -1;
    }
};

double throughPlaySnd(FirstBuffer& probe, mdlSndAPI& snd, const QString& path) {
    probe.arm();
    const auto start = Clock::now();
    snd.PlaySnd(path, QStringLiteral("S1"), false, 0);
    Clock::time_point first;
    const bool ok = probe.waitFor(&first);
    snd.CloseAllSnd();
    return ok ? ms(first - start) : -1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("click.wav"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(clickWav()) < 0) return 1;
    f.close();

    FirstBuffer probe;
    mdlSndAPI snd([&probe] { return probe.makeSink(); });
    gchar* uriText = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    const QByteArray uri(uriText);
    g_free(uriText);

    // The first click of a fresh process, once the windows have come up (a fifth of a second here, the
    // time start-up gives the background preparation).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double cold = throughPlaySnd(probe, snd, path);
    HandPlayer hand1(probe);
    // Warm both paths once, then interleave so both see the same machine load.
    hand1.play(probe, uri);
    throughPlaySnd(probe, snd, path);
    constexpr int kRounds = 25;
    std::vector<double> hand, ours;
    for (int i = 0; i < kRounds; ++i) {
        const double h = hand1.play(probe, uri), o = throughPlaySnd(probe, snd, path);
        if (h < 0 || o < 0) {
            std::fprintf(stderr, "no buffer reached the sink\n");
            return 1;
        }
        hand.push_back(h);
        ours.push_back(o);
    }
    const double h = median(hand), o = median(ours);
    std::printf("WAV, PlaySnd asynchronous to first buffer: %.2f ms (median of %d)\n", o, kRounds);
    std::printf("WAV, first PlaySnd of the process (cold) to first buffer: %.2f ms (goal <= 5)\n", cold);
    std::printf("WAV, playbin kept and restarted by hand to first buffer: %.2f ms\n", h);
    std::printf("ratio PlaySnd / by hand: %.2f; goal for a key click: under 30 ms (%s)\n", o / h,
                o < 30 ? "met" : "missed");
    return 0;
}
