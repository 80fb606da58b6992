// The announcement file reader: list input, three fields per entry, one entry per line.
#include "companion/cp932.h"
#include "companion/pipewatch.h"
#include "sound/tapefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tapefile::TapeError;

// Test data columns carry their values through Qt's metatype system, and these declarations let
// addColumn and QFETCH handle the two types.
Q_DECLARE_METATYPE(QList<TapeEntry>)
Q_DECLARE_METATYPE(tapefile::TapeError)

namespace {
// The literals are UTF-8 in this source and become the bytes a Shift-JIS file would hold.
QByteArray sjis(const char* utf8) {
    return cp932::encode(QString::fromUtf8(utf8));
}
// Arguments follow the order of the fields in a line: text, data flag, sound flag.
TapeEntry entry(const char* text, int16_t data, int16_t snd) {
    return {QString::fromUtf8(text), data, snd};
}
} // namespace

// Feeds byte strings to parseTape and compares either the entries or the error with its line
// number; the last test goes through real files with tapePath and readTape. The tables are split
// by outcome: input that yields entries, input that is refused, and the same content in different
// encodings. A line with too few fields takes the missing ones from the next line, while the lines
// with too many are refused.
class TestTapeFile : public QObject {
    Q_OBJECT
  private slots:
    void reads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<TapeEntry>>("entries");
        QTest::newRow("plain lines") << sjis("次は、市役所前です。,1,2\r\n発車します,0,0\r\n")
                                     << QList{entry("次は、市役所前です。", 1, 2), entry("発車します", 0, 0)};
        QTest::newRow("last line without line end")
            << sjis("あ,0,1\r\nい,1,3") << QList{entry("あ", 0, 1), entry("い", 1, 3)};
        // Spaces and tabs before a field are dropped, and the blank after the 1 does not spoil the
        // number.
        QTest::newRow("blanks before fields skipped")
            << sjis("  あ,  1 ,\t2\r\n") << QList{entry("あ", 1, 2)};
        QTest::newRow("quoted text with comma") << sjis("\"つぎは、市役所前, 終点です\",1,0\r\n")
                                                << QList{entry("つぎは、市役所前, 終点です", 1, 0)};
        QTest::newRow("after the closing quote up to the comma is ignored")
            << sjis("\"あ\" い,0,1\r\n") << QList{entry("あ", 0, 1)};
        QTest::newRow("quoted flags") << sjis("あ,\"1\",\"3\"\r\n") << QList{entry("あ", 1, 3)};
        QTest::newRow("empty flags read 0") << sjis("あ,,\r\n") << QList{entry("あ", 0, 0)};
        // The exact ends of int16_t are accepted; 32768 and -32769 are refused in fails_data.
        QTest::newRow("16-bit bounds") << sjis("あ,-32768,32767\r\n") << QList{entry("あ", -32768, 32767)};
        QTest::newRow("LF and lone CR end lines too")
            << sjis("あ,1,0\nい,0,2\rう,0,0")
            << QList{entry("あ", 1, 0), entry("い", 0, 2), entry("う", 0, 0)};
        // The line end separates fields like a comma: a short line borrows from the next one, every later
        // entry shifts, and the entries the fields do not reach stay empty.
        QTest::newRow("two fields shift the rest")
            << sjis("一,1\r\n2,二,0\r\n0,三,1\r\n")
            << QList{entry("一", 1, 2), entry("二", 0, 0), entry("三", 1, 0)};
        // Three lines give three entries. The blank line supplies an empty text, the 1 and 0 after
        // it become that entry's flags, and nothing is left for the third.
        QTest::newRow("blank line is one empty field")
            << sjis("一,1,2\r\n\r\n1,0\r\n") << QList{entry("一", 1, 2), entry("", 1, 0), entry("", 0, 0)};
        // A quote left open ends with its line; it does not swallow the entries after it.
        QTest::newRow("unclosed quote ends at the line end")
            << sjis("\"あ,0,0\r\n1,2\r\n") << QList{entry("あ,0,0", 1, 2), entry("", 0, 0)};
        // 82 A0 is あ, while FF is no character. It turns into U+FFFD inside the text, and the
        // entry is kept rather than refused.
        QTest::newRow("invalid Shift-JIS kept as replacement")
            << QByteArray("\x82\xa0\xff,0,1\r\n") << QList{TapeEntry{QStringLiteral("あ\uFFFD"), 0, 1}};
    }
    void reads() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<TapeEntry>, entries);
        const tapefile::TapeFile file = tapefile::parseTape(bytes);
        QVERIFY2(file.ok(), qPrintable(file.message));
        QCOMPARE(file.entries, entries);
    }

    void fails_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TapeError>("error");
        QTest::addColumn<int>("line");
        // Lines count from 1, so 0 says that the error belongs to no line.
        QTest::newRow("no lines") << QByteArray() << TapeError::NoLines << 0;
        QTest::newRow("flag not a number") << sjis("あ,x,0\r\n") << TapeError::BadFlag << 1;
        QTest::newRow("flag beyond 16 bits") << sjis("あ,0,0\r\nい,32768,0\r\n") << TapeError::BadFlag << 2;
        QTest::newRow("flag below 16 bits") << sjis("あ,0,-32769\r\n") << TapeError::BadFlag << 1;
        QTest::newRow("flag with a fraction") << sjis("あ,1.5,0\r\n") << TapeError::BadFlag << 1;
        // Twenty digits do not fit even in 64 bits, so the value must be refused and not wrap into
        // range.
        QTest::newRow("huge flag") << sjis("あ,99999999999999999999,0\r\n") << TapeError::BadFlag << 1;
        // Unquoted, the tail of the text becomes the data flag.
        QTest::newRow("unquoted comma in the text")
            << sjis("次は、市役所前,終点です,1,0\r\n") << TapeError::BadFlag << 1;
        // The first three fields are valid by themselves, so it is the fourth that gives the
        // error.
        QTest::newRow("unquoted comma, numeric tail") << sjis("あ,1,0,0\r\n") << TapeError::ExtraFields << 1;
        // The text field alone is one byte over the limit.
        QTest::newRow("enormous line") << QByteArray(tapefile::kMaxLineBytes + 1, 'a') + ",0,0\r\n"
                                       << TapeError::TooLarge << 1;
    }
    void fails() {
        QFETCH(QByteArray, bytes);
        QFETCH(TapeError, error);
        QFETCH(int, line);
        const tapefile::TapeFile file = tapefile::parseTape(bytes);
        QCOMPARE(file.error, error);
        QCOMPARE(file.line, line);
        // The wording is left open; there only has to be a message.
        QVERIFY(!file.message.isEmpty());
    }

    // A file saved as UTF-8 gives the same announcements as the Shift-JIS original; Shift-JIS stays the
    // reading of everything else, even bytes that would also pass as UTF-8.
    void encodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<TapeEntry>>("entries");
        const char* text = "次は、市役所前です。,1,2\r\n\"ヶ谷、一丁目, 終点\",0,3\r\nﾊﾞｽ停,0,0\r\n";
        // One expected list serves the first three rows, which differ only in their bytes. The
        // text covers a quoted comma and half-width kana.
        const QList<TapeEntry> expected{entry("次は、市役所前です。", 1, 2),
                                        entry("ヶ谷、一丁目, 終点", 0, 3), entry("ﾊﾞｽ停", 0, 0)};
        QTest::newRow("Shift-JIS") << sjis(text) << expected;
        QTest::newRow("UTF-8") << QByteArray(text) << expected;
        // The mark must not end up in the first text, or that entry would differ from the expected
        // one.
        QTest::newRow("UTF-8 with a byte order mark") << tapefile::kUtf8Bom + QByteArray(text) << expected;
        // ﾃｨ in Shift-JIS is C3 A8, which UTF-8 reads as è.
        QTest::newRow("Shift-JIS half-width kana that is valid UTF-8")
            << sjis("ﾃｨ,0,0\r\n") << QList{entry("ﾃｨ", 0, 0)};
        QTest::newRow("byte order mark only on the first line")
            << tapefile::kUtf8Bom + QByteArray("あ,0,0\r\nい,1,1\r\n")
            << QList{entry("あ", 0, 0), entry("い", 1, 1)};
    }
    void encodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<TapeEntry>, entries);
        const tapefile::TapeFile file = tapefile::parseTape(bytes);
        QVERIFY2(file.ok(), qPrintable(file.message));
        QCOMPARE(file.entries, entries);
        // A byte order mark with nothing after it counts as an empty file.
        QCOMPARE(tapefile::parseTape(tapefile::kUtf8Bom).error, TapeError::NoLines);
    }

    void fileNameMatchedWithoutRegardToCase() {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("123Tp.CSV")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sjis("あ,0,0\r\n"));
        // Closing flushes the bytes to disk before readTape opens the file.
        f.close();
        // The folder may come without a separator, with a slash or with a backslash, and the same
        // file must be found.
        for (const QString& folder : {dir.path(), dir.path() + u'/', dir.path() + u'\\'}) {
            const tapefile::TapeFile file =
                tapefile::readTape(tapefile::tapePath(folder, QStringLiteral("123")));
            QVERIFY2(file.ok(), qPrintable(folder + file.message));
            QCOMPARE(file.entries.size(), 1);
        }
        // 12 is only the beginning of 123, so the whole name has to match.
        QCOMPARE(tapefile::readTape(tapefile::tapePath(dir.path(), QStringLiteral("12"))).error,
                 TapeError::Missing);
        // A folder is not a file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("7tp.csv")));
        QVERIFY(!tapefile::readTape(tapefile::tapePath(dir.path(), QStringLiteral("7"))).ok());
        // Nor is a pipe, and nothing waits on it.
        PipeWatch watch(dir.filePath(QStringLiteral("8tp.csv")));
        // Without this check a pipe that was never created would also be reported as Missing, and
        // the test would prove nothing.
        QVERIFY(watch.made());
        QCOMPARE(tapefile::readTape(tapefile::tapePath(dir.path(), QStringLiteral("8"))).error,
                 TapeError::Missing);
        // Opening a pipe for reading normally blocks until a writer appears, so the file type has
        // to be known before the open.
        QVERIFY(!watch.waited());
    }
};

// No widgets are used, so the test runs without a display.
QTEST_GUILESS_MAIN(TestTapeFile)
#include "test_tapefile.moc"
