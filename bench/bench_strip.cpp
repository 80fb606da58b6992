// bench_strip [seconds]: what the stop-name strip costs.
//  1. Drawing a 30-character name (SetChimei: cut, glyphs, dots), against one 60 Hz frame, and against
//     painting the same 30 characters as plain text with QPainter in the same run.
//  2. Processor time (user + system, getrusage) of the whole program while a long name scrolls, against
//     the same time idle, measured one after the other in this run. The goal is under 3% of one core.
#include "strip/ChimeiCtl_B.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

const QString kName30 = QStringLiteral("県立総合運動公園北口前・市民病院東館南入口経由中央駅南口行き");

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time used while the event loop runs for `seconds`, as a share of one core.
double cpuShare(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds();
    loop.exec();
    return (cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}

template <typename F> double msPerRun(int runs, F&& f) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        f();
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, atof(argv[1])) : 10.0;
    std::printf("name of %lld characters (%d bytes)\n", qlonglong(kName30.size()),
                int(chimei::byteLength(kName30)));

    ChimeiCtl_B strip;
    strip.show();
    QElapsedTimer cold;
    cold.start();
    strip.SetChimei(kName30); // opens the fonts and fills the glyph cache
    const double coldMs = double(cold.nsecsElapsed()) / 1e6;

    constexpr int kRuns = 300;
    const double drawMs = msPerRun(kRuns, [&] { strip.SetChimei(kName30); });
    QImage text(16 * 30, 16, QImage::Format_RGB32);
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    const double textMs = msPerRun(kRuns, [&] {
        text.fill(Qt::white);
        QPainter p(&text);
        p.setFont(font);
        p.drawText(0, 14, kName30);
    });
    constexpr double kFrameMs = 1000.0 / 60.0;
    std::printf(
        "draw: first %.3f ms (fonts opened), then %.4f ms a name = %.4f of a 60 Hz frame (goal < 0.1); "
        "QPainter text of the same name %.4f ms, ratio %.2f\n",
        coldMs, drawMs, drawMs / kFrameMs, textMs, drawMs / textMs);

    strip.stopScroll();
    strip.SetChimei(QString());
    const double idle = cpuShare(seconds);
    struct Case {
        const char* what;
        int16_t speed;
    } cases[] = {{"Speed 5 (the board's)", 5}, {"Speed 2000 (the fastest)", 2000}};
    std::printf("cpu idle %.0f s: %.2f%% of one core\n", seconds, idle * 100);
    for (const Case& c : cases) {
        strip.setSpeed(c.speed);
        strip.setScrollStartWait(0);
        strip.SetChimei(kName30);
        const double scrolling = cpuShare(seconds);
        std::printf("cpu scrolling %.0f s, %s: %.2f%% of one core, %.2f%% above idle (goal < 3%%)\n", seconds,
                    c.what, scrolling * 100, (scrolling - idle) * 100);
        strip.stopScroll();
    }
    return 0;
}
