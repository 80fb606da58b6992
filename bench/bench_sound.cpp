// How soon a key click is heard: the time from an asynchronous PlaySnd of a WAV to the first buffer the
// real-time sink renders, against a player kept and restarted by hand in the same run; and the first key
// click of a fresh program, pressed once its start-up is over (both windows painted, the sound players
// made ready), against the key clicks after it in the same process.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "board/Form1.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"
#include "sound/SpeechAudio.h"
#include "sound/mdlSndAPI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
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
// each round sets its URI anew and starts it straight to PLAYING.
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

// Closed after each round, so that each PlaySnd opens its file anew.
double throughPlaySnd(FirstBuffer& probe, mdlSndAPI& snd, const QString& path) {
    probe.arm();
    const auto start = Clock::now();
    snd.PlaySnd(path, QStringLiteral("S1"), false, 0);
    Clock::time_point first;
    const bool ok = probe.waitFor(&first);
    snd.CloseAllSnd();
    return ok ? ms(first - start) : -1;
}

// Set once each of the given windows has had a paint while shown on screen.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(const QList<QWidget*>& windows) : m_waiting(windows.begin(), windows.end()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool allPainted() const { return m_waiting.isEmpty(); }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || !object->isWidgetType()) return false;
        QWidget* window = static_cast<QWidget*>(object)->window();
        if (window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed())
            m_waiting.remove(window);
        return false;
    }

  private:
    QSet<QWidget*> m_waiting;
};

bool writeClick(const QString& path) {
    QFile f(path);
    const QByteArray wav = clickWav();
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

// A run before the measured ones, as a user's first: it chooses the key click sound `click`, and its
// settings file `settings` keeps the choice.
int chooseClick(int argc, char** argv, const QString& settings, const QString& click) {
    QApplication app(argc, argv);
    Application program;
    program.settings()->setFileName(settings);
    program.start();
    program.options()->txtSelectSound(1)->setText(click);
    program.settings()->SaveIni();
    return 0;
}

// One fresh program: started as the executable starts it with the settings file `settings`, which names
// its key click sound, its key "1" pressed with the mouse once start-up is over, then again after each
// click has ended. Prints the first press's time to the first buffer and the median of the later ones.
int firstClick(int argc, char** argv, const QString& settings) {
    QApplication app(argc, argv);
    FirstBuffer probe;
    Application::Outputs outputs;
    outputs.soundSink = [&probe] { return probe.makeSink(); };
    Application program(outputs);
    program.settings()->setFileName(settings);
    PaintWatch painted({program.board(), program.panel()});
    program.start();
    QElapsedTimer waited;
    waited.start();
    while (!painted.allPainted() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!painted.allPainted() || !program.sound()->waitUntilPrepared(10000)) {
        std::fprintf(stderr, "start-up did not finish\n");
        return 1;
    }
    if (program.options()->txtSelectSound(1)->text().isEmpty()) {
        std::fprintf(stderr, "the settings name no key click sound\n");
        return 1;
    }
    // The user's hand reaches the key a moment later; whatever start-up left queued has run by then.
    QTest::qWait(200);

    QPushButton* key = program.panel()->CommandButton1(1);
    auto press = [&]() -> double {
        probe.arm();
        const auto start = Clock::now();
        QTest::mouseClick(key, Qt::LeftButton);
        Clock::time_point first;
        if (!probe.waitFor(&first)) return -1;
        QTest::qWait(250); // the click has played out
        return ms(first - start);
    };
    const double cold = press();
    std::vector<double> later;
    for (int i = 0; i < 9; ++i)
        later.push_back(press());
    if (cold < 0 || *std::min_element(later.begin(), later.end()) < 0) {
        std::fprintf(stderr, "no buffer reached the sink\n");
        return 1;
    }
    std::printf("%.3f %.3f\n", cold, median(later));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--choose-click") == 0)
        return chooseClick(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && qstrcmp(argv[1], "--first-click") == 0)
        return firstClick(argc, argv, QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    // The programs run here keep their own settings out of the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    const QString path = dir.filePath(QStringLiteral("click.wav"));
    if (!writeClick(path)) return 1;
    const QString settings = dir.filePath(QStringLiteral("731.in4"));
    auto runChild = [](const QStringList& arguments, QByteArray* out) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), arguments);
        const bool ok = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit &&
                        child.exitCode() == 0;
        if (!ok) std::fprintf(stderr, "%s\n", child.readAllStandardError().constData());
        if (out) *out = child.readAllStandardOutput();
        return ok;
    };
    if (!runChild({QStringLiteral("--choose-click"), settings, path}, nullptr)) return 1;

    FirstBuffer probe;
    mdlSndAPI snd([&probe] { return probe.makeSink(); });
    gchar* uriText = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    const QByteArray uri(uriText);
    g_free(uriText);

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

    // Each first click in a process of its own, so that nothing of this one is warm for it.
    constexpr int kPrograms = 7;
    std::vector<double> firsts, laters;
    for (int i = 0; i < kPrograms; ++i) {
        QByteArray out;
        if (!runChild({QStringLiteral("--first-click"), settings}, &out)) {
            std::fprintf(stderr, "the program's first click was not measured\n");
            return 1;
        }
        const QList<QByteArray> figures = out.trimmed().split(' ');
        if (figures.size() != 2) return 1;
        firsts.push_back(figures[0].toDouble());
        laters.push_back(figures[1].toDouble());
    }

    const double h = median(hand), o = median(ours);
    const double first = median(firsts), later = median(laters);
    std::printf("WAV, PlaySnd asynchronous of a sound not open on the channel to first buffer: %.2f ms "
                "(median of %d)\n",
                o, kRounds);
    std::printf("WAV, playbin kept and restarted by hand to first buffer: %.2f ms\n", h);
    std::printf("ratio PlaySnd / by hand: %.2f; goal for a key click: under 30 ms (%s)\n", o / h,
                o < 30 ? "met" : "missed");
    std::printf("key click, first press of a fresh program after start-up to first buffer: %.2f ms "
                "(median of %d processes; goal <= 5 ms)\n",
                first, kPrograms);
    std::printf("key click, later presses in the same program: %.2f ms; ratio first / later: %.2f\n", later,
                first / later);
    return 0;
}
