// The ticket plug-in reader: the shipped samples, what a plug-in holds, and the files it refuses.
#include "preview/TicketPlugin.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace ticket;

namespace {

// A small valid plug-in; tests change one thing in it.
QByteArray minimal(const QByteArray& info = {}, const QByteArray& rest = {}) {
    return "[ticket]\nformat = 1\n[info]\nPrevWidth = 120\nPrevHeight = 80\nDatePrint = 1\nTimePrint = 0\n"
           "RoutePrint = 0\nStopPrint = 1\nBarcodePrint = 0\nCorpSwitch = 0\n" +
           info + "[layout]\nnumber 60 10 40 gothic center\n" + rest;
}

QByteArray withBarcode(const QByteArray& count = "18", const QByteArray& mode = "0",
                       const QByteArray& item = {}) {
    QByteArray b = "[ticket]\nformat = 1\n[info]\nPrevWidth = 200\nPrevHeight = 100\nDatePrint = 0\n"
                   "TimePrint = 0\nRoutePrint = 0\nStopPrint = 0\nBarcodePrint = 1\nBarcodeCount = " +
                   count + "\nRouteMax = 999\nBarcodeMode = " + mode +
                   "\nStopFrom = 1\nStopTo = 99\nCorpSwitch = 0\n[layout]\n" + item;
    return b;
}

// FB_SOURCE_DIR has to be defined as a string literal, because it is joined to the path at compile
// time. The samples are then found whatever the working directory is.
const QString kSamples = QStringLiteral(FB_SOURCE_DIR "/samples/plugins/");

} // namespace

// Qt Test runs the private slots as tests and pairs refusals() with refusals_data() by the _data
// suffix, calling it once per row. Q_OBJECT in a .cpp file is why the moc output is included at
// the end.
class TestTicketPlugin : public QObject {
    Q_OBJECT
  private slots:
    void samplesAreRead() {
        const ReadResult standard = loadPlugin(kSamples + QStringLiteral("standard.4SP"));
        QVERIFY2(standard.ok,
                 qPrintable(QStringLiteral("line %1: %2").arg(standard.line).arg(standard.error)));
        const PlgInfo& i = standard.plugin.info;
        QCOMPARE(i.PrevWidth, 224);
        QCOMPARE(i.PrevHeight, 118);
        QCOMPARE(i.BarcodePrint, 1);
        QCOMPARE(i.BarcodeCount, 24);
        QCOMPARE(i.CorpSwitch, 1);
        // CorpSwitch = 1 needs a company list to go with it; refusals_data() has a row where the
        // switch is on without one.
        QVERIFY(standard.plugin.companies.size() >= 2);
        QVERIFY(standard.plugin.comment.contains(QStringLiteral("\n")));

        const ReadResult simple = loadPlugin(kSamples + QStringLiteral("simple.4SP"));
        QVERIFY2(simple.ok, qPrintable(QStringLiteral("line %1: %2").arg(simple.line).arg(simple.error)));
        QCOMPARE(simple.plugin.info.BarcodePrint, 0);
        QCOMPARE(simple.plugin.info.CorpSwitch, 0);
    }

    // Keys without regard to case, comments and blank lines skipped, CR LF ends, a BOM, templates kept
    // with their inner spaces (the ideographic one included), the comment's own blank lines kept.
    void formDetails() {
        // The last line ends in a space that the expected text lacks, while the ideographic space
        // (bytes E3 80 80) and the double space inside the template must survive. In [comment] the
        // blank lines at both ends are dropped and the one between the two texts stays.
        const QByteArray bytes =
            "\xEF\xBB\xBF; a remark\r\n\r\n[TICKET]\r\nFORMAT = 1\r\nname = 試験\r\n"
            "paper = #FFE4EA\r\n[comment]\r\n\r\n一行目\r\n\r\n三行目\r\n\r\n[info]\r\n"
            "prevwidth=120\r\nPREVHEIGHT = 80\r\nDatePrint = 1\r\nTimePrint = 0\r\n"
            "RoutePrint = 0\r\nStopPrint = 1\r\nBarcodePrint = 0\r\nCorpSwitch = 0\r\n"
            "[layout]\r\n# the number\r\nstop 10 20 12 mincho-bold left {}\xE3\x80\x80より  乗車 \r\n";
        const ReadResult r = readPlugin(bytes);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.plugin.name, QStringLiteral("試験"));
        QCOMPARE(r.plugin.paper, QColor(0xFF, 0xE4, 0xEA));
        QCOMPARE(r.plugin.comment, QStringLiteral("一行目\n\n三行目"));
        QCOMPARE(r.plugin.info.PrevWidth, 120);
        QCOMPARE(r.plugin.items.size(), 1);
        const Item& stop = r.plugin.items[0];
        QCOMPARE(stop.kind, ItemKind::Stop);
        // The single word mincho-bold sets two fields, the font and the bold flag.
        QCOMPARE(stop.font, Font::Mincho);
        QVERIFY(stop.bold);
        QCOMPARE(stop.text, QStringLiteral("{}　より  乗車"));
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        const QByteArray longLine(1200, 'x');
        QByteArray manyItems = minimal();
        for (int k = 0; k < kMaxItems; ++k)
            manyItems += "line 0 0 10 10\n";
        QByteArray manyCompanies = minimal("", "[companies]\n");
        for (int k = 0; k <= kMaxCompanies; ++k)
            manyCompanies += "社" + QByteArray::number(k) + "\n";

        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("only blank and remarks") << QByteArray("\n; x\n\n") << 0;
        // The length is passed because the bytes hold NULs, at the first of which a plain C string
        // would end.
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << 0;
        // 0x82 is a continuation byte in UTF-8 and cannot begin a character.
        QTest::newRow("not utf-8") << QByteArray("[ticket]\nformat = 1\nname = \x82\xa0\n") << 0;
        QTest::newRow("other ini file") << QByteArray("[General]\nkey = 1\n") << 1;
        QTest::newRow("text before [ticket]") << QByteArray("hello\n[ticket]\n") << 1;
        QTest::newRow("another section first") << QByteArray("[info]\nPrevWidth = 1\n") << 1;
        QTest::newRow("truncated after [ticket]") << QByteArray("[ticket]\nformat = 1\n") << 0;
        QTest::newRow("cut in [info]") << minimal().left(60) << 6;
        QTest::newRow("no format") << minimal().replace("format = 1\n", "") << 0;
        // replace() changes nothing when its pattern is not found. The row would then hold a valid
        // plug-in and fail, so these patterns must match minimal() down to the spaces.
        QTest::newRow("format 2") << minimal().replace("format = 1", "format = 2") << 2;
        QTest::newRow("missing PrevHeight") << minimal().replace("PrevHeight = 80\n", "") << 0;
        QTest::newRow("missing CorpSwitch") << minimal().replace("CorpSwitch = 0\n", "") << 0;
        QTest::newRow("width 0") << minimal().replace("PrevWidth = 120", "PrevWidth = 0") << 4;
        QTest::newRow("width 2001") << minimal().replace("PrevWidth = 120", "PrevWidth = 2001") << 4;
        QTest::newRow("height huge") << minimal().replace("PrevHeight = 80", "PrevHeight = 2147483647") << 5;
        QTest::newRow("height negative") << minimal().replace("PrevHeight = 80", "PrevHeight = -80") << 5;
        QTest::newRow("width a word") << minimal().replace("PrevWidth = 120", "PrevWidth = wide") << 4;
        QTest::newRow("width with a fraction")
            << minimal().replace("PrevWidth = 120", "PrevWidth = 12.5") << 4;
        QTest::newRow("width with a plus") << minimal().replace("PrevWidth = 120", "PrevWidth = +120") << 4;
        QTest::newRow("flag 2") << minimal().replace("DatePrint = 1", "DatePrint = 2") << 6;
        QTest::newRow("key twice") << minimal("PrevWidth = 100\n") << 12;
        QTest::newRow("unknown key") << minimal("Colour = 1\n") << 12;
        QTest::newRow("no equals sign") << minimal("PrevWidth\n") << 12;
        QTest::newRow("unknown section") << minimal("[extra]\n") << 12;
        QTest::newRow("nested section") << minimal("[[info]]\n") << 12;
        QTest::newRow("section twice") << minimal("", "[layout]\n") << 14;
        QTest::newRow("line too long") << minimal("", longLine + "\n") << 14;
        // Without the explicit length the added array would be empty and the plug-in valid.
        QTest::newRow("NUL inside") << minimal() + QByteArray("\0", 1) << 0;
        QTest::newRow("too large") << minimal() + QByteArray(kMaxFileBytes, ';') << 0;
        QTest::newRow("too many items") << manyItems << 13 + kMaxItems;
        QTest::newRow("too many companies") << manyCompanies << 15 + kMaxCompanies;
        QTest::newRow("corpswitch without companies")
            << minimal().replace("CorpSwitch = 0", "CorpSwitch = 1") << 0;
        QTest::newRow("unknown item") << minimal("", "circle 1 2 3\n") << 14;
        QTest::newRow("number without align") << minimal("", "number 1 2 30 gothic\n") << 14;
        QTest::newRow("unknown font") << minimal("", "number 1 2 30 comic left\n") << 14;
        QTest::newRow("unknown align") << minimal("", "number 1 2 30 gothic middle\n") << 14;
        QTest::newRow("text size 0") << minimal("", "stop 1 2 0 gothic left\n") << 14;
        QTest::newRow("text size huge") << minimal("", "stop 1 2 100000 gothic left\n") << 14;
        QTest::newRow("coordinate huge") << minimal("", "stop 999999 2 10 gothic left\n") << 14;
        QTest::newRow("text without text") << minimal("", "text 1 2 10 gothic left\n") << 14;
        QTest::newRow("template too long")
            << minimal("", "text 1 2 10 gothic left " + QByteArray(300, 'a') + "\n") << 14;
        QTest::newRow("line short") << minimal("", "line 1 2 3\n") << 14;
        QTest::newRow("rect width 0") << minimal("", "rect 0 0 0 10\n") << 14;
        QTest::newRow("rect pen huge") << minimal("", "rect 0 0 10 10 500\n") << 14;
        QTest::newRow("ink not a colour") << minimal("", "ink red\n") << 14;
        QByteArray longComment = minimal("", "[comment]\n");
        for (int k = 0; k < 50; ++k)
            longComment += QByteArray(100, 'a') + "\n";
        QTest::newRow("comment too long") << longComment << 54;
        QTest::newRow("barcode fields missing") << withBarcode().replace("RouteMax = 999\n", "") << 0;
        QTest::newRow("barcode of 65 bars") << withBarcode("65") << 11;
        // With RouteMax 999 and stops 1 to 99, mode 0 needs 18 bars and mode 1 needs 17. These two
        // rows are one short of that, and bounds() takes the exact counts.
        QTest::newRow("barcode too few bars for its ranges") << withBarcode("17") << 11;
        QTest::newRow("sequential barcode one bar short") << withBarcode("16", "1") << 11;
        QTest::newRow("stop range reversed") << withBarcode().replace("StopFrom = 1", "StopFrom = 120") << 15;
        QTest::newRow("two barcodes")
            << withBarcode("18", "0", "barcode 0 0 100 10\nbarcode 0 20 100 10\n") << 19;
        // The fifth number, 150, lies beyond StopTo = 99; bounds() uses 51, which is within the
        // range.
        QTest::newRow("return leg outside the range")
            << withBarcode("18", "0", "barcode 0 0 100 10 150\n") << 18;
    }

    void refusals() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        const ReadResult r = readPlugin(bytes);
        QVERIFY(!r.ok);
        // A refusal must also give a reason, since callers show it to the user or the test log.
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(r.line, line);
    }

    // Counts and sizes exactly at their bounds are still a plug-in.
    void bounds() {
        QVERIFY(readPlugin(minimal()
                               .replace("PrevWidth = 120", "PrevWidth = 2000")
                               .replace("PrevHeight = 80", "PrevHeight = 1"))
                    .ok);
        QByteArray items = minimal();
        // Counting from 1 allows for the item minimal() already has, which makes kMaxItems in
        // total.
        for (int k = 1; k < kMaxItems; ++k)
            items += "line 0 0 10 10\n";
        QVERIFY(readPlugin(items).ok);
        QVERIFY(readPlugin(withBarcode("18")).ok);
        QVERIFY(readPlugin(withBarcode("17", "1")).ok);
        QVERIFY(readPlugin(withBarcode("64", "0", "barcode 0 0 100 10 51\n")).ok);
    }

    void files() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("t.4SP"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(minimal());
        // Closing flushes the buffered bytes; before that the reader could see an empty or partial
        // file.
        f.close();
        QVERIFY(loadPlugin(path).ok);

        QVERIFY(!loadPlugin(QString()).ok);
        QVERIFY(!loadPlugin(dir.filePath(QStringLiteral("missing.4SP"))).ok);
        QVERIFY(!loadPlugin(dir.path()).ok);

        // The valid plug-in stays at the front, so its size is what gets the file refused now.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(QByteArray(kMaxFileBytes, ';'));
        f.close();
        QVERIFY(!loadPlugin(path).ok);

        // A pipe would block the reader until someone writes to it; it is refused without being opened.
        const QString fifo = dir.filePath(QStringLiteral("pipe.4SP"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!loadPlugin(fifo).ok);
        // A device that never reaches an end of file, so reading it whole would not finish.
        QVERIFY(!loadPlugin(QStringLiteral("/dev/zero")).ok);
    }
};

// No GUI application is created, so the test runs without a display.
QTEST_GUILESS_MAIN(TestTicketPlugin)
#include "test_ticketplugin.moc"
