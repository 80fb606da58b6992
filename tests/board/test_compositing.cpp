// Whether the desktop composites, asked of a real X server: no before a compositing manager runs, yes
// while xcompmgr runs, no again after it ends; and a transparent board then gets a window with an alpha
// channel. Skipped when Xvfb or xcompmgr is missing.
#include "board/Form1.h"
#include "board/boardpresenter.h"
#include "board/compositing.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Waits (a bounded while) until `test` holds, letting events run.
bool eventually(const std::function<bool()>& test) {
    QDeadlineTimer deadline(10000);
    while (!test()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace

class TestCompositing : public QObject {
    Q_OBJECT
  private slots:
    void compositorFollowed() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("no X server of our own");
        if (QStandardPaths::findExecutable("xcompmgr").isEmpty()) QSKIP("xcompmgr is not installed");
        QVERIFY(!desktopComposites());
        // Asked on a thread of its own, the same answer.
        QVERIFY(!CompositingQuery().answer());

        QProcess compositor;
        compositor.start("xcompmgr", {});
        QVERIFY(compositor.waitForStarted());
        QVERIFY(eventually([] { return desktopComposites(); }));
        QVERIFY(CompositingQuery().answer());

        Form1 board;
        BoardPresenter presenter(board, QString(), desktopComposites());
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        presenter.setBackground(ProgramSettings::Background::Transparent);
        QVERIFY(board.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QCOMPARE(board.windowHandle()->format().alphaBufferSize(), 8);
        QCOMPARE(qAlpha(board.snapshot().pixel(0, 0)), 0);
        presenter.setBackground(ProgramSettings::Background::Green);
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QVERIFY(!board.testAttribute(Qt::WA_TranslucentBackground));

        compositor.terminate();
        QVERIFY(compositor.waitForFinished(5000));
        QVERIFY(eventually([] { return !desktopComposites(); }));
    }
};

// The test runs on an X server of its own, started before the application connects to a display.
int main(int argc, char** argv) {
    pid_t server = 0;
    if (!QStandardPaths::findExecutable("Xvfb").isEmpty()) {
        int fds[2];
        if (pipe(fds) == 0) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
            char* args[] = {const_cast<char*>("Xvfb"),
                            const_cast<char*>("-displayfd"),
                            const_cast<char*>("1"),
                            const_cast<char*>("-screen"),
                            const_cast<char*>("0"),
                            const_cast<char*>("1024x768x24"),
                            const_cast<char*>("-nolisten"),
                            const_cast<char*>("tcp"),
                            nullptr};
            if (posix_spawnp(&server, "Xvfb", &actions, nullptr, args, environ) != 0) server = 0;
            posix_spawn_file_actions_destroy(&actions);
            close(fds[1]);
            char number[32] = {};
            FILE* in = fdopen(fds[0], "r");
            if (server && in && std::fgets(number, sizeof number, in)) {
                qputenv("DISPLAY", ":" + QByteArray(number).trimmed());
                qputenv("QT_QPA_PLATFORM", "xcb");
            }
            if (in) std::fclose(in);
        }
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        TestCompositing test;
        result = QTest::qExec(&test, argc, argv);
    }
    if (server) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return result;
}
#include "test_compositing.moc"
