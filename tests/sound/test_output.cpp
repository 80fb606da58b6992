// The desktop's output found out in a child process: the answer is the one this process would get by
// asking itself, the child is gone once it has answered, and this process has loaded no output's
// library for it.
#include "sound/snd_output.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <sys/wait.h>

namespace {
// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}
} // namespace

class TestOutput : public QObject {
    Q_OBJECT

  private slots:
    void childAnswersAsThisProcessWould() {
        const QString fromChild = snd::desktopSinkName();
        // The child has answered and been reaped: no child of this process is left, not even a zombie.
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
        QCOMPARE(errno, ECHILD);
        // Only the output that answered is loaded here (nothing when none did).
        QCOMPARE(mapped("libgstpulseaudio"), false);
        QCOMPARE(mapped("libgstalsa"), false);
        QVERIFY(QStringList({"pulsesink", "alsasink", "fakesink"}).contains(fromChild));
        QCOMPARE(fromChild, snd::probeOutputsHere());
    }
};

int main(int argc, char** argv) {
    // As the program does: before the application, while this process has one thread.
    snd::probeDesktopSinkInChild();
    QCoreApplication app(argc, argv);
    TestOutput test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_output.moc"
