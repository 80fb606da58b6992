// A child probe that never answers (the sound server takes the connection and says nothing): the child is
// given up, the sound is silent, and the outputs are not asked again in this process, where the same wait
// would hold up whoever played the first sound.
#include "sound/snd_output.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
bool mapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}
} // namespace

class TestOutputStuck : public QObject {
    Q_OBJECT

  private slots:
    void silentWithoutAskingAgain() {
        QCOMPARE(snd::desktopSinkName(), QStringLiteral("fakesink"));
        QCOMPARE(mapped("libgstpulseaudio"), false);
        QCOMPARE(mapped("libgstalsa"), false);
        // The child was killed and reaped.
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
        QCOMPARE(errno, ECHILD);
    }
};

int main(int argc, char** argv) {
    // No sound server of the user's is reached, whatever happens.
    qputenv("PULSE_SERVER", "unix:/nonexistent/fareboard-test");
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return 1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A probe that hangs: it holds its end of the pipe and never writes.
        ::close(pipe[0]);
        for (;;)
            ::pause();
    }
    ::close(pipe[1]);
    snd::adoptChildProbe(int(pid), pipe[0]);
    QCoreApplication app(argc, argv);
    TestOutputStuck test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_outputstuck.moc"
