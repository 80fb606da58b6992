// The installed program: `cmake --install` into a temporary prefix holds every file a desktop
// application needs, the desktop entry and metainfo pass their validators, the installed programs print
// their help and version without a display, and the installed program started from the menu's folder in
// a prefix it cannot write keeps its settings in the user's configuration folder.
#include "options/SettingsRecord.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace {

// The desktop entry, the metainfo and the icons are all named after this one id, which the build
// hands in as a macro.
const QString kAppId = QStringLiteral(FB_APP_ID);

// `exitCode` stays -1 when the program could not be started, ran out of time or crashed, so a
// check against any expected code fails instead of passing by chance.
struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs `program` with no display: a window made by mistake would fail at once.
Run run(const QString& program, const QStringList& args, QProcessEnvironment env = {},
        const QString& folder = {}) {
    // An empty environment stands for "inherit". It has to be filled before the lines below edit
    // it, or the program would run with `QT_QPA_PLATFORM` and nothing else, not even a PATH. `env`
    // is a copy, so the caller's own environment is left alone.
    if (env.isEmpty()) env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // The xcb plugin needs an X server, which is gone with DISPLAY. With "offscreen" a program
    // that wrongly opens a window would go unnoticed.
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess p;
    p.setProcessEnvironment(env);
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.start(program, args);
    // False covers both a program that did not start and one still running after two minutes. The
    // second wait lets the killed process be collected before `p` is destroyed.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // `exitCode()` means something only after a normal exit, so a death by signal is turned into
    // -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Gives the value of the first line that starts with `key=`, whichever group it stands in. For
// "Exec" the prefix is five characters, so "Exec=731" gives "731"; a translated key such as
// "Name[ja]=" does not match "Name". An unreadable file and a missing key both give an empty
// string.
QString desktopValue(const QString& file, const QString& key) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + '=')) return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    return {};
}

// Root may write anywhere, so the program runs as an ordinary user there to meet a folder it cannot write.
QStringList asOrdinaryUser(const QString& program) {
    // The first entry is what to start and the rest are its arguments, so callers use `first()`
    // and `mid(1)` in both cases.
    if (geteuid() != 0) return {program};
    // setpriv replaces itself with the program, so the process id that QProcess reports is still
    // the program's own. `catchesTerm` and the SIGTERM sent by the tests depend on that.
    // `--clear-groups` drops root's supplementary groups, which could otherwise still give access.
    return {QStringLiteral("setpriv"),
            QStringLiteral("--reuid=nobody"),
            QStringLiteral("--regid=nogroup"),
            QStringLiteral("--clear-groups"),
            QStringLiteral("--"),
            program};
}

// The signal mask of `pid` that it catches, from /proc: the program is ready for a TERM once it is caught.
bool catchesTerm(qint64 pid) {
    // The entry is gone once the process has ended; that counts as "not caught".
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    // SigCgt is a hexadecimal mask of the signals for which the process has installed a handler.
    const QRegularExpression caught(QStringLiteral("SigCgt:\\s*([0-9a-f]+)"));
    const QRegularExpressionMatch m = caught.match(QString::fromLatin1(f.readAll()));
    // Signal n is bit n-1 of the mask. SIGTERM is 15, so its bit is 0x4000: a mask of 0x4002 means
    // that signals 2 and 15 are caught, and the result is true.
    return m.hasMatch() && (m.captured(1).toULongLong(nullptr, 16) & (1ull << (SIGTERM - 1)));
}

} // namespace

// One installation, made by `initTestCase`, serves all the tests. Qt Test runs the slots in the
// order they are declared, and `keepsItsSettingsInTheConfigurationFolder` takes the write
// permission from the prefix until `cleanupTestCase`, so tests placed after it may only read the
// tree.
class InstallTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dest;
    // Stays empty when the installation fails, which `cleanupTestCase` takes to mean that there is
    // nothing to give back.
    QString m_root; // the prefix inside the destination

    // Maps a path below the prefix to its place in the temporary folder: with a prefix of /usr,
    // "bin/731" becomes "<destination>/usr/bin/731".
    QString installed(const QString& relative) const { return m_root + u'/' + relative; }

  private slots:
    void initTestCase() {
        QVERIFY(m_dest.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of the configured prefix. The files land in the temporary
        // folder while paths written into them, such as the desktop entry's Path, keep the real
        // prefix.
        env.insert("DESTDIR", m_dest.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(FB_CMAKE_COMMAND), {"--install", FB_BINARY_DIR});
        QVERIFY(p.waitForFinished(120000));
        // A failure here makes Qt Test skip the test functions, so none of them meets a
        // half-installed tree.
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // The two parts are joined without a slash, so the prefix must be an absolute path.
        m_root = m_dest.path() + QStringLiteral(FB_INSTALL_PREFIX);
    }

    // Lists what was installed, relative to the prefix, and looks up each expected name in that
    // list. Further files below the prefix are accepted, apart from shell scripts.
    void installsEveryFile() {
        QStringList files;
        // The walk starts at the destination and not at `m_root`, as a file installed outside the
        // prefix could not be seen otherwise.
        QDirIterator it(m_dest.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(path.startsWith(m_root + u'/'), qPrintable(path)); // nothing outside the prefix
            // The extra character dropped is the slash after the prefix, so the entries read like
            // "bin/731".
            files << path.mid(m_root.size() + 1);
        }
        QStringList expected{"bin/731",
                             "bin/hy3tool",
                             "share/applications/" + kAppId + ".desktop",
                             "share/metainfo/" + kAppId + ".metainfo.xml",
                             "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
                             "share/man/man1/731.1",
                             "share/man/man1/hy3tool.1",
                             "share/doc/fareboard/README.md",
                             "share/doc/fareboard/copyright",
                             "share/doc/fareboard/docs/hy3tool.md",
                             "share/fareboard/samples/routes/123.hy3",
                             "share/fareboard/samples/routes/123tp.csv",
                             "share/fareboard/samples/routes/7.hy3",
                             "share/fareboard/samples/plugins/standard.4SP",
                             "share/fareboard/translations/hy3tool_ja.qm",
                             FB_REMOTE_MODULE_DIR "/fareboard-remote.so",
                             FB_REMOTE_MODULE_DIR "/fareboard-sound.so"};
        // `iconsHaveTheirSizes` repeats this list of sizes; a new size belongs in both.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId);
        for (const QString& f : expected)
            QVERIFY2(files.contains(f), qPrintable(f + " is not installed"));
        // Every shipped voice and sample sound, with nothing of the source tree's scripts.
        for (const QString& folder : {QStringLiteral("data/voices"), QStringLiteral("samples/sounds")}) {
            // The source folder itself is the list of what to expect, so a new voice or sound is
            // covered without a change here.
            QDirIterator source(FB_SOURCE_DIR "/" + folder, QDir::Files, QDirIterator::Subdirectories);
            const QString target =
                folder == u"data/voices" ? "share/fareboard/voices" : "share/fareboard/samples/sounds";
            while (source.hasNext()) {
                // Cuts the source folder and `folder` but keeps the slash that follows. A file
                // "data/voices/a/b.wav" leaves "/a/b.wav", which can be put straight after
                // `target`.
                const QString relative =
                    source.next().mid(QStringLiteral(FB_SOURCE_DIR "/").size() + folder.size());
                QVERIFY2(files.contains(target + relative), qPrintable(target + relative));
            }
        }
        // This looks at the whole installation. Since the loop above demands every file of the two
        // source folders, a script placed in one of them fails one check or the other.
        QVERIFY(files.filter(QRegularExpression("\\.sh$")).isEmpty());
    }

    // The documents' pictures and the links between them still resolve in the installed folder.
    void documentLinksResolve() {
        QDirIterator it(installed("share/doc/fareboard"), {"*.md"}, QDir::Files,
                        QDirIterator::Subdirectories);
        // Captures the target of a Markdown link that ends in .png or .md, for example
        // "pictures/a.png" from "](pictures/a.png)". A colon or a # may not occur in it, which
        // leaves out web addresses and links to a heading.
        const QRegularExpression link(QStringLiteral("\\]\\(([^)#:]+\\.(?:png|md))\\)"));
        int pictures = 0;
        while (it.hasNext()) {
            const QString md = it.next();
            QFile f(md);
            QVERIFY(f.open(QIODevice::ReadOnly));
            for (const auto& m : link.globalMatch(QString::fromUtf8(f.readAll()))) {
                // A relative link is resolved from the folder of the document that holds it, not
                // from the test's working directory.
                const QString target = QFileInfo(md).dir().filePath(m.captured(1));
                if (m.captured(1).startsWith("samples/")) continue; // the samples live under share/fareboard
                QVERIFY2(QFile::exists(target), qPrintable(md + ": " + m.captured(1)));
                // The comparison adds 1 for a picture and 0 for a document.
                pictures += target.endsWith(".png");
            }
        }
        // Without this the test would pass when no document was found or the pattern no longer
        // matched anything.
        QVERIFY(pictures > 0);
    }

    void iconsHaveTheirSizes() {
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            // A file that is missing or cannot be decoded gives a null image of size 0x0. The size
            // check then fails and returns before a pixel is read.
            const QImage icon(
                installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId)));
            QCOMPARE(icon.size(), QSize(size, size));
            QVERIFY(icon.hasAlphaChannel());
            // Transparent corners round an opaque board.
            QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
            // The centre of the 16-pixel icon, for instance, is pixel 8,8.
            QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        }
        QFile svg(installed("share/icons/hicolor/scalable/apps/" + kAppId + ".svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray text = svg.readAll();
        // Only the text is looked at: the XML declaration must be the very first bytes, and an svg
        // element must open and close.
        QVERIFY(text.startsWith("<?xml") && text.contains("<svg") && text.contains("</svg>"));
    }

    // The file to check is the last argument of each row, given relative to the prefix.
    // `validatorsAccept` makes just that argument absolute, so a new row must keep the file last.
    void validatorsAccept_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("desktop entry")
            << "desktop-file-validate" << QStringList{"share/applications/" + kAppId + ".desktop"};
        QTest::newRow("metainfo") << "appstreamcli"
                                  << QStringList{"validate", "--no-net", "--pedantic",
                                                 "share/metainfo/" + kAppId + ".metainfo.xml"};
    }
    void validatorsAccept() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        args.last() = installed(args.last());
        // The validators are found through PATH. One that is not installed gives exit code -1 and
        // fails the test; it is not skipped.
        const Run r = run(program, args);
        QVERIFY2(r.exitCode == 0, (r.out + r.err).constData());
        // A validator that ends with 0 but prints "warning" on either stream is refused as well.
        QVERIFY2(!r.out.contains("warning") && !r.err.contains("warning"), (r.out + r.err).constData());
    }

    // The menu starts the program in the installed sample routes, where route 123 lives.
    void menuEntryStartsInTheSamples() {
        const QString entry = installed("share/applications/" + kAppId + ".desktop");
        QCOMPARE(desktopValue(entry, "Exec"), QStringLiteral("731"));
        QCOMPARE(desktopValue(entry, "Icon"), kAppId);
        const QString path = desktopValue(entry, "Path");
        // The entry names the final prefix, without the temporary folder. The next two checks
        // therefore put the destination in front to find the files.
        QCOMPARE(path, QStringLiteral(FB_INSTALL_PREFIX "/share/fareboard/samples/routes"));
        QVERIFY(QFile::exists(m_dest.path() + path + "/123.hy3"));
        QVERIFY(QFile::exists(m_dest.path() + path + "/123tp.csv"));
    }

    // `out` is a piece of text to find on standard output and counts only when the expected exit
    // code is 0; the error rows leave it empty.
    void programsPrintWithoutDisplay_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::newRow("731 --version")
            << "bin/731" << QStringList{"--version"} << "C.UTF-8" << 0 << "731 " FB_VERSION;
        QTest::newRow("731 --help") << "bin/731" << QStringList{"--help"} << "C.UTF-8" << 0 << "--version";
        QTest::newRow("hy3tool --help")
            << "bin/hy3tool" << QStringList{"--help"} << "C.UTF-8" << 0 << "hy3tool import STOPS.csv";
        QTest::newRow("hy3tool --version")
            << "bin/hy3tool" << QStringList{"--version"} << "C.UTF-8" << 0 << "hy3tool " FB_VERSION;
        // The Japanese messages come from the installed translation.
        QTest::newRow("hy3tool --help in Japanese")
            << "bin/hy3tool" << QStringList{"--help"} << "ja_JP.UTF-8" << 0 << QStringLiteral("使い方:");
        QTest::newRow("hy3tool unknown option")
            << "bin/hy3tool" << QStringList{"--frobnicate"} << "C.UTF-8" << 2 << "";
        QTest::newRow("hy3tool unknown option in Japanese")
            << "bin/hy3tool" << QStringList{"--frobnicate"} << "ja_JP.UTF-8" << 2 << "";
    }
    void programsPrintWithoutDisplay() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, lang);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL outranks LC_MESSAGES, and both outrank LANG. Left in place, a value from the
        // tester's own session would decide the language instead of the row.
        env.remove("LC_ALL");
        env.remove("LC_MESSAGES");
        env.insert("LANG", lang);
        const Run r = run(installed(program), args, env);
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0) {
            QVERIFY2(QString::fromUtf8(r.out).contains(out), r.out.constData());
        } else {
            // A wrong option: the problem, then the usage, on standard error only.
            QVERIFY(r.out.isEmpty());
            const QString err = QString::fromUtf8(r.err);
            QVERIFY2(err.contains("--frobnicate"), r.err.constData());
            // The usage heading is expected in the row's language, so the translation has to be
            // loaded before the options are judged.
            QVERIFY2(
                err.contains(lang.startsWith("ja") ? QStringLiteral("使い方:") : QStringLiteral("usage:")),
                r.err.constData());
        }
    }

    // Started from the menu's folder in a prefix that it cannot write, with a fresh home: after a quit
    // the settings are whole in the configuration folder and nothing is left beside the program; the
    // next start reads them back.
    void keepsItsSettingsInTheConfigurationFolder() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // QTemporaryDir makes a folder that only its owner may enter. Others may now read and
        // enter it, but writing stays with the owner.
        QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                       QFile::ExeGroup));
        // As root the program is run as nobody, who must own the home to create the configuration
        // folder in it.
        if (geteuid() == 0) QCOMPARE(QProcess::execute("chown", {"nobody:nogroup", home.path()}), 0);
        // The destination is private too. When the tests run as root, nobody has to pass through
        // it to reach the program, here and in `opensItsRemoteModule`.
        QVERIFY(QFile::setPermissions(m_dest.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadOther | QFile::ExeOther |
                                                         QFile::ReadGroup | QFile::ExeGroup));
        // With no write permission anywhere below the prefix, the sample folder that the program
        // starts in cannot take its settings.
        QCOMPARE(QProcess::execute("chmod", {"-R", "a-w", m_root}), 0);
        // `startAndQuit` removes XDG_CONFIG_HOME, so the configuration folder is the default one,
        // .config below HOME.
        const QString settings = home.path() + "/.config/731/731.in4";
        const QString routes = m_root + "/share/fareboard/samples/routes";

        // True only when the program started, ended by itself within 20 seconds of the SIGTERM and
        // returned 0. It waits up to 200 times 100 ms for the handler, because a SIGTERM that is
        // not yet caught simply kills the process. The result is returned and checked by the
        // caller, as a QVERIFY in here would leave only the lambda.
        auto startAndQuit = [&] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("HOME", home.path());
            env.remove("XDG_CONFIG_HOME");
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.insert("LANG", "C.UTF-8");
            QProcess p;
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(routes);
            const QStringList command = asOrdinaryUser(installed("bin/731"));
            p.start(command.first(), command.mid(1));
            if (!p.waitForStarted(20000)) return false;
            // Quit as the desktop session does at logout: the program shuts down as after "はい".
            for (int i = 0; i < 200 && !catchesTerm(p.processId()); ++i)
                QTest::qWait(100);
            ::kill(pid_t(p.processId()), SIGTERM);
            // A message box would hold the program open: it must end by itself.
            const bool ended = p.waitForFinished(20000);
            // A program that is stuck is ended by force, so that it does not run on beside the
            // rest of the test; the result is still false.
            if (!ended) {
                p.kill();
                p.waitForFinished();
            }
            // Death by the signal itself is reported as CrashExit, so this also shows that the
            // program handled the SIGTERM.
            return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };

        QVERIFY(startAndQuit());
        QFile first(settings);
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray bytes = first.readAll();
        first.close();
        // The exact length shows that the file was written to its end. A change to the size of the
        // saved settings has to be followed here.
        QCOMPARE(bytes.size(), 608);
        QVERIFY(!QFile::exists(installed("bin/731.in4")));

        // The second start reads the file: a colour changed in it comes back at the next save.
        SettingsRecord record;
        // The record starts from what the program wrote, so the colour is the only setting that
        // differs at the second start.
        QVERIFY(decodeSettings(bytes, record));
        record.digits.backColor = 0x123456;
        QVERIFY(QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QFile changed(settings);
        // Opening an existing file for writing empties it but keeps its owner, so the program, run
        // as nobody under root, can still save to it.
        QVERIFY(changed.open(QIODevice::WriteOnly));
        changed.write(encodeSettings(record));
        changed.close();
        QVERIFY(startAndQuit());
        QFile second(settings);
        QVERIFY(second.open(QIODevice::ReadOnly));
        SettingsRecord again;
        QVERIFY(decodeSettings(second.readAll(), again));
        // A second start that ignored the file would save its own colour over this one when it
        // quits.
        QCOMPARE(again.digits.backColor, 0x123456);
    }

    // The installed program opens the remote console's module from the install tree's module folder.
    void opensItsRemoteModule() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        if (geteuid() == 0) QCOMPARE(QProcess::execute("chown", {"nobody:nogroup", home.path()}), 0);
        // Listening on port 0 lets the system pick a free port. The probe is closed again so that
        // the program can take that port.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.remove("XDG_CONFIG_HOME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        const QStringList command = asOrdinaryUser(installed("bin/731"));
        // The program's own options go last, after setpriv's options and the program name when the
        // test runs as root.
        p.start(command.first(),
                command.mid(1) + QStringList{"--remote", QStringLiteral("127.0.0.1:%1").arg(port)});
        QVERIFY(p.waitForStarted(20000));
        QByteArray reply;
        // Tries again for up to 30 seconds, as the program may not be listening yet. Each try uses
        // a new socket, and the first byte received ends the polling, so `reply` holds the answer
        // of one connection.
        const bool served = QTest::qWaitFor(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port);
                if (!s.waitForConnected(200)) return false;
                s.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                // Reads until the first line is complete or nothing arrives for two seconds; the
                // status line is all that is judged below.
                while (s.waitForReadyRead(2000) && !reply.contains("\r\n"))
                    reply += s.readAll();
                return !reply.isEmpty();
            },
            30000);
        for (int i = 0; i < 200 && !catchesTerm(p.processId()); ++i)
            QTest::qWait(100);
        ::kill(pid_t(p.processId()), SIGTERM);
        // The program is ended before the checks, as a failing QVERIFY returns at once and would
        // leave it running.
        if (!p.waitForFinished(20000)) p.kill();
        QVERIFY2(served, p.readAllStandardError().constData());
        QVERIFY2(reply.startsWith("HTTP/1.1 200 OK"), reply.constData());
    }

    // The Debian package depends on the runtime section of the package list and nothing else, and that
    // covers every library the installed programs link.
    void debianPackageDependsOnTheRuntimePackages() {
        // The list is divided by lines of the form "# [name]". Names are gathered from the "#
        // [runtime]" heading to the next heading; blank lines and other lines starting with # are
        // passed over.
        QFile list(FB_SOURCE_DIR "/scripts/packages.txt");
        QVERIFY(list.open(QIODevice::ReadOnly));
        QStringList runtime;
        bool inRuntime = false;
        for (const QByteArray& raw : list.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            // Headings start with # too, so they must be recognised before the comment test below.
            if (line.startsWith("# ["))
                inRuntime = line.startsWith("# [runtime]");
            else if (inRuntime && !line.isEmpty() && !line.startsWith('#'))
                runtime << line;
        }
        // Guards against a renamed heading or a misread file, which would leave little or nothing
        // to compare.
        QVERIFY(runtime.size() > 5);

        QTemporaryDir out;
        const Run cpack =
            run(QStringLiteral(FB_CPACK_COMMAND),
                {"-G", "DEB", "--config", FB_BINARY_DIR "/CPackConfig.cmake", "-B", out.path()});
        QVERIFY2(cpack.exitCode == 0, (cpack.out + cpack.err).constData());
        const QStringList debs = QDir(out.path()).entryList({"*.deb"});
        QCOMPARE(debs.size(), 1);
        // With two fields asked for, dpkg-deb prints each as "Name: value" on a line of its own.
        const Run fields = run("dpkg-deb", {"-f", out.filePath(debs.first()), "Package", "Depends"});
        QCOMPARE(fields.exitCode, 0);
        QVERIFY2(fields.out.startsWith("Package: fareboard\n"), fields.out.constData());
        const QString depends =
            QString::fromUtf8(fields.out).section(QStringLiteral("Depends: "), 1).trimmed();
        // Lists compare entry by entry, so the package must name its dependencies in the same
        // order as the file, and without version limits.
        QCOMPARE(depends.split(QStringLiteral(", ")), runtime);
        QVERIFY(!depends.contains("-dev"));

        // The two modules are files with library lists of their own; what they need does not show
        // in that of bin/731.
        for (const QString program : {"bin/731", "bin/hy3tool", FB_REMOTE_MODULE_DIR "/fareboard-remote.so",
                                      FB_REMOTE_MODULE_DIR "/fareboard-sound.so"}) {
            // The NEEDED entries name the libraries that a file links directly, not those that its
            // libraries pull in.
            const Run elf = run("readelf", {"-d", installed(program)});
            QCOMPARE(elf.exitCode, 0);
            const QRegularExpression needed(
                QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
            for (const auto& m : needed.globalMatch(QString::fromUtf8(elf.out))) {
                // A cache line reads "libz.so.1 (libc6,x86-64) => /lib/...". The " (" after the
                // name keeps grep from accepting a longer one, and sed leaves the path. The
                // pipeline's exit code is that of sed, so a library that was not found shows as an
                // empty path.
                const Run ldconfig =
                    run("sh", {"-c", "ldconfig -p | grep -m1 '" + m.captured(1) + " (' | sed 's/.*=> //'"});
                const QString path = QString::fromUtf8(ldconfig.out).trimmed();
                QVERIFY2(!path.isEmpty(), qPrintable(m.captured(1)));
                // dpkg knows a library by the path it installed, which on a merged /usr may lack "/usr".
                QString package;
                const QString real = QFileInfo(path).canonicalFilePath();
                // For a link /lib/libz.so.1 to /usr/lib/libz.so.1.3 the tries are the link, the
                // real file and /lib/libz.so.1.3, ending at the first that dpkg knows.
                for (const QString& candidate :
                     {path, real, QString(real).remove(QRegularExpression("^/usr"))}) {
                    // dpkg answers "package:architecture: path" or "package: path"; the text
                    // before the first colon is the package in both forms.
                    const Run owner = run("dpkg", {"-S", candidate});
                    if (owner.exitCode == 0) {
                        package = QString::fromUtf8(owner.out).section(u':', 0, 0);
                        break;
                    }
                }
                // When no candidate is known, `package` is empty and this fails. Each package that
                // owns a linked library must be listed itself; being drawn in by another one is
                // not enough.
                QVERIFY2(runtime.contains(package),
                         qPrintable(program + " links " + m.captured(1) + " of " + package));
            }
        }
    }

    // Qt Test calls this after failed tests as well, and before `m_dest` is destroyed and deletes
    // its folder.
    void cleanupTestCase() {
        // The prefix was made read-only; give it back so that the temporary folder can go.
        if (!m_root.isEmpty()) QProcess::execute("chmod", {"-R", "u+w", m_dest.path()});
    }
};

// Only a QCoreApplication is made, so the test itself needs no display; QImage works without a GUI
// application.
QTEST_GUILESS_MAIN(InstallTest)
#include "test_install.moc"
