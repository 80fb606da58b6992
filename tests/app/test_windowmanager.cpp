// The real program under a real window manager (Xvfb and openbox): the console keeps its place over a
// hundred starts, the window manager's close on the board asks the quit question, ">>" at the first start
// keeps the widened console on the screen. Skipped when Xvfb, openbox, xdotool or x11-utils is missing.
#include "options/SettingsRecord.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool catches(qint64 pid, int sig) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

class Desktop {
  public:
    QString display;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    bool start() {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
        m_x.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        QDeadlineTimer deadline(20000);
        while (!m_x.canReadLine() && !deadline.hasExpired())
            m_x.waitForReadyRead(200);
        const QByteArray number = m_x.readLine().trimmed();
        if (number.isEmpty()) return false;
        display = ":" + QString::fromLatin1(number);
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        // This display has no session bus. Without an address the D-Bus library would try to start one
        // itself, forking from the toolkit's D-Bus thread while the program's other threads allocate;
        // under the address sanitizer such a child can hang before it runs anything, and the program
        // with it. An address that answers nothing makes the toolkit go on without the bus at once.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_dir.filePath("no-bus"));
        const QString ready = m_dir.filePath("wm-ready");
        m_wm.setProcessEnvironment(env);
        m_wm.start("openbox", {"--startup", "touch " + ready});
        while (!QFile::exists(ready) && !deadline.hasExpired())
            QTest::qWait(50);
        return QFile::exists(ready);
    }
    ~Desktop() {
        for (QProcess* p : {&m_wm, &m_x}) {
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
        }
    }

    // xdotool's output, or nothing when it fails.
    QString tool(const QStringList& args, int ms = 10000) const {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        if (!p.waitForFinished(ms) || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The visible windows of `pid` whose title contains `name` (xdotool's own name match does not read
    // the UTF-8 titles, so each title is asked of xprop).
    QStringList windows(qint64 pid, const QString& name) const {
        QStringList found;
        for (const QString& id :
             tool({"search", "--onlyvisible", "--pid", QString::number(pid), "."}).split('\n')) {
            if (id.isEmpty()) continue;
            QProcess p;
            QProcessEnvironment utf8 = env;
            utf8.insert("LC_ALL", "C.UTF-8");
            p.setProcessEnvironment(utf8);
            p.start("xprop", {"-id", id, "_NET_WM_NAME"});
            p.waitForFinished(10000);
            if (QString::fromUtf8(p.readAllStandardOutput()).contains(name)) found << id;
        }
        return found;
    }
    // The visible window of `pid` named `name`, waiting for it (bounded).
    QString window(qint64 pid, const QString& name, int waitMs = 15000) const {
        QDeadlineTimer deadline(waitMs);
        while (!deadline.hasExpired()) {
            const QStringList ids = windows(pid, name);
            if (!ids.isEmpty()) return ids.first();
            QTest::qWait(50);
        }
        return {};
    }
    // The window's client rectangle on the screen (xwininfo's, which counts the frame correctly).
    QRect geometry(const QString& id) const {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("xwininfo", {"-id", id});
        p.waitForFinished(10000);
        QHash<QString, int> v;
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
            v[line.section(':', 0, 0).trimmed()] = line.section(':', 1).trimmed().toInt();
        return QRect(v["Absolute upper-left X"], v["Absolute upper-left Y"], v["Width"], v["Height"]);
    }

  private:
    QTemporaryDir m_dir;
    QProcess m_x, m_wm;
};

// The program copied into a folder of its own, whose settings file (beside it) the test reads.
struct Program {
    QTemporaryDir dir;
    QProcess process;
    QString panel, board;

    explicit Program(const Desktop& desktop) {
        QFile::copy(FB_BINARY_DIR "/app/731", dir.filePath("731"));
        process.setProcessEnvironment(desktop.env);
    }
    // Starts the program and waits until both windows are up and it takes signals.
    bool start(const Desktop& desktop) {
        process.start(dir.filePath("731"), {});
        if (!process.waitForStarted(10000)) return false;
        panel = desktop.window(process.processId(), QStringLiteral("集中操作盤"));
        board = desktop.window(process.processId(), QStringLiteral("ポルカノ - 型番"));
        QDeadlineTimer deadline(10000);
        while (!catches(process.processId(), SIGTERM) && !deadline.hasExpired())
            QTest::qWait(20);
        return !panel.isEmpty() && !board.isEmpty() && catches(process.processId(), SIGTERM);
    }
    bool terminate() {
        ::kill(pid_t(process.processId()), SIGTERM);
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    bool saved(SettingsRecord& r) const {
        QFile f(dir.filePath("731.in4"));
        return f.open(QIODevice::ReadOnly) && decodeSettings(f.readAll(), r);
    }
};

} // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT
    Desktop m_desktop;

  private slots:
    void initTestCase() {
        if (!m_desktop.start()) QSKIP("needs Xvfb, openbox, xdotool, xwininfo and xprop");
    }

    void hundredStartsKeepTheConsoleInPlace() {
        Program p(m_desktop);
        ControlPanelRecord first;
        for (int cycle = 0; cycle < 100; ++cycle) {
            QVERIFY2(p.start(m_desktop), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
            if (cycle == 0) {
                // The first start: the frame's bottom-right corner on the screen's.
                const QRect client = m_desktop.geometry(p.panel);
                QVERIFY2(client.right() < 1919 && client.bottom() < 1079,
                         qPrintable(QString::number(client.x())));
            }
            QVERIFY(p.terminate());
            SettingsRecord saved;
            QVERIFY(p.saved(saved));
            if (cycle == 0) first = saved.controlPanel;
            QVERIFY2(saved.controlPanel.left == first.left && saved.controlPanel.top == first.top,
                     qPrintable(QStringLiteral("cycle %1: %2, %3 after %4, %5")
                                    .arg(cycle)
                                    .arg(saved.controlPanel.left)
                                    .arg(saved.controlPanel.top)
                                    .arg(first.left)
                                    .arg(first.top)));
        }
        // The frame's outer corner was saved: right and bottom on the screen's edges.
        QCOMPARE(first.left / 15 + 355, 1920);
    }

    void closingTheBoardAsksTheQuestion() {
        Program p(m_desktop);
        QVERIFY(p.start(m_desktop));
        auto visible = [&](const QString& name) {
            return !m_desktop.windows(p.process.processId(), name).isEmpty();
        };
        // The window manager's close on the board, then `key` on the question until it has gone. On a
        // loaded machine the board may not be active yet when the close is sent, which then goes nowhere:
        // it is sent again until the question shows.
        auto closeBoardAndAnswer = [&](const QString& key) {
            QString box;
            for (int attempt = 0; attempt < 3 && box.isEmpty(); ++attempt) {
                m_desktop.tool({"windowactivate", "--sync", p.board}, 3000);
                m_desktop.tool({"key", "--clearmodifiers", "alt+F4"});
                box = m_desktop.window(p.process.processId(), QStringLiteral("ポルカノの終了確認"), 5000);
            }
            if (box.isEmpty()) return false;
            for (int attempt = 0; attempt < 10; ++attempt) {
                m_desktop.tool({"windowactivate", "--sync", box}, 3000);
                m_desktop.tool({"key", key});
                QTest::qWait(300);
                if (p.process.state() != QProcess::Running || !visible(QStringLiteral("終了確認")))
                    return true;
            }
            return false;
        };

        QVERIFY(closeBoardAndAnswer("n")); // いいえ(N)
        QCOMPARE(p.process.state(), QProcess::Running);
        QVERIFY(visible(QStringLiteral("ポルカノ - 型番")));
        QVERIFY(visible(QStringLiteral("集中操作盤")));

        QVERIFY(closeBoardAndAnswer("y")); // はい(Y)
        QVERIFY(p.process.state() == QProcess::NotRunning || p.process.waitForFinished(20000));
        QCOMPARE(p.process.exitCode(), 0);
        SettingsRecord saved;
        QVERIFY(p.saved(saved));
    }

    void previewAtTheFirstStartStaysOnTheScreen() {
        Program p(m_desktop);
        QVERIFY(p.start(m_desktop));
        const QRect before = m_desktop.geometry(p.panel);
        // ">>" sits 329, 3 inside the console, 22 × 20 pixels.
        m_desktop.tool({"mousemove", "--window", p.panel, "340", "13", "click", "1"});
        QRect after;
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && (after = m_desktop.geometry(p.panel)).width() != 600)
            QTest::qWait(50);
        QCOMPARE(after.width(), 600);
        QVERIFY2(after.right() < 1919,
                 qPrintable(QString::number(after.right()))); // the frame's border beside it
        QCOMPARE(after.right(), before.right());
        QCOMPARE(after.y(), before.y());
        QVERIFY(p.terminate());
    }

    // Start-up holds the console's paint while the window manager frames it; the program still says
    // that both windows have been painted, as it does once they are.
    void bothWindowsArePaintedUnderTheWindowManager() {
        Program p(m_desktop);
        QProcessEnvironment env = m_desktop.env;
        env.insert("FB_REPORT_PAINTED", "1");
        p.process.setProcessEnvironment(env);
        QVERIFY(p.start(m_desktop));
        QByteArray said = p.process.readAllStandardOutput();
        QDeadlineTimer deadline(10000);
        while (!said.contains("painted\n") && !deadline.hasExpired()) {
            p.process.waitForReadyRead(200);
            said += p.process.readAllStandardOutput();
        }
        QVERIFY(said.contains("painted\n"));
        QVERIFY(p.terminate());
    }
};

QTEST_GUILESS_MAIN(WindowManagerTest)
#include "test_windowmanager.moc"
