// Start-up time: from starting the process until both windows have been painted. The program
// (`bench_startup --child`) is measured against `startup_baseline`, an empty Qt Widgets program that
// shows two plain windows of the board's and the panel's sizes, started the same way in the same run.
// Prints the median of each and their ratio.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#ifndef FB_STARTUP_BASELINE
#include "app/Application.h"
#include "app/frmCtl.h"
#include "board/Form1.h"
#endif

namespace {

// Says "painted" once every watched window has had its first paint, then leaves the event loop.
class PaintWatch : public QObject {
  public:
    void watch(QWidget* w) { m_waiting.insert(w); }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_waiting.remove(object) && m_waiting.isEmpty()) {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QSet<QObject*> m_waiting;
};

int runChild(int argc, char** argv) {
    QApplication app(argc, argv);
    PaintWatch watch;
    app.installEventFilter(&watch);
#ifdef FB_STARTUP_BASELINE
    QWidget board;
    QWidget panel;
    board.setFixedSize(756, 234);
    panel.setFixedSize(353, 173);
    watch.watch(&board);
    watch.watch(&panel);
    panel.show();
    board.move(0, 0);
    board.show();
#else
    Application program;
    program.setExitHandler([] {});
    watch.watch(program.board());
    watch.watch(program.panel());
    program.start();
#endif
    return QApplication::exec();
}

#ifndef FB_STARTUP_BASELINE
// Milliseconds from starting `exe` until it says it has painted.
double timeStart(const QString& exe, const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(exe, args);
    QByteArray said;
    while (!said.contains("painted") && child.waitForReadyRead(30000))
        said += child.readAllStandardOutput();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(30000);
    if (!said.contains("painted")) {
        std::fprintf(stderr, "%s did not paint\n", qPrintable(exe));
        return -1;
    }
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int runBench(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString baseline = QCoreApplication::applicationDirPath() + "/startup_baseline";
    constexpr int kRounds = 11;
    std::vector<double> program, empty;
    timeStart(self, {"--child"}); // warm the file cache for both
    timeStart(baseline, {});
    for (int round = 0; round < kRounds; ++round) {
        // Alternate the order so that neither always runs on a machine the other just warmed.
        const bool programFirst = round % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool runProgram = (k == 0) == programFirst;
            const double ms = runProgram ? timeStart(self, {"--child"}) : timeStart(baseline, {});
            if (ms < 0) return 1;
            (runProgram ? program : empty).push_back(ms);
        }
    }
    const double p = median(program), e = median(empty);
    std::printf("start-up until both windows are painted, median of %d runs\n", kRounds);
    std::printf(
        "  program        %8.1f ms\n  empty Qt app   %8.1f ms\n  ratio          %8.2f (goal at most 1.5)\n",
        p, e, p / e);
    return 0;
}
#endif

} // namespace

int main(int argc, char** argv) {
#ifdef FB_STARTUP_BASELINE
    return runChild(argc, argv);
#else
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) return runChild(argc, argv);
    return runBench(argc, argv);
#endif
}
