// The command line: what each argument list does, and that the printing options need no display.
#include "app/commandline.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Checks the command line at two levels. Most tests are table-driven: a _data method fills rows,
// and the test of the same name hands each row's arguments straight to parseCommandLine and
// compares the fields of the result. Its second argument picks the language of the texts, true for
// Japanese and false for English. The reading tests and the no-display tests start the built
// program instead, through run(), which takes the display away and can point the configuration
// folder at a temporary one; they compare exit codes and the bytes on both output streams.
class CommandLineTest : public QObject {
    Q_OBJECT
  private slots:
    // The expected action travels as an int, and actions() casts the parsed one the same way, so a
    // new row needs the int() cast too.
    void actions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("contains"); // a piece of the text to print
        using A = CommandLine::Action;
        QTest::newRow("no arguments runs") << QStringList{} << int(A::Run) << "";
        QTest::newRow("--help") << QStringList{"--help"} << int(A::ShowHelp) << "--version";
        QTest::newRow("-h") << QStringList{"-h"} << int(A::ShowHelp) << "--help";
        // The two adjacent literals join at compile time, so FB_TEST_VERSION has to be a string
        // literal, not a number.
        QTest::newRow("--version") << QStringList{"--version"} << int(A::ShowVersion)
                                   << "731 " FB_TEST_VERSION;
        QTest::newRow("-v") << QStringList{"-v"} << int(A::ShowVersion) << FB_TEST_VERSION;
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << int(A::Fail) << "frobnicate";
        // There are no positional arguments: even a plausible file name stops the start, and the
        // message has to repeat it.
        QTest::newRow("stray argument") << QStringList{"123.hy3"} << int(A::Fail) << "123.hy3";
        QTest::newRow("--reading") << QStringList{"--reading", "10分"} << int(A::PrintReading) << "";
        QTest::newRow("--reading-file")
            << QStringList{"--reading-file", "1tp.csv"} << int(A::PrintReadingFile) << "";
        QTest::newRow("--reading without its text") << QStringList{"--reading"} << int(A::Fail) << "reading";
    }
    void actions() {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, contains);
        // The program's own path comes first, as in argv, so the row's arguments start at the
        // second place.
        const CommandLine c = parseCommandLine(QStringList{"/usr/bin/731"} + args, false);
        QCOMPARE(int(c.action), action);
        QVERIFY2(c.text.contains(contains), qPrintable(c.text));
        // Whatever the mistake, the usage text goes with the message. The word looked for is the
        // English one, which holds because the texts were asked for in English above.
        if (c.action == CommandLine::Action::Fail) QVERIFY(c.text.contains("Usage:"));
        // The expected text is fixed here rather than taken from a column, so another PrintReading
        // row would have to use the same text.
        if (c.action == CommandLine::Action::PrintReading) QCOMPARE(c.value, QStringLiteral("10分"));
    }

    // --remote [ADDRESS:]PORT: the loopback address unless one is named; names that would need a look-up
    // on the network, ports out of range and stray colons stop the start with a message.
    void remoteEndpoint_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("address"); // "" when refused
        QTest::addColumn<int>("port");
        QTest::newRow("port alone") << "8731"
                                    << "127.0.0.1" << 8731;
        QTest::newRow("every address") << "0.0.0.0:8000"
                                       << "0.0.0.0" << 8000;
        QTest::newRow("localhost") << "localhost:9000"
                                   << "127.0.0.1" << 9000;
        QTest::newRow("IPv6 in brackets") << "[::1]:8731"
                                          << "::1" << 8731;
        // Every spelling of an address that earlier versions read, in its usual spelling.
        QTest::newRow("IPv6 spelled long") << "[0:0::1]:8731"
                                           << "::1" << 8731;
        // In the short IPv4 form the last number fills all the bytes left over: 127.1 is 127, then
        // 1 spread over three bytes, which gives 127.0.0.1.
        QTest::newRow("IPv4 shortened") << "127.1:8731"
                                        << "127.0.0.1" << 8731;
        QTest::newRow("IPv6 with a zone") << "[fe80::1%lo]:8731"
                                          << "fe80::1%lo" << 8731;
        QTest::newRow("port 0") << "0"
                                << "" << 0;
        // One above the largest 16-bit port, 65535; cut to 16 bits it would turn into 0.
        QTest::newRow("port too large") << "65536"
                                        << "" << 0;
        QTest::newRow("signed port") << "+80"
                                     << "" << 0;
        // Refused because it would need a look-up, unlike localhost above, which is a name too but
        // stands for 127.0.0.1.
        QTest::newRow("host name") << "example.org:8731"
                                   << "" << 0;
        QTest::newRow("no port") << "192.168.1.2:"
                                 << "" << 0;
        // Without brackets the port cannot be told from the address: ::1:8731 is itself a valid
        // IPv6 address whose last group is 8731.
        QTest::newRow("IPv6 without brackets") << "::1:8731"
                                               << "" << 0;
        QTest::newRow("IPv4 out of range") << "256.1.1.1:8731"
                                           << "" << 0;
    }
    void remoteEndpoint() {
        QFETCH(QString, value);
        QFETCH(QString, address);
        QFETCH(int, port);
        const CommandLine c = parseCommandLine({"731", "--remote", value}, true);
        // An empty address marks a refused row. Such a row ends here, so its port column is only a
        // filler.
        if (address.isEmpty()) {
            QCOMPARE(int(c.action), int(CommandLine::Action::Fail));
            QVERIFY2(c.text.contains(QStringLiteral("--remote の値が読めません: ") + value),
                     qPrintable(c.text));
            return;
        }
        QCOMPARE(int(c.action), int(CommandLine::Action::Run));
        QVERIFY(c.remote);
        QCOMPARE(c.remoteAddress, address);
        QCOMPARE(int(c.remotePort), port);
        // Without the option the remote console stays unrequested, so the true seen above comes
        // from the option itself.
        QVERIFY(!parseCommandLine({"731"}, true).remote);
    }

    // Choices are held as ints with -1 for "not given", which works only while no enumerator and
    // no accepted screen number is -1.
    void boardOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("problem"); // a piece of the usage error, or "" when accepted
        QTest::addColumn<int>("scale");       // -1: not given
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<int>("background");
        using S = ProgramSettings::Scale;
        using B = ProgramSettings::Background;
        QTest::newRow("none") << QStringList{} << "" << -1 << -1 << false << -1;
        QTest::newRow("all four") << QStringList{"--board-scale", "1.5",          "--board-screen", "1",
                                                 "--fullscreen",  "--background", "green"}
                                  << "" << int(S::x1_5) << 1 << true << int(B::Green);
        // The other spelling, option and value joined by an equals sign, has to give the same
        // result as two separate arguments.
        QTest::newRow("fit, transparent") << QStringList{"--board-scale=fit", "--background=transparent"}
                                          << "" << int(S::Fit) << -1 << false << int(B::Transparent);
        QTest::newRow("scale 5") << QStringList{"--board-scale", "5"} << "--board-scale" << -1 << -1 << false
                                 << -1;
        // The expected piece leaves out the dashes, so the row does not depend on whether the
        // message writes them.
        QTest::newRow("scale without value")
            << QStringList{"--board-scale"} << "board-scale" << -1 << -1 << false << -1;
        // This has to be refused rather than passed on: the comparison with value_or(-1) would
        // show an accepted -1 as no screen given.
        QTest::newRow("screen -1") << QStringList{"--board-screen", "-1"} << "--board-screen" << -1 << -1
                                   << false << -1;
        QTest::newRow("screen x") << QStringList{"--board-screen", "x"} << "--board-screen" << -1 << -1
                                  << false << -1;
        QTest::newRow("background red")
            << QStringList{"--background", "red"} << "--background" << -1 << -1 << false << -1;
    }
    // Each option sets its choice for the run; a value that names nothing is a usage error naming it.
    void boardOptions() {
        QFETCH(QStringList, args);
        QFETCH(QString, problem);
        const CommandLine c = parseCommandLine(QStringList{"731"} + args, false);
        // Refused rows stop here; their remaining columns are never compared.
        if (!problem.isEmpty()) {
            QCOMPARE(int(c.action), int(CommandLine::Action::Fail));
            QVERIFY2(c.text.contains(problem), qPrintable(c.text));
            return;
        }
        QCOMPARE(int(c.action), int(CommandLine::Action::Run));
        // QTEST fetches the named column itself and needs the same type on both sides, hence the
        // cast to int. The choice is read only if it was given.
        QTEST(c.board.scale ? int(*c.board.scale) : -1, "scale");
        QTEST(c.board.screen.value_or(-1), "screen");
        QTEST(c.board.fullScreen, "fullScreen");
        QTEST(c.board.background ? int(*c.board.background) : -1, "background");
        // These Japanese texts do not depend on the row; they are checked again with each accepted
        // one.
        const CommandLine ja = parseCommandLine({"731", "--background", "red"}, true);
        QVERIFY(ja.text.contains(QStringLiteral("--background の値が正しくありません: red")));
        QVERIFY(
            parseCommandLine({"731", "--help"}, true).text.contains(QStringLiteral("--board-scale 倍率")));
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
        // A usage error exits with 2 and writes to standard error only, so a script reading
        // standard output gets nothing.
        QTest::newRow("unknown") << QStringList{"--bogus"} << 2 << false;
    }
    void printsWithoutDisplay() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(bool, toStdout);
        QProcess p;
        run(p, args);
        // Checked before the exit code, which means nothing if the program crashed.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
        QVERIFY2(toStdout ? !out.isEmpty() : out.isEmpty(), out.constData());
        if (!toStdout) QVERIFY(err.contains("Usage:"));
    }

    // The readings the announcement voice speaks, of a text and of each entry of a file, with the user's
    // dictionary in their configuration folder applied; no display is needed.
    void printsReadings() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("config/731")));
        QFile dict(dir.filePath(QStringLiteral("config/731/readings.txt")));
        QVERIFY(dict.open(QIODevice::WriteOnly));
        // A dictionary line is the written text, a tab and its reading.
        dict.write("山田橋\tヤマダバシ\n");
        dict.close();
        QFile tape(dir.filePath(QStringLiteral("1tp.csv")));
        QVERIFY(tape.open(QIODevice::WriteOnly));
        // Three entries, the middle one with an empty text: it has to keep its number in the
        // output, so that the fare line is still 3.
        tape.write("次は、山田橋です。,0,1\r\n,0,0\r\n運賃は300円です。,1,0\r\n");
        tape.close();

        QProcess p;
        // Counters change the plain readings of the digits: 4時 is ヨジ and 10分 is ジュップン.
        run(p, {"--reading", "4時10分"}, dir.filePath(QStringLiteral("config")));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("ヨジジュップン\n"));

        run(p, {"--reading-file", tape.fileName()}, dir.filePath(QStringLiteral("config")));
        QCOMPARE(p.exitCode(), 0);
        // Each line holds the entry's number, its text and its reading, parted by tabs. The
        // dictionary shows in ヤマダバシ, and the particle は is read ワ.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
                 QStringLiteral("1\t次は、山田橋です。\tツギワ、ヤマダバシデス。\n2\t\t\n"
                                "3\t運賃は300円です。\tウンチンワサンビャクエンデス。\n"));

        // A NUL in a damaged file is neither read nor the end of what is printed.
        QVERIFY(tape.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The length is given because a literal alone would end at its first NUL. Counted in
        // UTF-8, the first record takes 9 bytes and the second 10, as 時 is three bytes long.
        tape.write(QByteArray("\"\0\",0,0\r\n4時,0,0\r\n", 19));
        tape.close();
        run(p, {"--reading-file", tape.fileName()}, dir.filePath(QStringLiteral("config")));
        QCOMPARE(p.exitCode(), 0);
        // The NUL is printed back in the text column and its reading is empty; the second entry
        // still follows. The count is again 19: 5 bytes for the first line and 14 for the second.
        QCOMPARE(p.readAllStandardOutput(), QByteArray("1\t\0\t\n2\t4時\tヨジ\n", 19));

        // Marks that no voice says read as nothing; that is no missing synthesiser.
        run(p, {"--reading", "★★★"}, dir.filePath(QStringLiteral("config")));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("\n"));
        // An empty reading alone could also come from a failure, so silence on standard error is
        // part of the check.
        QVERIFY(p.readAllStandardError().isEmpty());

        run(p, {"--reading-file", dir.filePath(QStringLiteral("none.csv"))},
            dir.filePath(QStringLiteral("config")));
        // A file that cannot be read gives 1, apart from the 2 of a usage error.
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardOutput().isEmpty());
        QVERIFY(p.readAllStandardError().contains("none.csv"));
    }

  private:
    // Starts the program and waits for its end, so the caller can read exit code and output at
    // once. With no configHome, the configuration folder of whoever runs the tests stays in force.
    static void run(QProcess& p, const QStringList& args, const QString& configHome = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb"); // would fail at once if a window were made
        env.insert("LANG", "C.UTF-8");
        // LC_ALL would override LANG, and with it the language and encoding that the expected
        // texts rely on.
        env.remove("LC_ALL");
        if (!configHome.isEmpty()) env.insert("XDG_CONFIG_HOME", configHome);
        p.setProcessEnvironment(env);
        p.start(FB_BINARY_DIR "/app/731", args);
        // A failure here is recorded but leaves only this function; the caller's own checks still
        // follow.
        QVERIFY(p.waitForFinished(20000));
    }
};

// The test itself runs on a QCoreApplication, so it too works on a machine without a display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_commandline.moc"
