// The command line: what each argument list does, and that the printing options need no display.
#include "app/commandline.h"

#include <QProcess>
#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT
  private slots:
    void actions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("contains"); // a piece of the text to print
        using A = CommandLine::Action;
        QTest::newRow("no arguments runs") << QStringList{} << int(A::Run) << "";
        QTest::newRow("--help") << QStringList{"--help"} << int(A::ShowHelp) << "--version";
        QTest::newRow("-h") << QStringList{"-h"} << int(A::ShowHelp) << "--help";
        QTest::newRow("--version") << QStringList{"--version"} << int(A::ShowVersion)
                                   << "731 " FB_TEST_VERSION;
        QTest::newRow("-v") << QStringList{"-v"} << int(A::ShowVersion) << FB_TEST_VERSION;
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << int(A::Fail) << "frobnicate";
        QTest::newRow("stray argument") << QStringList{"123.hy3"} << int(A::Fail) << "123.hy3";
    }
    void actions() {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, contains);
        const CommandLine c = parseCommandLine(QStringList{"/usr/bin/731"} + args, false);
        QCOMPARE(int(c.action), action);
        QVERIFY2(c.text.contains(contains), qPrintable(c.text));
        if (c.action == CommandLine::Action::Fail) QVERIFY(c.text.contains("Usage:"));
    }

    void helpSpeaksTheLocalesLanguage() {
        const CommandLine ja = parseCommandLine({"731", "--help"}, true);
        QVERIFY(ja.text.startsWith(QStringLiteral("使い方: 731")));
        QVERIFY(ja.text.contains(QStringLiteral("版数を表示")));
        const CommandLine bad = parseCommandLine({"731", "--nope"}, true);
        QVERIFY(bad.text.contains(QStringLiteral("知らないオプションです: nope")));
    }

    // The real program, with no display to open: it prints and exits before any window is made.
    void printsWithoutDisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("toStdout");
        QTest::newRow("help") << QStringList{"--help"} << 0 << true;
        QTest::newRow("version") << QStringList{"--version"} << 0 << true;
        QTest::newRow("unknown") << QStringList{"--bogus"} << 2 << false;
    }
    void printsWithoutDisplay() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(bool, toStdout);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb"); // would fail at once if a window were made
        env.insert("LANG", "C.UTF-8");
        env.remove("LC_ALL");
        p.setProcessEnvironment(env);
        p.start(FB_BINARY_DIR "/app/731", args);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
        QVERIFY2(toStdout ? !out.isEmpty() : out.isEmpty(), out.constData());
        if (!toStdout) QVERIFY(err.contains("Usage:"));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_commandline.moc"
