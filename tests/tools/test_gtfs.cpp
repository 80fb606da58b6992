// The GTFS reader and the route import, called directly: the real feed's fares and announcements, and
// the forms that other publishers' feeds take, from small feeds built here.

#include "companion/runtimeerror.h"
#include "companion/safefile.h"
#include "gtfsfixture.h"
#include "sound/tapefile.h"
#include "tools/gtfsimport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

using gtfsfixture::Files;

namespace {

// The fares of each row from the stops before it: fares[r][i] is Data(i + 1) of stop r + 1.
using Triangle = QList<QList<int>>;

Triangle triangleOf(const std::vector<StopRow>& rows) {
    Triangle t;
    for (size_t r = 0; r < rows.size(); ++r) {
        QList<int> row;
        for (size_t i = 0; i < r; ++i)
            row.append(rows[r].Data[i]);
        t.append(row);
    }
    return t;
}

// The rules of a feed without quoting, read the plain way: "origin>destination" -> price.
QHash<QString, int> plainFares(const QString& dir) {
    QHash<QString, int> price;
    const QStringList attrs =
        QString::fromUtf8(gtfsfixture::readAll(dir + "/fare_attributes.txt")).split('\n');
    for (const QString& l : attrs.mid(1))
        if (l.contains(',')) price[l.section(',', 0, 0)] = l.section(',', 1, 1).toInt();
    QHash<QString, int> fares;
    const QStringList rules = QString::fromUtf8(gtfsfixture::readAll(dir + "/fare_rules.txt")).split('\n');
    for (const QString& l : rules.mid(1))
        if (l.contains(','))
            fares[l.section(',', 2, 2) + '>' + l.section(',', 3, 3).trimmed()] =
                price.value(l.section(',', 0, 0));
    return fares;
}

// Write and rename calls that fail from their `failAt`-th call on.
int g_calls = 0;
int g_failAt = 0;
ssize_t failingWrite(int fd, const void* data, size_t size) {
    if (++g_calls >= g_failAt) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size);
}
// A TERM that arrives during the first rename of a set, as from a shutdown: the renames done by the
// time it is handled.
int g_renamesDone = 0;
int g_renamesWhenStopped = -1;
void onStop(int) {
    g_renamesWhenStopped = g_renamesDone;
}
int renameThenStop(const char* from, const char* to) {
    if (g_renamesDone == 0) ::raise(SIGTERM);
    const int result = ::rename(from, to);
    ++g_renamesDone;
    return result;
}

int failingRename(const char* from, const char* to) {
    if (++g_calls >= g_failAt) {
        errno = EIO;
        return -1;
    }
    return ::rename(from, to);
}

gtfs::Import importFolder(const QString& dir, const gtfs::ImportRequest& request) {
    gtfs::Feed feed;
    gtfs::Error error;
    if (!feed.open(dir, &error)) qFatal("feed: %s", qPrintable(error.text()));
    return gtfs::importRoute(feed, request, QStringLiteral("100"));
}

} // namespace

class TestGtfs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_feeds = 0;

    // The feed as a folder of its own.
    QString folder(const Files& files) {
        const QString dir = m_dir.filePath(QStringLiteral("feed%1").arg(++m_feeds));
        if (!gtfsfixture::writeFolder(dir, files)) qFatal("cannot write the feed");
        return dir;
    }
    gtfs::Import import(const Files& files, const gtfs::ImportRequest& request = {"R1", 0, {}}) {
        return importFolder(folder(files), request);
    }

  private slots:
    // Every pair of the real feed's two main patterns has the fare of its rule; the names are those of
    // stops.txt and the ticket numbers count the stops.
    void realFeedFaresAreThoseOfTheRules() {
        const QHash<QString, int> rules = plainFares(gtfsfixture::realFeed());
        for (int pattern : {1, 6}) {
            const gtfs::Import im = importFolder(gtfsfixture::realFeed(), {"1", pattern, {}});
            QVERIFY2(!im.error.isSet(), qPrintable(im.error.text()));
            QCOMPARE(im.rows.size(), size_t(19));
            QCOMPARE(im.missingFares, 0);
            QCOMPARE(im.fares, 19 * 18 / 2);
            QVERIFY(im.warnings.isEmpty());
            const QStringList ids = im.pattern.stopIds;
            for (int r = 0; r < 19; ++r) {
                QCOMPARE(im.rows[size_t(r)].SeiriNum, r + 1);
                for (int i = 0; i < kDataColumns; ++i) {
                    const int want = i < r ? rules.value(ids[i] + '>' + ids[r], -1) : 0;
                    QCOMPARE(int(im.rows[size_t(r)].Data[size_t(i)]), want);
                }
            }
            const FareFileResult back = readFareFile(im.fareFile);
            QCOMPARE(back.code, FareFileCode::Ok);
            QCOMPARE(back.records, im.rows);
        }
        const gtfs::Import out = importFolder(gtfsfixture::realFeed(), {"1", 6, {}});
        QCOMPARE(out.rows.front().Chimei, QStringLiteral("宇都宮駅東口"));
        QCOMPARE(out.rows.back().Chimei, QStringLiteral("芳賀・高根沢工業団地"));
        QCOMPARE(out.rows[18].Data[0], int16_t(400));
        QCOMPARE(out.rows[1].Data[0], int16_t(150));
    }

    // The announcement file reads back with the program's own parser; walking it with the data flags
    // reaches each stop in turn, announced by its name, and ends at the last.
    void realFeedTapeStepsStopByStop() {
        const gtfs::Import im = importFolder(gtfsfixture::realFeed(), {"1", 6, {}});
        const tapefile::TapeFile tape = tapefile::parseTape(im.tapeFile);
        QVERIFY2(tape.ok(), qPrintable(tape.message));
        QCOMPARE(tape.entries.size(), qsizetype(im.rows.size()));
        QCOMPARE(tape.entries[0].Text,
                 QStringLiteral("ご乗車ありがとうございます。このバスは、芳賀・高根沢工業団地行きです。"));
        QCOMPARE(tape.entries[0].DataFlag, int16_t(0));
        size_t stop = 0;
        for (qsizetype e = 1; e < tape.entries.size(); ++e) {
            const TapeEntry& entry = tape.entries[e];
            QCOMPARE(entry.DataFlag, int16_t(1));
            QCOMPARE(entry.SndFlag, int16_t(1));
            ++stop;
            const QString& name = im.rows[stop].Chimei;
            QCOMPARE(entry.Text, e + 1 == tape.entries.size() ? QStringLiteral("終点、%1です。").arg(name)
                                                              : QStringLiteral("次は、%1です。").arg(name));
        }
        QCOMPARE(stop + 1, im.rows.size());
        QVERIFY(im.tapeFile.endsWith("\r\n"));

        QCOMPARE(im.readings, 19);
        const QStringList lines = QString::fromUtf8(im.readingsFile).split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines[0].startsWith('#'));
        QCOMPARE(lines[1], QStringLiteral("宇都宮駅東口\tうつのみやえきひがしぐち"));
        QCOMPARE(lines.size(), 20);
    }

    // The same feed zipped, at the top of the archive or in a folder of it, gives the same files; so do
    // names in another case (STOPS.TXT, as some tools on Windows write them), zipped or not.
    void zipAndFolderGiveTheSame() {
        Files files, otherCase;
        for (const QString& name : QDir(gtfsfixture::realFeed()).entryList({"*.txt"}, QDir::Files)) {
            files[name] = gtfsfixture::readAll(gtfsfixture::realFeed() + '/' + name);
            otherCase[name.startsWith("stop") ? name.toUpper() : name] = files[name];
        }
        const gtfs::Import plain = importFolder(gtfsfixture::realFeed(), {"1", 3, {}});
        const QString folder = m_dir.filePath("other-case");
        QVERIFY(gtfsfixture::writeFolder(folder, otherCase));
        QStringList feeds{folder};
        for (const QString& inside : {QString(), QStringLiteral("feed")}) {
            feeds << m_dir.filePath(QStringLiteral("real%1.zip").arg(inside));
            QVERIFY(gtfsfixture::writeZip(feeds.last(), files, inside));
        }
        feeds << m_dir.filePath("real-other-case.zip");
        QVERIFY(gtfsfixture::writeZip(feeds.last(), otherCase));
        for (const QString& feed : feeds) {
            const gtfs::Import read = importFolder(feed, {"1", 3, {}});
            QVERIFY2(!read.error.isSet(), qPrintable(feed + ": " + read.error.text()));
            QCOMPARE(read.fareFile, plain.fareFile);
            QCOMPARE(read.tapeFile, plain.tapeFile);
            QCOMPARE(read.readingsFile, plain.readingsFile);
        }
    }

    void patternsAreListedInAStableOrder() {
        gtfs::Feed feed;
        gtfs::Error error;
        QVERIFY(feed.open(gtfsfixture::realFeed(), &error));
        const gtfs::RouteList list = gtfs::listRoutes(feed);
        QVERIFY(!list.error.isSet());
        QCOMPARE(list.routes.size(), size_t(1));
        const std::vector<gtfs::Pattern>& p = list.routes[0].patterns;
        QCOMPARE(p.size(), size_t(10));
        QCOMPARE(p[0].directionId, QStringLiteral("0"));
        QCOMPARE(p[0].trips, 151);
        QCOMPARE(p[5].directionId, QStringLiteral("1"));
        QCOMPARE(p[5].trips, 157);
        QCOMPARE(p[5].firstName, QStringLiteral("宇都宮駅東口"));
        QCOMPARE(p[5].stopIds.size(), 19);
        for (size_t i = 0; i < p.size(); ++i)
            QCOMPARE(p[i].number, int(i + 1));
        // A trip picks its own pattern.
        const gtfs::Import byTrip = importFolder(gtfsfixture::realFeed(), {"1", 0, p[7].firstTrip});
        QCOMPARE(byTrip.pattern.number, 8);
        QCOMPARE(byTrip.rows.size(), size_t(p[7].stopIds.size()));
    }

    // The ways feeds give fares, each with the fares it must give on the four stops A..D.
    void fares_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<Triangle>("fares");
        QTest::addColumn<int>("missing");

        QTest::newRow("zones shared by several stops")
            << gtfsfixture::base() << Triangle{{}, {150}, {200, 200}, {200, 200, 150}} << 0;

        Files flat = gtfsfixture::base();
        flat["fare_attributes.txt"] =
            "fare_id,price,currency_type,payment_method,transfers\nFLAT,210,JPY,0,\n"
            "ZONE,999,JPY,0,\n";
        flat["fare_rules.txt"] = "fare_id,route_id,origin_id,destination_id\nFLAT,R1,,\nZONE,,Z1,Z2\n";
        QTest::newRow("flat fare of the route wins over everyone's zone rule")
            << flat << Triangle{{}, {210}, {210, 210}, {210, 210, 210}} << 0;

        Files routeFirst = gtfsfixture::base();
        routeFirst["fare_attributes.txt"] = "fare_id,price\nA,300\nB,250\nC,120\nD,900\n";
        routeFirst["fare_rules.txt"] = "fare_id,route_id,origin_id,destination_id\n"
                                       "A,,Z1,Z2\nB,R1,Z1,Z2\nC,,Z1,Z1\nC,,Z2,Z2\nD,R2,Z1,Z1\n";
        QTest::newRow("this route's rule before everyone's; other routes' rules unused")
            << routeFirst << Triangle{{}, {120}, {250, 250}, {250, 250, 120}} << 0;

        Files riders = gtfsfixture::base();
        riders["fare_attributes.txt"] =
            "fare_id,price,currency_type,payment_method,transfers\nF1,200,JPY,0,0\n";
        riders["fare_rules.txt"] = "fare_id,route_id\nF1,R1\n";
        riders["rider_categories.txt"] = "rider_category_id,rider_category_name\nchild,小児\nadult2,大人\n";
        riders["fare_rider_categories.txt"] = "fare_id,rider_category_id,price\nF1,child,100\n";
        QTest::newRow("rider categories: the standard price, children's aside")
            << riders << Triangle{{}, {200}, {200, 200}, {200, 200, 200}} << 0;

        Files riderIds = gtfsfixture::base();
        riderIds["fare_attributes.txt"] =
            "fare_id,price,currency_type,payment_method,transfers,rider_category_id\n"
            "AD1,160,JPY,0,0,1\nCH1,80,JPY,0,0,2\nAD2,220,JPY,0,0,1\nCH2,110,JPY,0,0,2\n";
        riderIds["rider_categories.txt"] = "rider_category_id,rider_category_name\n1,大人\n2,小児\n";
        riderIds["fare_rules.txt"] = "fare_id,route_id,origin_id,destination_id\n"
                                     "CH1,R1,Z1,Z1\nAD1,R1,Z1,Z1\nCH1,R1,Z2,Z2\nAD1,R1,Z2,Z2\n"
                                     "CH2,R1,Z1,Z2\nAD2,R1,Z1,Z2\n";
        QTest::newRow("rider categories: one fare per category, the adult's taken")
            << riderIds << Triangle{{}, {160}, {220, 220}, {220, 220, 160}} << 0;

        Files adultPrice = riders;
        adultPrice["fare_rider_categories.txt"] =
            "fare_id,rider_category_id,price\nF1,child,100\nF1,adult2,230\n";
        QTest::newRow("rider categories: an adult price given per category")
            << adultPrice << Triangle{{}, {230}, {230, 230}, {230, 230, 230}} << 0;

        Files gap = gtfsfixture::base();
        gap["fare_rules.txt"] = "fare_id,route_id,origin_id,destination_id\nF150,R1,Z1,Z1\nF200,R1,Z1,Z2\n";
        QTest::newRow("a pair without a rule is 0")
            << gap << Triangle{{}, {150}, {200, 200}, {200, 200, 0}} << 1;
    }
    void fares() {
        QFETCH(Files, files);
        QFETCH(Triangle, fares);
        QFETCH(int, missing);
        const gtfs::Import im = import(files);
        QVERIFY2(!im.error.isSet(), qPrintable(im.error.text()));
        QCOMPARE(triangleOf(im.rows), fares);
        QCOMPARE(im.missingFares, missing);
        if (missing) QVERIFY2(im.warnings.join('\n').contains("中央町"), qPrintable(im.warnings.join('\n')));
    }

    // What publishers' files look like: a byte order mark, CR LF, blanks around header names, columns in
    // another order, quoted values with commas, doubled quotes and line breaks, unknown columns and files.
    void filesAsPublishersWriteThem() {
        Files f = gtfsfixture::base();
        f["stops.txt"] = "\xEF\xBB\xBF zone_id , stop_id ,stop_desc, stop_name ,extra\r\n"
                         "Z1,A,\"two\r\nlines\",\"駅前, 北口\",x\r\n"
                         "Z1,B,,\"市役所\"\"前\"\"\",\r\n"
                         "Z2,C,, 中央町 ,\r\n"
                         "\r\n"
                         "Z2,D,,中央病院\r\n";
        f["shapes.txt"] = "\"never closed\n";
        const gtfs::Import im = import(f);
        QVERIFY2(!im.error.isSet(), qPrintable(im.error.text()));
        QCOMPARE(im.rows[0].Chimei, QStringLiteral("駅前, 北口"));
        QCOMPARE(im.rows[1].Chimei, QStringLiteral("市役所\"前\""));
        QCOMPARE(im.rows[2].Chimei, QStringLiteral("中央町"));
        QCOMPARE(triangleOf(im.rows), (Triangle{{}, {150}, {200, 200}, {200, 200, 150}}));
        // The tape quotes a text with a comma and cannot hold a double quote.
        const tapefile::TapeFile tape = tapefile::parseTape(im.tapeFile);
        QVERIFY2(tape.ok(), qPrintable(tape.message));
        QCOMPARE(tape.entries[1].Text, QStringLiteral("次は、市役所”前”です。"));
        QCOMPARE(tape.entries[3].Text, QStringLiteral("終点、中央病院です。"));
    }

    void lineNumbersCountQuotedLineBreaks() {
        Files f = gtfsfixture::base();
        f["stop_times.txt"] = "trip_id,stop_id,stop_sequence,note\nT1,A,1,\"a\nb\"\nT1,Q,2,\n";
        const gtfs::Import im = import(f);
        QCOMPARE(im.error.file, QStringLiteral("stop_times.txt"));
        QCOMPARE(im.error.line, 4);
        QVERIFY(im.error.message.contains("\"Q\""));
    }

    void readings_data() {
        QTest::addColumn<QByteArray>("translations");
        QTest::newRow("by record") << QByteArray(
            "table_name,field_name,language,translation,record_id,field_value\n"
            "stops,stop_name,ja-Hrkt,えきまえ,A,\n"
            "stops,stop_name,en,Ekimae,A,\n"
            "stops,stop_name,ja-Hrkt,ちゅうおうびょういん,,中央病院\n");
        QTest::newRow("older form") << QByteArray("trans_id,lang,translation\n駅前,ja-Hrkt,えきまえ\n"
                                                  "駅前,en,Ekimae\n中央病院,ja-Hrkt,ちゅうおうびょういん\n");
    }
    void readings() {
        QFETCH(QByteArray, translations);
        Files f = gtfsfixture::base();
        f["translations.txt"] = translations;
        const gtfs::Import im = import(f);
        QVERIFY(!im.error.isSet());
        QCOMPARE(im.readings, 2);
        QVERIFY(im.readingsFile.endsWith("駅前\tえきまえ\n中央病院\tちゅうおうびょういん\n"));
    }

    // A platform is shown by its station's name; a character Shift-JIS has not becomes 〓, with a warning.
    void names() {
        Files f = gtfsfixture::base();
        f["stops.txt"] = "stop_id,stop_name,zone_id,location_type,parent_station\n"
                         "S,中央駅,,1,\nA,中央駅 2番のりば,Z1,0,S\nB,𠮷野家前,Z1,0,\n"
                         "C,中央町,Z2,0,\nD,中央病院,Z2,0,\n";
        f["translations.txt"] = "table_name,field_name,language,translation,record_id\n"
                                "stops,stop_name,ja-Hrkt,ちゅうおうえき,S\n";
        const gtfs::Import im = import(f);
        QVERIFY2(!im.error.isSet(), qPrintable(im.error.text()));
        QCOMPARE(im.rows[0].Chimei, QStringLiteral("中央駅"));
        QCOMPARE(im.rows[1].Chimei, QStringLiteral("〓野家前"));
        QCOMPARE(im.warnings.size(), 1);
        QVERIFY(im.warnings[0].contains("U+20bb7"));
        QVERIFY(im.readingsFile.contains("中央駅\tちゅうおうえき\n"));
        QCOMPARE(readFareFile(im.fareFile).records[1].Chimei, QStringLiteral("〓野家前"));
    }

    // The layout's limits: stop n needs n - 1 data columns, and a fare is a 16-bit number.
    void limits_data() {
        QTest::addColumn<int>("stops");
        QTest::addColumn<int>("price");
        QTest::addColumn<QString>("error");
        QTest::newRow("151 stops fit") << 151 << 200 << QString();
        QTest::newRow("152 stops do not") << 152 << 200 << QStringLiteral("152 stops");
        QTest::newRow("32767 yen fits") << 3 << 32767 << QString();
        QTest::newRow("32768 yen does not") << 3 << 32768 << QStringLiteral("32768 yen");
    }
    void limits() {
        QFETCH(int, stops);
        QFETCH(int, price);
        QFETCH(QString, error);
        Files f = gtfsfixture::base();
        QByteArray times = "trip_id,stop_id,stop_sequence\n", list = "stop_id,stop_name\n";
        for (int s = 1; s <= stops; ++s) {
            times += "T1,S" + QByteArray::number(s) + ',' + QByteArray::number(s) + '\n';
            list += "S" + QByteArray::number(s) + ",第" + QByteArray::number(s) + "停留所\n";
        }
        f["stop_times.txt"] = times;
        f["stops.txt"] = list;
        f["fare_attributes.txt"] = "fare_id,price\nF," + QByteArray::number(price) + '\n';
        f["fare_rules.txt"] = "fare_id,route_id\nF,R1\n";
        const gtfs::Import im = import(f);
        if (error.isEmpty()) {
            QVERIFY2(!im.error.isSet(), qPrintable(im.error.text()));
            QCOMPARE(int(im.rows.back().Data[size_t(stops - 2)]), price);
        } else {
            QVERIFY2(im.error.message.contains(error), qPrintable(im.error.text()));
            QVERIFY(im.fareFile.isEmpty());
        }
    }

    // Plain lines are read apart from quoted records: the same rows must come out, with the same line
    // numbers, whichever way a file is read. Each text below is read as it is and with every value
    // quoted (which leaves all of it to the record reader), keeping the rows of trips T1 and T3.
    void plainAndQuotedReadTheSame_data() {
        QTest::addColumn<QByteArray>("text");
        const QByteArray longName = QByteArray("x").repeated(70);
        QTest::newRow("runs of one key") << QByteArray("trip_id,stop_id,n\nT1,A,1\nT1,B,2\nT2,A,1\nT2,B,2\n"
                                                       "T3,A,1\nT1,C,3\nT2,C,3\nT3,B,2");
        QTest::newRow("CR LF, blank lines, blanks around keys")
            << QByteArray("trip_id,stop_id,n\r\nT1,A,1\r\n\r\n  \r\n T1 ,B,2\r\nT2,A,1\r\nT3 ,A,1\r\n");
        QTest::newRow("long lines and short ones") << QByteArray("trip_id,stop_id,n\nT1,") + longName +
                                                          ",1\nT2," + longName + ",1\nT3,A\nT1\n\nT3,,,,\n";
        QTest::newRow("a lone CR ends a long line")
            << QByteArray("trip_id,stop_id,n\nT1,") + longName + "\rT3,A,1\nT1,B,2\n";
        QTest::newRow("key in the second column, a key that starts like another") << QByteArray(
            "stop_id,trip_id,n\nA,T1,1\nB,T1,2\nZ\nA,T1,1\nA,T1x,1\nB,T1x,2\nC,T1,3\nA,T10,1\n");
        QTest::newRow("key in a later column, keys longer than sixteen bytes")
            << QByteArray("n,stop_id,trip_id\n1,A,T1\n2,A,T1-and-a-much-longer-id\n3,A,T3\n4,A,T1-and-a-much-"
                          "longer-id\n5,B,T1\n");
    }
    void plainAndQuotedReadTheSame() {
        QFETCH(QByteArray, text);
        // The rows four times over, so that runs of lines are long enough to be passed over quickly.
        const qsizetype body = text.indexOf('\n') + 1;
        text += (text.endsWith('\n') ? QByteArray() : QByteArray("\n")) + text.mid(body).repeated(3);
        // Every value that is not empty quoted, the blanks around it left outside the quotes.
        QByteArray quoted;
        QByteArray value;
        const auto flush = [&] {
            const QByteArray t = value.trimmed();
            const qsizetype lead = value.indexOf(t);
            quoted += t.isEmpty() ? value : value.left(lead) + '"' + t + '"' + value.mid(lead + t.size());
            value.clear();
        };
        for (char c : text) {
            if (c == ',' || c == '\n' || c == '\r') {
                flush();
                quoted += c;
            } else {
                value += c;
            }
        }
        flush();
        const auto rows = [](const QByteArray& bytes) {
            gtfs::Table t;
            gtfs::Error error;
            const bool ok =
                t.parse(bytes, "stop_times.txt", {{"trip_id", true}, {"stop_id", true}, {"n", false}}, &error,
                        {0, [](std::string_view trip) { return trip == "T1" || trip == "T3"; }});
            QStringList out{ok ? QString() : error.text()};
            for (size_t r = 0; r < t.rows(); ++r)
                out << QStringLiteral("%1: %2|%3|%4")
                           .arg(t.line(r))
                           .arg(gtfs::toQString(t.at(r, 0)), gtfs::toQString(t.at(r, 1)),
                                gtfs::toQString(t.at(r, 2)));
            return out;
        };
        const QStringList plain = rows(text);
        QVERIFY(plain.size() > 2);
        QCOMPARE(plain, rows(quoted));
        const QStringList scans = gtfs::scansForTest();
        for (int scan = 0; scan < scans.size(); ++scan) {
            gtfs::setScanForTest(scan);
            const QStringList got = rows(text);
            gtfs::setScanForTest(-1);
            QVERIFY2(got == plain, qPrintable(scans[scan]));
        }
    }

    // Runs of lines of a key that is not kept are passed over 64 bytes at a time; what must stop that
    // stands inside such runs below: a quoted line break that hides a line of a kept key, a lone CR, a
    // blank line, a short line, a key that only starts like the run's, a key past the first chunk of a
    // long line. The rows kept must be those of the whole table with the kept key, with their values and
    // line numbers (an empty key is kept too, as fare rules without a route are), wherever the run starts
    // against the chunks, with the widest scan and the portable one.
    void keptRowsAreThoseOfTheWholeTable_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("lead"); // a line of the run, repeated to shift what follows
        QTest::addColumn<QByteArray>("rest");
        const QByteArray longStop = QByteArray("s").repeated(80);
        QTest::newRow("key first") << QByteArray("trip_id,stop_id,n\n") << QByteArray("T2,A,1\n")
                                   << QByteArray("T2,\"x\nT1,B,2\nx\",3\n") +
                                          QByteArray("T2,C,3\n").repeated(20) + "T1,D,4\nT1,E,5\n" +
                                          QByteArray("T2,F,6\n").repeated(20) + "T22,G,7\n,Z,0\n" +
                                          QByteArray("T2,H,8\n").repeated(20) + "T1,I,9";
        QTest::newRow("key first, CR LF, a lone CR, blank lines")
            << QByteArray("trip_id,stop_id,n\r\n") << QByteArray("T2,A,1\r\n")
            << QByteArray("T2,B\rT1,C,3\r\n") + QByteArray("T2,D,4\r\n").repeated(20) + "\r\n\n" +
                   QByteArray("T2,E,5\r\n").repeated(20) + "T1,F,6\r\n" +
                   QByteArray("T2,G,7\r\n").repeated(20) + "T1,H,8\r";
        QTest::newRow("key second") << QByteArray("stop_id,trip_id,n\n") << QByteArray("A,T2,1\n")
                                    << QByteArray("B,T2\nC\n") + QByteArray("D,T2,3\n").repeated(20) +
                                           "E,\"T1\",4\n" + QByteArray("F,T2,5\n").repeated(20) + longStop +
                                           ",T1,6\n" + longStop + ",T2,7\n" +
                                           QByteArray("G,T2,8\n").repeated(20) + "H,T22,9\n,T2,\n" +
                                           QByteArray("I,T2,10\n").repeated(20) + "J,T1,11\n";
        // A key after a run of another key has its own run set up at its first line.
        QTest::newRow("runs back to back")
            << QByteArray("trip_id,stop_id,n\n") << QByteArray("T2,A,1\n")
            << QByteArray("T3,B,0\n").repeated(20) + "T1,C,2\nT1,D,3\n" +
                   QByteArray("T4,E,0\n").repeated(20) + "T1,F,4\nT1,F,5\nT5,G,0\nT1,G,6\n" +
                   QByteArray("T3,H,0\n").repeated(20) + "T33,I,0\n" + QByteArray("T3,J,0\n").repeated(20) +
                   ",K,5\nT1,L,6\n";
        // A key per line, as the stops have: each key not kept becomes the run's in the pass, whatever its
        // length; a kept one ends the pass, however it is written, also where it only goes on past the
        // key before it.
        QByteArray perLine;
        for (int i = 0; i < 90; ++i) {
            const QByteArray key = 'K' + QByteArray(i % 13, 'k') + QByteArray::number(i);
            perLine += key + ",S,0\n";
            if (i % 5 == 2) perLine += key + "!,S,1\n";
            if (i % 9 == 4) perLine += "T1,A," + QByteArray::number(i) + '\n';
            if (i % 9 == 6)
                perLine += QByteArrayList{"T1 ,B,", " T1,C,", "T1x,D,", "T5,\"q\",", "T1\t,E,"}.at(i % 5) +
                           QByteArray::number(i) + '\n';
        }
        QTest::newRow("a key per line")
            << QByteArray("trip_id,stop_id,n\n") << QByteArray("T2,A,1\n") << perLine;
        QTest::newRow("key second, CR LF, an empty key at a line's end")
            << QByteArray("stop_id,trip_id\r\n") << QByteArray("A,T2\r\n")
            << QByteArray("B,T2\r\n").repeated(20) + "C,\r\n" + QByteArray("D,T2\r\n").repeated(20) +
                   "E,T1\r\n" + QByteArray("F,T2\r\n").repeated(20) + "G, \r\n";
        QTest::newRow("key third") << QByteArray("n,stop_id,trip_id\n") << QByteArray("1,A,T2\n")
                                   << QByteArray("2,B,T1\n") + QByteArray("3,C,T2\n").repeated(20) +
                                          "4,D,T1\n";
        QTest::newRow("a key longer than a chunk's pattern")
            << QByteArray("trip_id,stop_id,n\n") << QByteArray("T2-and-a-much-longer-trip-id,A,1\n")
            << QByteArray("T1,B,2\n") + QByteArray("T2-and-a-much-longer-trip-id,C,3\n").repeated(20) +
                   "T2-and-a-much-longer-trip-ix,D,4\nT1,E,5\n";
    }
    void keptRowsAreThoseOfTheWholeTable() {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, lead);
        QFETCH(QByteArray, rest);
        // T1, an empty key and one that ends in "!".
        const auto kept = [](std::string_view trip) {
            return trip == "T1" || trip.empty() || trip.back() == '!';
        };
        // The rows that `wanted` accepts, with their line numbers: kept as the text is read (`keep`), or
        // picked out of the whole table after.
        const auto keptRows = [](const QByteArray& bytes, const auto& wanted, const gtfs::Table::Keep& keep) {
            gtfs::Table t;
            gtfs::Error error;
            const bool ok = t.parse(bytes, "stop_times.txt",
                                    {{"trip_id", true}, {"stop_id", true}, {"n", false}}, &error, keep);
            QStringList out{ok ? QString() : error.text()};
            for (size_t r = 0; r < t.rows(); ++r)
                if (keep.column >= 0 || wanted(t.at(r, 0)))
                    out << QStringLiteral("%1: %2|%3")
                               .arg(t.line(r))
                               .arg(gtfs::toQString(t.at(r, 1)), gtfs::toQString(t.at(r, 2)));
            return out;
        };
        const auto rows = [&](const QByteArray& bytes, bool keyed) {
            return keptRows(bytes, kept, keyed ? gtfs::Table::Keep{0, kept} : gtfs::Table::Keep{});
        };
        // The kept keys listed as well: lines are then passed over by what the listed keys start with, in
        // any order of the file. Lists of one key (the bytes after it looked at), of keys with a prefix in
        // common, of keys that share none (left to the passes over runs), with an empty key and without.
        const std::vector<std::vector<std::string_view>> lists = {
            {"T1", ""}, {"T1"}, {"T1", "T1x", "T10"}, {""}, {"T2", "T22"}, {"Kk1", "T1"}, {"K", "Kkkkkk"}};
        const auto listedRows = [&](const QByteArray& bytes, const std::vector<std::string_view>& list,
                                    bool listed) {
            const auto inList = [&](std::string_view trip) {
                return std::find(list.begin(), list.end(), trip) != list.end();
            };
            return keptRows(bytes, inList, listed ? gtfs::Table::Keep{0, inList, list} : gtfs::Table::Keep{});
        };
        for (int shift = 0; shift < 64; ++shift) {
            const QByteArray text = header + lead.repeated(12 + shift) + rest;
            const QStringList whole = rows(text, false);
            QVERIFY(whole.size() > 2);
            const QStringList scans = gtfs::scansForTest();
            for (int scan = 0; scan < scans.size(); ++scan) {
                gtfs::setScanForTest(scan);
                const QStringList got = rows(text, true);
                gtfs::setScanForTest(-1);
                QVERIFY2(
                    got == whole,
                    qPrintable(QStringLiteral("%1 scan after %2 lines").arg(scans[scan]).arg(12 + shift)));
            }
            for (const std::vector<std::string_view>& list : lists) {
                const QStringList all = listedRows(text, list, false);
                const QStringList got = listedRows(text, list, true);
                QVERIFY2(got == all, qPrintable(QStringLiteral("listed %1 after %2 lines:\n%3\nwhole:\n%4")
                                                    .arg(gtfs::toQString(list.front()))
                                                    .arg(12 + shift)
                                                    .arg(got.join(u'\n'), all.join(u'\n'))));
            }
        }
    }

    // Large files are read a piece at a time, a record cut by a piece's end read again once the next
    // piece is there, and a piece grown for a record longer than it. Each text below is read in pieces
    // of many sizes, so that every place it can be cut at is cut at: the rows (with their values and
    // line numbers) and any error must be those of the text read whole, with rows kept by their key and
    // without, with every scan of plain lines the processor has.
    void piecesReadAsTheWhole_data() {
        QTest::addColumn<QByteArray>("text");
        const QByteArray run = QByteArray("T2,A,1\n").repeated(40);
        QTest::newRow("quoted line breaks, doubled quotes, CR LF") << QByteArray(
            "trip_id,stop_id,n\r\nT1,\"a\r\nb\",1\r\nT2,\"say \"\"hi\"\"\",2\r\nT1,\"x\"\"\",3\r\n"
            "T1 , \"\" ,4\r\n");
        QTest::newRow("a lone CR, blank lines, no line feed at the end")
            << QByteArray("trip_id,stop_id,n\r\nT1,A,1\r\n\r\n \nT2,B,2\rT1,C,3\r\nT1,D,4\r");
        QTest::newRow("byte order mark, blanks around header names")
            << QByteArray("\xEF\xBB\xBF trip_id , stop_id ,n\nT1,A,1\n");
        QTest::newRow("runs of a key not kept, key first") << QByteArray("trip_id,stop_id,n\n") + run +
                                                                  "T1,B,2\n" + run + "T1,\"C\nD\",3\n" + run +
                                                                  "T22,E,4\n";
        QTest::newRow("runs of a key not kept, key second")
            << QByteArray("stop_id,trip_id,n\n") + QByteArray("A,T2,1\n").repeated(40) + "B,T1,2\n,T2\n" +
                   QByteArray("C,T2,3\r\n").repeated(40) + "D,T1,4\n";
        QTest::newRow("records longer than a piece")
            << QByteArray("trip_id,stop_id,n\nT1,") + QByteArray(300, 'x') + ",1\nT2,\"" +
                   QByteArray(300, 'y') + "\n" + QByteArray(300, 'z') + "\",2\nT1,B,3\n";
        QTest::newRow("a quote never closed")
            << QByteArray("trip_id,stop_id,n\nT1,A,1\nT2,B,2\nT1,\"C\n\nT1,D,4\n");
        QTest::newRow("text after a closing quote")
            << QByteArray("trip_id,stop_id,n\nT1,A,1\n\nT1,\"B\" x,2\n");
        // A kept line whose key's comma falls at every place of the 64 bytes a run is looked at in.
        QByteArray shifted = "stop_id,trip_id,n\n";
        for (int i = 0; i < 70; ++i)
            shifted += QByteArray("s,T2,0\n").repeated(3) + QByteArray(i, 'x') + ",T1," +
                       QByteArray::number(i) + '\n';
        QTest::newRow("a kept key after a comma at each place in a run")
            << shifted + QByteArray("s,T2,0\n").repeated(30);
        QTest::newRow("a header longer than a piece")
            << QByteArray("trip_id,") + QByteArray(200, 'h') + ",stop_id,n\nT1,,A,1\nT2,,B,2\n";
    }
    void piecesReadAsTheWhole() {
        QFETCH(QByteArray, text);
        const auto rows = [](const gtfs::Table& t, bool ok, const gtfs::Error& error, bool onlyKept) {
            QStringList out{ok ? QString() : error.text()};
            for (size_t r = 0; r < t.rows(); ++r)
                if (!onlyKept || t.at(r, 0) == "T1")
                    out << QStringLiteral("%1: %2|%3|%4")
                               .arg(t.line(r))
                               .arg(gtfs::toQString(t.at(r, 0)), gtfs::toQString(t.at(r, 1)),
                                    gtfs::toQString(t.at(r, 2)));
            return out;
        };
        const std::initializer_list<gtfs::Table::Column> columns = {
            {"trip_id", true}, {"stop_id", true}, {"n", false}};
        gtfs::Table whole;
        gtfs::Error wholeError;
        const bool wholeOk = whole.parse(text, "stop_times.txt", columns, &wholeError);
        const QStringList all = rows(whole, wholeOk, wholeError, false);
        const QStringList kept = rows(whole, wholeOk, wholeError, true);
        const gtfs::Table::Keep t1 = {0, [](std::string_view trip) { return trip == "T1"; }};
        const gtfs::Table::Keep listedT1 = {0, t1.keep, std::vector<std::string_view>{"T1"}};
        const QStringList scans = gtfs::scansForTest();
        for (int scan = 0; scan < scans.size(); ++scan) {
            gtfs::setScanForTest(scan);
            for (size_t piece : {1, 2, 3, 5, 8, 13, 64, 129, 150, 200, 257, 1000}) {
                for (int keyed : {0, 1, 2}) {
                    gtfs::Table t;
                    gtfs::Error error;
                    const bool ok = t.parseInPieces(text, "stop_times.txt", columns, &error,
                                                    keyed == 2 ? listedT1
                                                    : keyed    ? t1
                                                               : gtfs::Table::Keep{},
                                                    piece);
                    const QStringList got = rows(t, ok, error, false);
                    if (got != (keyed ? kept : all)) gtfs::setScanForTest(-1);
                    QVERIFY2(got == (keyed ? kept : all),
                             qPrintable(QStringLiteral("pieces of %1 bytes%2, %3 scan:\n%4\nwhole:\n%5")
                                            .arg(piece)
                                            .arg(keyed == 2 ? ", keyed and listed"
                                                 : keyed    ? ", keyed"
                                                            : "",
                                                 scans[scan])
                                            .arg(got.join(u'\n'), (keyed ? kept : all).join(u'\n'))));
                }
            }
            // Read where the text lies for the call only (a mapped file): what is kept outlives it, with
            // the kept key listed or not.
            for (const gtfs::Table::Keep& keep : {t1, listedT1}) {
                gtfs::Table t;
                gtfs::Error error;
                QByteArray gone(text.constData(), text.size());
                const bool ok = t.parseBorrowed(gone.constData(), gone.constData() + gone.size(),
                                                "stop_times.txt", columns, &error, keep);
                gone.fill('#');
                QCOMPARE(rows(t, ok, error, false), kept);
            }
        }
        gtfs::setScanForTest(-1);
    }

    // A large file of a folder is read where it is mapped. One that another program cuts short (its
    // lost pages would end the program) or writes over while it is read is refused with a message, and
    // the program's handling of that signal is as it was after. A small file, read in pieces, is refused
    // the same way.
    void fileChangedWhileRead_data() {
        QTest::addColumn<qint64>("cutBy"); // 0: written over in place, the same bytes
        QTest::addColumn<int>("lines");    // added to the file: a large file is mapped, a small one read
        QTest::newRow("pages of it gone") << qint64(200000) << 20000;
        QTest::newRow("a few bytes of its last page") << qint64(5) << 20000;
        QTest::newRow("written over") << qint64(0) << 20000;
        QTest::newRow("a small file cut short") << qint64(5) << 100;
        QTest::newRow("a small file written over") << qint64(0) << 100;
    }
    void fileChangedWhileRead() {
        QFETCH(qint64, cutBy);
        QFETCH(int, lines);
        Files f = gtfsfixture::base();
        f["stop_times.txt"] += QByteArray("T2,08:00:00,08:00:00,A,1\n").repeated(lines);
        const QString dir = folder(f);
        const QString path = dir + "/stop_times.txt";
        // Written long ago, so that writing now is seen as a change.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        gtfs::Feed feed;
        gtfs::Error error;
        QVERIFY(feed.open(dir, &error));
        struct sigaction before;
        QCOMPARE(sigaction(SIGBUS, nullptr, &before), 0);
        bool changed = false;
        const auto changing = [&](std::string_view trip) {
            if (!changed)
                changed = cutBy > 0 ? file.resize(file.size() - cutBy)
                                    : file.seek(0) && file.write(f["stop_times.txt"].left(100)) == 100 &&
                                          file.flush();
            return trip == "T1";
        };
        gtfs::Table t;
        QVERIFY(!feed.table("stop_times.txt", true, {{"trip_id", true}, {"stop_id", true}}, &t, &error,
                            {0, changing}));
        QVERIFY(changed);
        QCOMPARE(
            error.text(),
            QStringLiteral("stop_times.txt: was changed while it was read; read it again once it is whole"));
        QCOMPARE(t.rows(), size_t(0));
        struct sigaction after;
        QCOMPARE(sigaction(SIGBUS, nullptr, &after), 0);
        QCOMPARE(reinterpret_cast<void*>(after.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
        // The file as it is now reads as it is.
        QVERIFY(feed.table("stop_times.txt", true, {{"trip_id", true}, {"stop_id", true}}, &t, &error,
                           {0, [](std::string_view trip) { return trip == "T1"; }}));
        QCOMPARE(t.rows(), size_t(4));
    }

    // A route's files replace the old ones together or not at all: a failure while writing the second
    // file, or while renaming it into place, leaves every old file as it was, no new file and no
    // temporary behind.
    void fileSetLandsTogether() {
        const QString dir = m_dir.filePath("set");
        QVERIFY(QDir().mkpath(dir));
        const QString fresh = dir + "/100tp-readings.txt", hy3 = dir + "/100.hy3", tape = dir + "/100tp.csv";
        for (const QString& old : {hy3, tape}) {
            QFile f(old);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old " + old.toUtf8());
        }
        QVERIFY(QFile::setPermissions(hy3, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const std::vector<gtfs::OutputFile> files = {
            {fresh, "new readings"}, {hy3, "new fares"}, {tape, "new tape"}};
        const auto unchanged = [&] {
            return QDir(dir).entryList(QDir::Files | QDir::Hidden) == QStringList{"100.hy3", "100tp.csv"} &&
                   gtfsfixture::readAll(hy3) == "old " + hy3.toUtf8() &&
                   gtfsfixture::readAll(tape) == "old " + tape.toUtf8();
        };
        QString failed;

        g_calls = 0;
        g_failAt = 2;
        safefile::setWriteCallForTest(failingWrite);
        QCOMPARE(gtfs::writeFileSet(files, &failed), rterr::kDiskFull);
        safefile::setWriteCallForTest(nullptr);
        QCOMPARE(failed, hy3);
        QVERIFY(unchanged());

        // The first rename (the readings, a new file) goes through, the second fails: the new file goes.
        g_calls = 0;
        g_failAt = 2;
        gtfs::setRenameCallForTest(failingRename);
        QCOMPARE(gtfs::writeFileSet(files, &failed), rterr::kDeviceIo);
        gtfs::setRenameCallForTest(nullptr);
        QCOMPARE(failed, hy3);
        QVERIFY(unchanged());
        // The third rename fails: the fare data file already replaced is put back.
        g_calls = 0;
        g_failAt = 3;
        gtfs::setRenameCallForTest(failingRename);
        QCOMPARE(gtfs::writeFileSet(files, &failed), rterr::kDeviceIo);
        gtfs::setRenameCallForTest(nullptr);
        QCOMPARE(failed, tape);
        QVERIFY(unchanged());

        // A stop asked for between the renames waits until the whole set is in place.
        struct sigaction stop = {}, before;
        stop.sa_handler = onStop;
        sigemptyset(&stop.sa_mask);
        QCOMPARE(::sigaction(SIGTERM, &stop, &before), 0);
        gtfs::setRenameCallForTest(renameThenStop);
        const int written = gtfs::writeFileSet(files, &failed);
        gtfs::setRenameCallForTest(nullptr);
        ::sigaction(SIGTERM, &before, nullptr);
        QCOMPARE(written, 0);
        QCOMPARE(g_renamesWhenStopped, 3);
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"100.hy3", "100tp-readings.txt", "100tp.csv"}));
        QCOMPARE(gtfsfixture::readAll(hy3), QByteArray("new fares"));
        QCOMPARE(gtfsfixture::readAll(tape), QByteArray("new tape"));
        QCOMPARE(QFile::permissions(hy3), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadUser | QFile::WriteUser);
    }

    // An archive with two entries of one name (which of them is the feed's?) is refused as such.
    void zipWithTwoEntriesOfOneName() {
        Files f = gtfsfixture::base();
        f["stopz.txt"] = "stop_id,stop_name\nA,other\n";
        const QString path = m_dir.filePath("twice.zip");
        QVERIFY(gtfsfixture::writeZip(path, f));
        QByteArray zip = gtfsfixture::readAll(path);
        QCOMPARE(zip.count("stopz.txt"), 2); // its local and central headers
        zip.replace("stopz.txt", "stops.txt");
        gtfs::Feed feed;
        gtfs::Error error;
        QVERIFY(!feed.openZipBytes(zip, &error));
        QCOMPARE(error.text(), QStringLiteral("feed.zip: holds two files of the same name"));
    }

    // A zip archive whose entry expands beyond the size it declares is refused, however it lies.
    void zipEntryLargerThanDeclared() {
        Files f = gtfsfixture::base();
        f["stops.txt"] += QByteArray(100000, '\n');
        const QString path = m_dir.filePath("lying.zip");
        QVERIFY(gtfsfixture::writeZip(path, f));
        QByteArray zip = gtfsfixture::readAll(path);
        // Declare 1000 bytes for stops.txt in its local and central headers.
        const QByteArray name = "stops.txt";
        int patched = 0;
        for (qsizetype at = zip.indexOf(name); at >= 0; at = zip.indexOf(name, at + 1)) {
            const qsizetype local = at - 30, central = at - 46;
            if (local >= 0 && zip.mid(local, 4) == "PK\x03\x04") {
                qToLittleEndian<quint32>(1000, zip.data() + local + 22);
                ++patched;
            } else if (central >= 0 && zip.mid(central, 4) == "PK\x01\x02") {
                qToLittleEndian<quint32>(1000, zip.data() + central + 24);
                ++patched;
            }
        }
        QCOMPARE(patched, 2);
        gtfs::Feed feed;
        gtfs::Error error;
        QVERIFY(feed.openZipBytes(zip, &error));
        QByteArray bytes;
        QVERIFY(!feed.read("stops.txt", &bytes, &error));
        QCOMPARE(error.file, QStringLiteral("stops.txt"));
        QVERIFY(bytes.isEmpty());
        const gtfs::Import im = gtfs::importRoute(feed, {"R1", 0, {}}, "1");
        QCOMPARE(im.error.file, QStringLiteral("stops.txt"));
    }
};

QTEST_GUILESS_MAIN(TestGtfs)
#include "test_gtfs.moc"
