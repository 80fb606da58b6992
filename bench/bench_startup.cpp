// Start-up time and memory of the program: from starting the process until both windows are on screen
// and painted, each run a fresh process. Measured in the same run against two Qt Widgets programs
// that show two windows of the same sizes the same way (startup_baseline): one with the windows bare, one
// with a line of Japanese text in each in the program's face, so that it loads the font database as the
// program does. Every program says "painted" on standard output once both windows have been painted
// (the program when FB_REPORT_PAINTED is set), so the three are timed by one rule from outside.
//
// Measured on the offscreen platform and on an X server (Xvfb) with a window manager (openbox), both
// started here on a free display and stopped at the end. Prints the medians, the program's ratios to
// both baselines, and the resident memory (VmRSS) of each once its windows are painted and again once it
// has settled (kSettleMs later, when what the program does in the background after its start is done).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kRounds = 11;
// How long after painting a process is left before its memory counts as settled: the program's
// background start-up work (sound players made ready) is over well within it.
constexpr int kSettleMs = 2000;

struct Subject {
    const char* name;
    QString exe;
    QStringList args;
};

struct Figures {
    std::vector<double> ms;
    std::vector<double> rssMB;        // once painted
    std::vector<double> settledRssMB; // kSettleMs later
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Resident memory of a running process in megabytes, from /proc.
double residentMB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// One fresh process: milliseconds from its start until it says "painted", its memory then and once settled.
// The process is ended with SIGTERM afterwards, as a desktop ends it (the program saves its settings).
bool runOnce(const Subject& subject, const QProcessEnvironment& env, Figures& into) {
    QProcess child;
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(subject.exe, subject.args);
    QByteArray said;
    while (!said.contains("painted\n") && child.waitForReadyRead(30000))
        said += child.readAllStandardOutput();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const bool painted = said.contains("painted\n");
    const double rss = painted ? residentMB(child.processId()) : 0;
    if (painted) QThread::msleep(kSettleMs);
    const double settled = painted ? residentMB(child.processId()) : 0;
    child.terminate();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    if (!painted) {
        std::fprintf(stderr, "%s did not say it had painted; its messages:\n%s\n", subject.name,
                     child.readAllStandardError().constData());
        return false;
    }
    into.ms.push_back(ms);
    into.rssMB.push_back(rss);
    into.settledRssMB.push_back(settled);
    return true;
}

// An X server on a free display with a window manager on it, for as long as this object lives.
class XDisplay {
  public:
    ~XDisplay() {
        for (QProcess* p : {&m_wm, &m_server}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // The display's name (":N"), or an empty string with the reason on stderr.
    QString start() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
            std::fputs("Xvfb, openbox or xprop is not installed: no measurement on an X server\n", stderr);
            return {};
        }
        // The server picks a free display itself and writes its number once it takes connections.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (!number.contains('\n')) {
            std::fputs("Xvfb did not start\n", stderr);
            return {};
        }
        const QString name = u':' + QString::fromLatin1(number.trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name);
        m_wm.setProcessEnvironment(env);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // The window manager is ready once it has named itself on the root window.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            QProcess probe;
            probe.setProcessEnvironment(env);
            probe.start(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            probe.waitForFinished(5000);
            if (probe.readAllStandardOutput().contains("window id")) return name;
            QThread::msleep(50);
        }
        std::fputs("openbox did not start\n", stderr);
        return {};
    }

  private:
    QProcess m_server;
    QProcess m_wm;
};

// Every subject once to warm the file cache, then kRounds rounds of each in turn, the order rotated so
// that none always runs right after the same other one.
bool measure(const std::vector<Subject>& subjects, const QProcessEnvironment& env,
             std::vector<Figures>& out) {
    out.assign(subjects.size(), {});
    Figures warm;
    for (const Subject& s : subjects) {
        if (!runOnce(s, env, warm)) return false;
    }
    for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < subjects.size(); ++k) {
            const size_t i = (k + size_t(round)) % subjects.size();
            if (!runOnce(subjects[i], env, out[i])) return false;
        }
    }
    return true;
}

void print(const char* platform, const std::vector<Subject>& subjects, const std::vector<Figures>& f) {
    std::printf("%s: start-up until both windows are painted, median of %d runs\n", platform, kRounds);
    for (size_t i = 0; i < subjects.size(); ++i) {
        const auto [lo, hi] = std::minmax_element(f[i].ms.begin(), f[i].ms.end());
        std::printf("  %-15s %7.1f ms  (%.1f to %.1f)  %6.1f MB resident, %6.1f MB settled\n",
                    subjects[i].name, median(f[i].ms), *lo, *hi, median(f[i].rssMB),
                    median(f[i].settledRssMB));
    }
    const double program = median(f[0].ms), text = median(f[1].ms), bare = median(f[2].ms);
    std::printf("  program / text baseline  %5.2f  (goal at most 1.3)\n", program / text);
    std::printf("  program / bare baseline  %5.2f  (goal at most 1.6)\n", program / bare);
    std::printf("  memory, program / text   %5.2f  (goal at most 1.6)\n",
                median(f[0].rssMB) / median(f[1].rssMB));
    std::printf("  settled, program / text  %5.2f  (%d ms after painted)\n\n",
                median(f[0].settledRssMB) / median(f[1].settledRssMB), kSettleMs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<Subject> subjects = {
        {"program", QString::fromUtf8(FB_PROGRAM_PATH), {}},
        {"text baseline", QString::fromUtf8(FB_BASELINE_PATH), {QStringLiteral("text")}},
        {"bare baseline", QString::fromUtf8(FB_BASELINE_PATH), {QStringLiteral("bare")}},
    };
    // The program's settings go to a folder of this run's own, never to the user's.
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("FB_REPORT_PAINTED"), QStringLiteral("1"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    std::vector<Figures> figures;
    QProcessEnvironment offscreen = env;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    offscreen.remove(QStringLiteral("DISPLAY"));
    if (!measure(subjects, offscreen, figures)) return 1;
    print("offscreen", subjects, figures);

    XDisplay display;
    const QString name = display.start();
    if (name.isEmpty()) return 1;
    QProcessEnvironment x = env;
    x.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    x.insert(QStringLiteral("DISPLAY"), name);
    if (!measure(subjects, x, figures)) return 1;
    print("Xvfb with openbox", subjects, figures);
    return 0;
}
