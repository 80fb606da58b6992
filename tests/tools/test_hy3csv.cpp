// The fare-data conversions: CSV text and its encodings, the stops and triangle forms, exact round
// trips, and the report on a fare data file.

#include "companion/cp932.h"
#include "tools/hy3csv.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

using hy3::CsvEncoding;

// Lets roundTrip carry a CsvEncoding through QTest::addColumn and QFETCH, which need the type
// known to Qt's metatype system.
Q_DECLARE_METATYPE(CsvEncoding)

namespace {

// Takes UTF-8 so that the Shift-JIS test data can stay readable in the source; the bytes come from
// the cp932 encoder.
QByteArray sjis(const char* utf8) {
    return cp932::encode(QString::fromUtf8(utf8));
}

// Opened without QIODevice::Text, so line ends arrive as stored and byte comparisons hold. A
// sample that cannot be opened ends the whole run through qFatal, not just the current test.
QByteArray readSample(const QString& name) {
    QFile f(QStringLiteral(FB_SOURCE_DIR "/samples/routes/") + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing sample %s", qPrintable(name));
    return f.readAll();
}

// Appends the low byte first whatever the host's byte order: -5 becomes FB FF and 302 becomes 2E
// 01.
void putInt16(QByteArray& b, int v) {
    char le[2];
    qToLittleEndian<qint16>(qint16(v), le);
    b.append(le, 2);
}

// Values fill Data from index 0, so the first one given is the fare for ticket 1. Nothing checks
// the count or range: the caller must pass no more values than Data holds, each fitting 16 bits.
StopRow stop(const QString& name, int seiri, std::initializer_list<int> data) {
    StopRow r;
    r.Chimei = name;
    r.SeiriNum = int16_t(seiri);
    int k = 0;
    for (int v : data)
        r.Data[size_t(k++)] = int16_t(v);
    return r;
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data, or once if there is
// none. A failed QVERIFY or QCOMPARE returns from the slot, so later lines can rely on what
// earlier ones checked.
class TestHy3Csv : public QObject {
    Q_OBJECT

  private slots:
    // The encoding travels as an int so that refused rows can hold -1, which is no CsvEncoding
    // value.
    void encodingDetected_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("encoding");
        const QByteArray text = QByteArray("駅前,1\r\n");
        QTest::newRow("UTF-8") << text << true << int(CsvEncoding::Utf8);
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBF") + text << true << int(CsvEncoding::Utf8Bom);
        QTest::newRow("Shift-JIS") << sjis("駅前,1\r\nﾊﾞｽ,2\r\n") << true << int(CsvEncoding::ShiftJis);
        // Pure ASCII bytes are the same in UTF-8 and Shift-JIS; the expected answer for that tie
        // is UTF-8 without a BOM.
        QTest::newRow("ASCII") << QByteArray("A,1\n") << true << int(CsvEncoding::Utf8);
        // The explicit length 6 keeps the NUL bytes, which would otherwise end the array early.
        // The literal is split because an A straight after \xFE would be read as another hex
        // digit.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                              "A\0,\0",
                                              6)
                                << false << -1;
        // 82 opens a two-byte Shift-JIS character, but a line feed cannot complete it; in UTF-8,
        // 82 cannot start a character.
        QTest::newRow("neither") << QByteArray("A,1\n\x82\n") << false << -1;
        // 82 A0 alone is valid Shift-JIS, so this row pins that a BOM commits the decoder to
        // UTF-8, with no fallback.
        QTest::newRow("BOM, then not UTF-8") << QByteArray("\xEF\xBB\xBF\x82\xA0") << false << -1;
    }
    void encodingDetected() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(int, encoding);
        const hy3::CsvText t = hy3::decodeCsvBytes(bytes);
        QCOMPARE(t.error.isEmpty(), ok);
        if (!ok) return;
        QCOMPARE(int(t.encoding), encoding);
        // Also shows that the BOM is gone from the text: left in place, it would come before 駅前
        // and the prefix would not match.
        QVERIFY(t.text.startsWith(bytes.startsWith("A") ? QStringLiteral("A,1") : QStringLiteral("駅前,1")));
    }

    void csvParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows"); // fields joined by "|", rows by "/"; "ERROR" for a refusal
        QTest::newRow("plain, CR LF") << "a,b\r\nc,d\r\n"
                                      << "a|b/c|d";
        QTest::newRow("LF and CR line ends") << "a\nb\rc"
                                             << "a/b/c";
        QTest::newRow("comma and quote in quotes") << "\"x, \"\"y\"\"\",1"
                                                   << "x, \"y\"|1";
        // The CR LF inside the quotes must come through as it is, neither ending the row nor being
        // reduced to LF.
        QTest::newRow("line break in quotes") << "\"a\r\nb\",1\r\nc,2"
                                              << "a\r\nb|1/c|2";
        // Blanks outside the quotes are dropped on both sides, while the next case keeps them
        // because the field has no quotes.
        QTest::newRow("blanks before a quote") << "a,  \"b\" ,c"
                                               << "a|b|c";
        QTest::newRow("blanks kept unquoted") << " a ,b"
                                              << " a |b";
        // Two commas make three empty fields, joined as "||". The closing CR LF adds no further
        // row, which would show as a trailing slash.
        QTest::newRow("empty fields") << ",,\r\n"
                                      << "||";
        QTest::newRow("quoted empty last") << "a,\"\""
                                           << "a|";
        // A blank line in the middle stays a row of its own, so the importers can count it and
        // refuse it by line number.
        QTest::newRow("blank line") << "a\r\n\r\nb"
                                    << "a//b";
        QTest::newRow("unterminated quote") << "a,\"b\r\nc"
                                            << "ERROR";
        QTest::newRow("text after closing quote") << "\"a\"b,c"
                                                  << "ERROR";
    }
    void csvParsing() {
        QFETCH(QString, text);
        QFETCH(QString, rows);
        std::vector<hy3::CsvRow> parsed;
        QString error;
        const bool ok = hy3::parseCsv(text, &parsed, &error);
        if (rows == QLatin1String("ERROR")) {
            QVERIFY(!ok);
            // A refusal has to say where it happened, so the message must open with a line number.
            QVERIFY(error.startsWith(QLatin1String("line ")));
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        QStringList got;
        for (const hy3::CsvRow& r : parsed)
            got << r.fields.join(u'|');
        QCOMPARE(got.join(u'/'), rows);
    }

    // Awkward stops survive CSV → .hy3 → CSV and .hy3 → CSV → .hy3 unchanged, in every encoding.
    void roundTrip_data() {
        QTest::addColumn<CsvEncoding>("encoding");
        for (auto [name, e] :
             {std::pair{"UTF-8", CsvEncoding::Utf8}, std::pair{"UTF-8 BOM", CsvEncoding::Utf8Bom},
              std::pair{"Shift-JIS", CsvEncoding::ShiftJis}})
            QTest::newRow(name) << e;
    }
    // Goes stops, file, CSV, stops, file, CSV, comparing at each return. The stops cover quotes, a
    // comma, a line break, outer blanks, half-width kana, an empty name and both ends of the
    // 16-bit range.
    void roundTrip() {
        QFETCH(CsvEncoding, encoding);
        std::vector<StopRow> stops = {
            stop(QStringLiteral("\"駅前\"広場"), 1, {}),
            stop(QStringLiteral("本町,二丁目"), 2, {170}),
            stop(QStringLiteral("ﾊﾞｽﾀｰﾐﾅﾙ"), 3, {-1, 0, 32767}),
            stop(QString(), -1, {-32768, -1}),
            stop(QStringLiteral(" 空白付き "), 0, {}),
            stop(QStringLiteral("若葉台ニュータウン中央～第２"), 32767, {1, 2, 3}),
            stop(QStringLiteral("改行\r\n入り"), 7, {}),
        };
        // Index 149 is data column 150. With name and ticket number the exported row needs 152
        // fields, the widest that fits; stopsImport expects 153 to be refused.
        stops.back().Data[149] = 9; // the last data column
        const hy3::Bytes file = hy3::fareFileFromStops(stops);
        QVERIFY2(file.error.isEmpty(), qPrintable(file.error));
        const hy3::Bytes csv = hy3::csvFromFareFile(file.bytes, encoding);
        QVERIFY2(csv.error.isEmpty(), qPrintable(csv.error));
        // Works for Shift-JIS because the names are not ASCII; an all-ASCII export would be
        // detected as UTF-8.
        QCOMPARE(hy3::decodeCsvBytes(csv.bytes).encoding, encoding);

        const hy3::Stops back = hy3::stopsFromCsv(csv.bytes);
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
        QVERIFY(back.rows == stops);
        // Equal rows alone would not prove equal files, so the bytes are compared too, first for
        // the fare file and then for the CSV.
        const hy3::Bytes again = hy3::fareFileFromStops(back.rows);
        QCOMPARE(again.bytes, file.bytes);
        QCOMPARE(hy3::csvFromFareFile(again.bytes, encoding).bytes, csv.bytes);
    }

    void samplesRebuildExactly() {
        const QByteArray route7 = readSample("7.hy3");
        const hy3::Stops s7 = hy3::stopsFromCsv(readSample("7-stops.csv"));
        QCOMPARE(hy3::fareFileFromStops(s7.rows).bytes, route7);
        // Compares the export byte for byte with the stored CSV, so a change to its heading,
        // quoting or line ends fails here until the sample is changed as well.
        QCOMPARE(hy3::csvFromFareFile(route7, CsvEncoding::Utf8).bytes, readSample("7-stops.csv"));

        const QByteArray route123 = readSample("123.hy3");
        // The triangle must build the same file as the sample, and that file must then survive a
        // trip through Shift-JIS CSV.
        const hy3::Stops s123 = hy3::stopsFromTriangle(readSample("123-fares-triangle.csv"));
        QCOMPARE(hy3::fareFileFromStops(s123.rows).bytes, route123);
        const hy3::Bytes csv = hy3::csvFromFareFile(route123, CsvEncoding::ShiftJis);
        QCOMPARE(hy3::fareFileFromStops(hy3::stopsFromCsv(csv.bytes).rows).bytes, route123);
        // The names the sample is there to show: seven or more full-width characters, and a half-width one.
        QCOMPARE(s123.rows[12].Chimei, QStringLiteral("若葉台ニュータウン中央"));
        // Rows count from 0, so this is stop 15 and the one above is stop 13.
        QCOMPARE(s123.rows[14].Chimei, QStringLiteral("第2工業団地"));
    }

    void stopsImport_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("error"); // the start of the message; empty when accepted
        QTest::addColumn<int>("stops");
        // Three lines give two stops: the heading is recognised and not counted as a stop.
        QTest::newRow("heading row") << QByteArray("名前,整理券,運賃1\r\n駅前,1,0\r\n市役所前,2,170\r\n")
                                     << "" << 2;
        QTest::newRow("no heading, short rows") << QByteArray("駅前\r\n市役所前,2\r\n") << "" << 2;
        // Empty trailing fields and empty rows at the end are dropped, so four lines give two
        // stops. A blank row with a stop after it is refused further down.
        QTest::newRow("spreadsheet padding")
            << QByteArray("駅前,1,,,\r\n市役所前,2,170,,\r\n,,,\r\n\r\n") << "" << 2;
        QTest::newRow("empty value is 0") << QByteArray("駅前,1,,5\r\nB,2\r\n") << "" << 2;
        QTest::newRow("Shift-JIS") << sjis("ﾊﾞｽ停,1\r\n駅前,2,170\r\n") << "" << 2;
        // Columns count from 1: name, ticket number, then the first fare in column 3.
        QTest::newRow("not a number")
            << QByteArray("駅前,1\r\n市役所前,2,百七十\r\n") << "line 2, column 3" << 0;
        // 40000 is above 32767, the largest value a 16-bit fare can hold.
        QTest::newRow("too large") << QByteArray("駅前,1\r\n市役所前,2,40000\r\n") << "line 2, column 3" << 0;
        QTest::newRow("bad ticket number") << QByteArray("駅前,1\r\nB,x\r\n") << "line 2, column 2" << 0;
        // A NUL byte ends the text a number is read from: 1<NUL>70 must not be taken for 1.
        QTest::newRow("NUL inside a fare") << QByteArray("駅前,1\r\n市役所前,2,1\0"
                                                         "70\r\n",
                                                         31)
                                           << "line 2, column 3" << 0;
        QTest::newRow("NUL after a ticket number")
            << QByteArray("駅前,1\r\nB,2\0\r\n", 17) << "line 2, column 2" << 0;
        QTest::newRow("blank row between stops") << QByteArray("駅前,1\r\n\r\nB,2\r\n") << "line 2:" << 0;
        // The input is good UTF-8, but the bus emoji has no Shift-JIS code, and names are stored
        // in Shift-JIS in the fare file.
        QTest::newRow("not Shift-JIS") << QByteArray("駅前,1\r\nバス🚌,2\r\n") << "line 2:" << 0;
        QByteArray wide = "A,1";
        for (int k = 0; k < 151; ++k)
            wide += ",1";
        // Name, ticket number and 151 values make 153 fields, one more than the 150 data columns
        // allow.
        QTest::newRow("151 values") << wide << "line 1: 153 fields" << 0;
        QByteArray many;
        for (int i = 1; i <= 302; ++i)
            many += "S" + QByteArray::number(i) + "," + QByteArray::number(i) + "\n";
        // One more than the 301 records a fare file may hold.
        QTest::newRow("302 stops") << many << "302 stops" << 0;
        QTest::newRow("empty file") << QByteArray() << "the file holds no stops" << 0;
        QTest::newRow("unterminated quote") << QByteArray("\"駅前,1\r\n") << "line 1:" << 0;
    }
    void stopsImport() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, error);
        QFETCH(int, stops);
        const hy3::Stops s = hy3::stopsFromCsv(csv);
        // The two cases are kept apart because every string starts with an empty one: startsWith
        // alone would pass a row that should have been accepted but was refused.
        if (error.isEmpty())
            QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        else
            QVERIFY2(s.error.startsWith(error), qPrintable(s.error));
        // Refused rows expect 0, so a failed import must not hand back the stops read before the
        // error.
        QCOMPARE(int(s.rows.size()), stops);
    }

    void triangleFares() {
        // Fares from each stop to each later stop; the name on the diagonal, as published.
        const hy3::Stops s =
            hy3::stopsFromTriangle("駅前\r\n170,市役所前,,\r\n200,170,中央町,\r\n230,200,170,北口\r\n");
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QCOMPARE(int(s.rows.size()), 4);
        // Row 4 reads 230,200,170,北口: the fares from stops 1, 2 and 3, then the name.
        const StopRow& at4 = s.rows[3];
        QCOMPARE(at4.Chimei, QStringLiteral("北口"));
        // The triangle holds no ticket numbers; each stop gets its position as its number.
        QCOMPARE(at4.SeiriNum, int16_t(4));
        QCOMPARE(at4.dataAt(1), int16_t(230)); // ticket 1, issued at stop 1
        QCOMPARE(at4.dataAt(3), int16_t(170));
        QCOMPARE(at4.dataAt(4), int16_t(0)); // issued here: nothing due here
        const StopRow& at2 = s.rows[1];
        QCOMPARE(at2.dataAt(1), int16_t(170));
        for (int t = 2; t <= kDataColumns; ++t)
            QCOMPARE(at2.dataAt(t), int16_t(0)); // not yet issued
        QCOMPARE(s.rows[0].dataAt(1), int16_t(0));
    }

    // Line n must hold n-1 fares and then a name. The expected texts are prefixes, so the rest of
    // each message can change freely.
    void triangleRefusals_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("error");
        QTest::newRow("a fare too few") << QByteArray("A\r\nB\r\n") << "line 2: stop 2 needs 1 fare and";
        QTest::newRow("a fare too many")
            << QByteArray("A\r\n170,180,B\r\n") << "line 2: stop 2 needs 1 fare and";
        QTest::newRow("missing name") << QByteArray("A\r\n170,\r\n") << "line 2: stop 2 needs 1 fare and";
        // An empty fare is an error here, unlike in the stops form, where an empty value counts as
        // 0.
        QTest::newRow("empty fare") << QByteArray("A\r\n170,B\r\n,170,C\r\n") << "line 3, column 1: the fare";
        // The 7 is a full-width digit, which must not be accepted as part of a number.
        QTest::newRow("fare not a number")
            << QByteArray("A\r\n1７0,B\r\n") << "line 2, column 1 (fare from stop 1)";
        QTest::newRow("blank row") << QByteArray("A\r\n\r\n170,B\r\n") << "line 2: stop 2";
        QTest::newRow("NUL inside a fare") << QByteArray("A\r\n1\0"
                                                         "70,B\r\n",
                                                         11)
                                           << "line 2, column 1 (fare from stop 1)";
        // Line r gets r-1 fares and a name, so stop 152 would need 151 fares, one more than the
        // 150 data columns. The triangle therefore reaches its limit well before the 301 records
        // of the file.
        QByteArray many;
        for (int r = 1; r <= 152; ++r) {
            for (int t = 1; t < r; ++t)
                many += "100,";
            many += "S" + QByteArray::number(r) + "\n";
        }
        QTest::newRow("152 stops") << many << "152 stops";
        QTest::newRow("empty") << QByteArray("\r\n") << "the file holds no stops";
    }
    void triangleRefusals() {
        QFETCH(QByteArray, csv);
        QFETCH(QString, error);
        const hy3::Stops s = hy3::stopsFromTriangle(csv);
        QVERIFY2(s.error.startsWith(error), qPrintable(s.error));
        QVERIFY(s.rows.empty());
    }

    void exportRefusesWhatItCannotGiveBack() {
        const QByteArray good = hy3::fareFileFromStops({stop("A", 1, {}), stop("B", 2, {170})}).bytes;
        // Losing a single byte leaves record 2 incomplete; export refuses the file instead of
        // giving back the one whole stop.
        QVERIFY(hy3::csvFromFareFile(good.chopped(1), CsvEncoding::Utf8)
                    .error.startsWith("the file ends after 1 of its 2"));
        QVERIFY(!hy3::csvFromFareFile(QByteArray(), CsvEncoding::Utf8).error.isEmpty());
        // A name byte that is not Shift-JIS would come back as a different byte.
        QByteArray bad = good;
        // The two-byte record count and the two-byte name length come first, so offset 4 is the A
        // of stop 1. 82 needs a second byte, and this name has just one.
        bad[4] = '\x82';
        QVERIFY(hy3::csvFromFareFile(bad, CsvEncoding::Utf8).error.startsWith("stop 1: the name bytes 82"));
        // Bytes after the last record are not fare data: left out, with a warning.
        const hy3::Bytes tail = hy3::csvFromFareFile(good + "xyz", CsvEncoding::Utf8);
        QVERIFY(tail.error.isEmpty());
        QCOMPARE(tail.warnings.size(), 1);
        QCOMPARE(tail.bytes, hy3::csvFromFareFile(good, CsvEncoding::Utf8).bytes);
    }

    void writerRefusals() {
        QVERIFY(!hy3::fareFileFromStops({}).error.isEmpty());
        QVERIFY(hy3::fareFileFromStops({stop(QStringLiteral("バス🚌"), 1, {})}).error.startsWith("stop 1"));
        QVERIFY(hy3::fareFileFromStops(std::vector<StopRow>(302)).error.startsWith("302 stops"));
        // A name too long for its length field is said to be so (a GTFS stop name can be of any length).
        QCOMPARE(hy3::fareFileFromStops({stop("A", 1, {}), stop(QString(16384, QChar(0x5B87)), 2, {})}).error,
                 QStringLiteral("stop 2: the name is longer than 32767 bytes"));
    }

    void checkReports_data() {
        QTest::addColumn<QByteArray>("hy3");
        QTest::addColumn<QString>("expect");
        QTest::addColumn<bool>("problems");
        const QByteArray two = hy3::fareFileFromStops({stop("A", 1, {}), stop("B", 2, {170})}).bytes;
        QTest::newRow("good") << two << "start sections accepted: 1 to 1" << false;
        // A fare section needs a later stop to ride to, so a lone stop leaves no start section and
        // counts as a problem.
        QTest::newRow("one stop") << hy3::fareFileFromStops({stop("A", 1, {})}).bytes
                                  << "start sections accepted: none" << true;
        QTest::newRow("short")
            << two.chopped(2)
            << "short: the file ends after 1 of its 2 records; the program reads stop 2 as an empty name"
            << true;
        QTest::newRow("empty") << QByteArray() << "refused: no records" << true;
        QByteArray negative;
        putInt16(negative, -5);
        QTest::newRow("negative count") << negative << "refused: the count is negative" << true;
        QByteArray many;
        // The file is just these two count bytes, so the refusal must come from the count itself,
        // before any record is looked for.
        putInt16(many, 302);
        QTest::newRow("302 records") << many << "refused: more than 301 records" << true;
        QByteArray badName = two;
        badName[4] = '\xFF';
        QTest::newRow("bad name") << badName << "name of stop 1: not valid Shift-JIS" << true;
        // Extra bytes earn a note but do not count as a problem, in line with the export, which
        // warns and carries on.
        QTest::newRow("trailing bytes") << two + "zz"
                                        << "note: 2 bytes after the last record" << false;
        // A name that would clear the screen and retitle the terminal it is listed on.
        QTest::newRow("control characters")
            << hy3::fareFileFromStops({stop(QStringLiteral("A\x1b[2J\x1b]0;x\x07"
                                                           "B"),
                                            1, {}),
                                       stop("C", 2, {170})})
                   .bytes
            << "A\\x1B[2J\\x1B]0;x\\x07B" << false;
    }
    void checkReports() {
        QFETCH(QByteArray, hy3);
        QFETCH(QString, expect);
        QFETCH(bool, problems);
        // Starts as the opposite of the expected answer, so the test fails if checkFareFile leaves
        // the flag unset.
        bool found = !problems;
        // The local hy3 does not hide the namespace: a name before :: is looked up among
        // namespaces and types, not variables.
        const QString report = hy3::checkFareFile(hy3, &found);
        QVERIFY2(report.contains(expect), qPrintable(report));
        QCOMPARE(found, problems);
        // Nothing from the file reaches the terminal as a control character.
        for (QChar c : report)
            QVERIFY2(c == u'\n' || (c.unicode() >= 0x20 && c.unicode() != 0x7F), qPrintable(report));
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The .moc include has to follow
// because a Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestHy3Csv)
#include "test_hy3csv.moc"
