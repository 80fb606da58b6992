// hy3tool's GTFS commands as people run them: the files they write, the listing, and bad feeds, each
// answered with a message naming the file and line, exit status 2 and nothing written.

#include "gtfsfixture.h"
#include "sound/tapefile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <unistd.h>

using gtfsfixture::Files;

namespace {

struct Run {
    int exit = -1;
    QString out;
    QString err;
};

// A folder that its owner may change and anyone else may enter and list.
constexpr QFile::Permissions kOpenToOthers =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;

// The tool as another user can run it. A build folder may lie where only its owner may enter (a fresh
// temporary folder is so): then a copy in a folder that anyone may enter, its translation beside it.
QString toolForOthers() {
    static QTemporaryDir copies;
    static const QString path = [] {
        const QFileInfo tool(QStringLiteral(HY3TOOL));
        const QString to = copies.filePath(tool.fileName());
        if (!QFile::setPermissions(copies.path(), kOpenToOthers) || !QFile::copy(tool.filePath(), to))
            return QString();
        const QString translation = QStringLiteral("hy3tool_ja.qm");
        QFile::copy(tool.dir().filePath(translation), copies.filePath(translation));
        return to;
    }();
    return path.isEmpty() ? QStringLiteral(HY3TOOL) : path;
}

// `fileSizeLimit` > 0: as under `prlimit --fsize`, no file may grow beyond that many bytes.
// `asOther`: run by a user other than the superuser (nobody, where the tests run as the superuser), for
// whom permissions count.
Run hy3tool(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8"),
            rlim_t fileSizeLimit = 0, bool asOther = false) {
    QProcess p;
    if (fileSizeLimit || asOther)
        p.setChildProcessModifier([fileSizeLimit, asOther] {
            if (fileSizeLimit) {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (asOther && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", locale);
    env.insert("LANG", locale);
    p.setProcessEnvironment(env);
    p.start(asOther && ::geteuid() == 0 ? toolForOthers() : QStringLiteral(HY3TOOL), args);
    if (!p.waitForFinished(60000)) qFatal("hy3tool did not finish");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestGtfsTool : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_count = 0;
    QString fresh(const QString& stem) {
        return m_dir.filePath(QStringLiteral("%1%2").arg(stem).arg(++m_count));
    }

  private slots:
    void importTheRealFeed() {
        const QString out = fresh("out");
        const Run r = hy3tool({"import-gtfs", gtfsfixture::realFeed(), "--route", "1", "--pattern=6",
                               "--number", "00100", "--out", out});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains("100.hy3: 19 stops, 171 fares, 0 pairs without a fare"), qPrintable(r.out));
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{"100.hy3", "100tp-readings.txt", "100tp.csv"}));
        const Run check = hy3tool({"check", out + "/100.hy3"});
        QCOMPARE(check.exit, 0);
        QVERIFY(check.out.contains("start sections accepted: 1 to 18"));
        QVERIFY(tapefile::readTape(tapefile::tapePath(out, "100")).ok());

        const Run list = hy3tool({"gtfs-routes", gtfsfixture::realFeed()});
        QCOMPARE(list.exit, 0);
        QVERIFY2(list.out.contains(
                     "  pattern 6: direction 1, 157 trips, 19 stops, 宇都宮駅東口 → 芳賀・高根沢工業団地"),
                 qPrintable(list.out));
    }

    // A pair without a rule still imports, with a warning that names both stops.
    void warningsGoToStandardError() {
        Files f = gtfsfixture::base();
        f["fare_rules.txt"] = "fare_id,route_id,origin_id,destination_id\nF150,R1,Z1,Z1\nF200,R1,Z1,Z2\n";
        const QString feed = fresh("feed"), out = fresh("out");
        QVERIFY(gtfsfixture::writeFolder(feed, f));
        const Run r = hy3tool({"import-gtfs", feed, "--route", "R1", "--number", "7", "--out", out});
        QCOMPARE(r.exit, 0);
        QVERIFY2(r.err.contains("warning: no fare rule from stop 3 \"中央町\" to stop 4 \"中央病院\""),
                 qPrintable(r.err));
        QVERIFY(r.out.contains("1 pairs without a fare"));
    }

    // Ids, names and folders holding "%1" are shown as they are, and the numbers after them still show.
    void textsWithPercentSigns() {
        Files f = gtfsfixture::base();
        for (const char* file : {"routes.txt", "trips.txt", "fare_rules.txt"})
            f[file].replace("R1,", "R%2,");
        f["stops.txt"].replace("A,駅前,", "A,駅%1前,");
        f["fare_rules.txt"].replace("F150,R%2,Z1,Z1\n", "");
        const QString feed = fresh("feed"), out = fresh("out%1");
        QVERIFY(gtfsfixture::writeFolder(feed, f));
        const Run r = hy3tool({"import-gtfs", feed, "--route", "R%2", "--number", "7", "--out", out});
        QCOMPARE(r.exit, 0);
        QVERIFY2(
            r.out.startsWith("route R%2, pattern 1 (direction 0, 駅%1前 → 中央病院, bound for 中央病院)\n" +
                             out + "/7.hy3: 4 stops, 5 fares, 1 pairs without a fare\n" + out +
                             "/7tp.csv: 4 announcements\n"),
            qPrintable(r.out));
        QVERIFY2(r.err.contains("no fare rule from stop 1 \"駅%1前\" to stop 2 \"市役所前\"; the fare is 0"),
                 qPrintable(r.err));
        const Run list = hy3tool({"gtfs-routes", feed});
        QVERIFY2(list.out.contains(
                     "  pattern 1: direction 0, 1 trips, 4 stops, 駅%1前 → 中央病院 (first trip T1)"),
                 qPrintable(list.out));
    }

    void badInput_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        const QStringList route{"--route", "R1"};
        Files f = gtfsfixture::base();
        f.remove("stops.txt");
        QTest::newRow("missing file") << f << route << "stops.txt: is missing from the feed";
        f = gtfsfixture::base();
        f["stops.txt"] = "id,stop_name\nA,駅前\n";
        QTest::newRow("missing column") << f << route << "stops.txt, line 1: there is no column \"stop_id\"";
        f = gtfsfixture::base();
        f["stops.txt"].replace("C,中央町,", "C,\x92\x86\x89\x9B\x92\xAC,"); // 中央町 in Shift-JIS
        QTest::newRow("name not UTF-8") << f << route << "stops.txt, line 4: stop_name is not UTF-8 text";
        f = gtfsfixture::base();
        f["stop_times.txt"] = "trip_id,stop_id,stop_sequence\nT1,A,1\nT1,B,2\nT1,X9,3\n";
        QTest::newRow("unknown stop")
            << f << route << "stop_times.txt, line 4: stop_id \"X9\" is not in stops.txt";
        QTest::newRow("route without trips")
            << gtfsfixture::base() << QStringList{"--route", "R2"} << "trips.txt: route \"R2\" has no trip";
        QTest::newRow("unknown route")
            << gtfsfixture::base() << QStringList{"--route", "R9"} << "routes.txt: there is no route \"R9\"";
        f = gtfsfixture::base();
        f["fare_rules.txt"] = "fare_id,route_id\nF150,\"R1\n";
        QTest::newRow("quote never closed")
            << f << route << "fare_rules.txt, line 2: a quoted value is never closed";
        f = gtfsfixture::base();
        f["fare_rules.txt"] = "fare_id,route_id\nF999,R1\n";
        QTest::newRow("unknown fare") << f << route << "fare_rules.txt, line 2: fare_id \"F999\" is not in";
        f = gtfsfixture::base();
        f["fare_attributes.txt"] = "fare_id,price\nF150,150\nF200,百\n";
        QTest::newRow("price not a number") << f << route << "fare_attributes.txt, line 3: price \"百\"";
        f = gtfsfixture::base();
        f["fare_attributes.txt"] = "fare_id,price\nF150,150\nF200,40000\n";
        QTest::newRow("fare beyond 32767") << f << route
                                           << "fare_attributes.txt, line 3: the fare from \"駅前\" to "
                                              "\"中央町\" is 40000 yen; the board holds at most 32767";
        QTest::newRow("no such pattern")
            << gtfsfixture::base() << QStringList{"--route", "R1", "--pattern", "2"} << "has 1 patterns";
        QTest::newRow("no such trip")
            << gtfsfixture::base() << QStringList{"--route", "R1", "--trip", "T7"} << "no trip \"T7\"";
    }
    void badInput() {
        QFETCH(Files, files);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        for (bool zipped : {false, true}) {
            const QString feed = fresh(zipped ? "feed.zip" : "feed");
            QVERIFY(zipped ? gtfsfixture::writeZip(feed, files) : gtfsfixture::writeFolder(feed, files));
            const QString out = fresh("out");
            const Run r =
                hy3tool(QStringList{"import-gtfs", feed, "--number", "100", "--out", out} + options);
            QCOMPARE(r.exit, 2);
            QVERIFY2(r.err.contains(message), qPrintable(r.err));
            QVERIFY(!QFileInfo::exists(out));
        }
    }

    // Feeds that are not feeds, and a file above the bound, leave an existing output exactly as it was.
    void notAFeed() {
        const QString out = fresh("out");
        QDir().mkpath(out);
        QFile old(out + "/100.hy3");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();

        const QString junk = fresh("junk") + ".zip";
        QFile j(junk);
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write("this is not an archive at all\n");
        j.close();
        Run r = hy3tool({"import-gtfs", junk, "--route", "R1", "--number", "100", "--out", out});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(junk + ": is not a zip archive"), qPrintable(r.err));

        // An archive whose entry is damaged: the entry is named, and what is wrong with it.
        const QString damaged = fresh("damaged") + ".zip";
        QVERIFY(gtfsfixture::writeZip(damaged, gtfsfixture::base()));
        QByteArray zip = gtfsfixture::readAll(damaged);
        const qsizetype name = zip.indexOf("stop_times.txt");
        QVERIFY(name > 30);
        zip.replace(name + 20, 24, QByteArray(24, '\xFF'));
        QFile d(damaged);
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write(zip);
        d.close();
        r = hy3tool({"import-gtfs", damaged, "--route", "R1", "--number", "100", "--out", out});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("stop_times.txt: is damaged") ||
                     r.err.contains("stop_times.txt: fails its zip checksum"),
                 qPrintable(r.err));

        // 200 MB and one byte, as a sparse file: refused before it is read.
        const QString feed = fresh("feed");
        QVERIFY(gtfsfixture::writeFolder(feed, gtfsfixture::base()));
        QFile big(feed + "/stop_times.txt");
        QVERIFY(big.open(QIODevice::ReadWrite));
        QVERIFY(big.resize(200LL * 1024 * 1024 + 1));
        big.close();
        r = hy3tool({"import-gtfs", feed, "--route", "R1", "--number", "100", "--out", out});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("stop_times.txt: 209715201 bytes is more than the 200 MB"),
                 qPrintable(r.err));
        r = hy3tool({"gtfs-routes", feed});
        QCOMPARE(r.exit, 2);

        r = hy3tool({"gtfs-routes", "/nonexistent/feed.zip"});
        QCOMPARE(r.exit, 2);
        QVERIFY(r.err.contains("does not exist"));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"100.hy3"});
        QCOMPARE(gtfsfixture::readAll(out + "/100.hy3"), QByteArray("old"));
    }

    // A file size limit that the fare data file runs into after its two companions were written: an
    // error with the reason, the old three files as they were, and no temporary left of this run.
    void fileSizeLimit() {
        const QString out = fresh("out");
        QDir().mkpath(out);
        const QStringList names{"100.hy3", "100tp-readings.txt", "100tp.csv"};
        for (const QString& name : names) {
            QFile old(out + u'/' + name);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        const Run r =
            hy3tool({"import-gtfs", gtfsfixture::realFeed(), "--route", "1", "--number", "100", "--out", out},
                    "C.UTF-8", 3000);
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("100.hy3: cannot be written: the disk is full"), qPrintable(r.err));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), names);
        for (const QString& name : names)
            QCOMPARE(gtfsfixture::readAll(out + u'/' + name), QByteArray("old"));
    }

    // What a run ended by a signal or a power cut leaves under temporary names (the temporaries, and the
    // safe writer's own temporary of one it was writing) is cleared by the next run; other names stay.
    void leftoversOfAStoppedRun() {
        const QString out = fresh("out");
        QDir().mkpath(out);
        const QStringList left{"100.hy3.Ab3dE9", "100.hy3.Ab3dE9.Xy7Pq2", "100tp.csv.K1WdfU.Dy0P2w"};
        const QStringList kept{"100.hy3.backup", "100.hy3.Ab3dE9.notes"};
        for (const QString& name : left + kept) {
            QFile f(out + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("part");
        }
        const Run r = hy3tool(
            {"import-gtfs", gtfsfixture::realFeed(), "--route", "1", "--number", "100", "--out", out});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        QStringList expected = kept + QStringList{"100.hy3", "100tp-readings.txt", "100tp.csv"};
        expected.sort();
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), expected);
    }

    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no route") << QStringList{"import-gtfs", "f", "--number", "1", "--out", "o"}
                                  << "--route is missing";
        QTest::newRow("bad number") << QStringList{"import-gtfs", "f",      "--route", "1",
                                                   "--number",    "123456", "--out",   "o"}
                                    << "--number needs a route number of 1 to 5 digits";
        QTest::newRow("pattern and trip")
            << QStringList{"import-gtfs", "f", "--route",  "1", "--pattern", "1",
                           "--trip",      "t", "--number", "1", "--out",     "o"}
            << "not both";
        QTest::newRow("unknown option")
            << QStringList{"gtfs-routes", "--verbose"} << "unknown option \"--verbose\"";
    }
    void usage() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = hy3tool(args);
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // A feed file that cannot be read, and an output that cannot be written, are named with the reason, in
    // one language: English, or Japanese under a Japanese locale, never the two mixed.
    void filesThatCannotBeUsed() {
        const QString feed = fresh("feed");
        QVERIFY(gtfsfixture::writeFolder(feed, gtfsfixture::base()));
        QFile::remove(feed + "/stops.txt");
        QVERIFY(QProcess::execute("mkfifo", {feed + "/stops.txt"}) == 0);
        const QStringList args{"import-gtfs", feed, "--route", "R1", "--number", "1", "--out", fresh("out")};
        Run r = hy3tool(args);
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(feed + "/stops.txt: cannot be read: not a regular file"), qPrintable(r.err));
        static const QRegularExpression japanese(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"));
        QVERIFY2(!r.err.contains(japanese), qPrintable(r.err));
        r = hy3tool(args, "ja_JP.UTF-8");
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(feed + "/stops.txt: 読めません: 通常のファイルではない"), qPrintable(r.err));
        QVERIFY2(!r.err.contains("cannot") && !r.err.contains("regular"), qPrintable(r.err));

        // The output folder is a file: nothing is written, in the same way.
        const QString notAFolder = fresh("file");
        QFile(notAFolder).open(QIODevice::WriteOnly);
        r = hy3tool(
            {"import-gtfs", gtfsfixture::realFeed(), "--route", "1", "--number", "1", "--out", notAFolder},
            "ja_JP.UTF-8");
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(notAFolder + ": フォルダーではありません"), qPrintable(r.err));
    }

    // A feed folder that may not be read, or one on a path that may not be looked into, is said to be so
    // (not that its files are missing); a folder where a file belongs is called a folder.
    void foldersThatCannotBeRead() {
        QTemporaryDir top;
        QVERIFY(QFile::setPermissions(top.path(), kOpenToOthers));
        const QString feed = top.filePath("feed");
        QVERIFY(gtfsfixture::writeFolder(feed, gtfsfixture::base()));
        QVERIFY(QFile::remove(feed + "/stops.txt"));
        QVERIFY(QDir(feed).mkdir("stops.txt"));
        Run r = hy3tool({"gtfs-routes", feed});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(feed + "/stops.txt: is a folder, not a file"), qPrintable(r.err));

        QVERIFY(QFile::setPermissions(feed, QFile::ExeOwner | QFile::ExeOther)); // no listing
        r = hy3tool({"gtfs-routes", feed}, "C.UTF-8", 0, true);
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(feed + ": the folder cannot be read: permission denied"), qPrintable(r.err));
        QVERIFY(QFile::setPermissions(feed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString inside = feed + "/inner";
        QVERIFY(gtfsfixture::writeFolder(inside, gtfsfixture::base()));
        r = hy3tool({"gtfs-routes", inside}, "ja_JP.UTF-8", 0, true);
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(inside + ": 読めません: アクセスが許可されていません"), qPrintable(r.err));
    }

    // An output folder that cannot be made is named with the reason, and nothing is written.
    void outputFolderThatCannotBeMade() {
        // A feed that the other user may read, wherever the tests lie.
        QTemporaryDir feedTop;
        QVERIFY(QFile::setPermissions(feedTop.path(), kOpenToOthers));
        const QString feed = feedTop.filePath("feed");
        QVERIFY(gtfsfixture::writeFolder(feed, gtfsfixture::base()));
        const QStringList args{"import-gtfs", feed, "--route", "R1", "--number", "1", "--out"};
        Run r = hy3tool(args + QStringList{""});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("--out needs a folder"), qPrintable(r.err));
        const QString file = fresh("file");
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        r = hy3tool(args + QStringList{file + "/routes/new"});
        QCOMPARE(r.exit, 2);
        QVERIFY2(
            r.err.contains(file + "/routes/new: the folder cannot be made: " + file + " is not a folder"),
            qPrintable(r.err));
        QTemporaryDir top; // read-only, and not the user's the tool runs as where the tests are the superuser
        QVERIFY(QFile::setPermissions(top.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
        r = hy3tool(args + QStringList{top.filePath("routes")}, "C.UTF-8", 0, true);
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains(top.filePath("routes") + ": the folder cannot be made: not allowed"),
                 qPrintable(r.err));
        QVERIFY(QDir(top.path()).isEmpty());
    }

    void japaneseMessages() {
        Files f = gtfsfixture::base();
        f["stop_times.txt"] = "trip_id,stop_id,stop_sequence\nT1,A,1\nT1,X9,2\n";
        const QString feed = fresh("feed"), out = fresh("out");
        QVERIFY(gtfsfixture::writeFolder(feed, f));
        const Run r =
            hy3tool({"import-gtfs", feed, "--route", "R1", "--number", "1", "--out", out}, "ja_JP.UTF-8");
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("stop_times.txt の 3 行目: stop_id「X9」が stops.txt にありません"),
                 qPrintable(r.err));
        const Run list = hy3tool({"gtfs-routes", gtfsfixture::realFeed()}, "ja_JP.UTF-8");
        QVERIFY2(list.out.contains("パターン 1: 方向 0、151 便、19 停留所"), qPrintable(list.out));
    }
};

QTEST_GUILESS_MAIN(TestGtfsTool)
#include "test_gtfstool.moc"
