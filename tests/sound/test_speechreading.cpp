// Kana readings for the synthesiser: numbers said as numbers, words as the dictionary pronounces them.
#include "sound/SpeechReading.h"

#include <QTest>

// Checks the three steps from text to kana: a bare integer to its reading, the digit runs inside a
// text to readings while the rest stays as it is, and a whole sentence to kana through a
// dictionary reader. Each step has a table and a slot that fetches one row and compares exact
// strings. Qt pairs them by the _data suffix, so both names must change together. The last test
// needs no table and covers a reader whose dictionary cannot be opened.
class TestSpeechReading : public QObject {
    Q_OBJECT
  private slots:
    void numberReading_data() {
        QTest::addColumn<qulonglong>("value");
        QTest::addColumn<QString>("reading");
        QTest::newRow("0") << 0ULL << QStringLiteral("ゼロ");
        QTest::newRow("10") << 10ULL << QStringLiteral("ジュウ");
        // Zero places add nothing: 2 hundreds give ニヒャク, 3 tens give サンジュウ, and the units digit is
        // silent.
        QTest::newRow("230") << 230ULL << QStringLiteral("ニヒャクサンジュウ");
        // Digit and unit change sound together here, so joining the plain readings of 3, 6 or 8
        // and ヒャク would not match.
        QTest::newRow("300") << 300ULL << QStringLiteral("サンビャク");
        QTest::newRow("600") << 600ULL << QStringLiteral("ロッピャク");
        QTest::newRow("800") << 800ULL << QStringLiteral("ハッピャク");
        QTest::newRow("1000") << 1000ULL << QStringLiteral("セン");
        QTest::newRow("3000") << 3000ULL << QStringLiteral("サンゼン");
        QTest::newRow("8000") << 8000ULL << QStringLiteral("ハッセン");
        QTest::newRow("10000") << 10000ULL << QStringLiteral("イチマン");
        // 1000 times 10000: the thousand that is plain セン on its own becomes イッセン before マン.
        QTest::newRow("10000000") << 10000000ULL << QStringLiteral("イッセンマン");
        // Read in groups of four digits: 2300 gives ニセンサンビャク plus マン, then 0001 gives イチ.
        QTest::newRow("23000001") << 23000001ULL << QStringLiteral("ニセンサンビャクマンイチ");
        QTest::newRow("100000000") << 100000000ULL << QStringLiteral("イチオク");
        QTest::newRow("1 cho") << 1000000000000ULL << QStringLiteral("イッチョウ");
        QTest::newRow("10 cho") << 10000000000000ULL << QStringLiteral("ジュッチョウ");
    }
    void numberReading() {
        QFETCH(qulonglong, value);
        QFETCH(QString, reading);
        QCOMPARE(speech::numberReading(value), reading);
    }

    void numbersInText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reading");
        QTest::newRow("fare") << QStringLiteral("運賃は230円です")
                              << QStringLiteral("運賃はニヒャクサンジュウ円です");
        QTest::newRow("full-width") << QStringLiteral("１２３系統")
                                    << QStringLiteral("ヒャクニジュウサン系統");
        QTest::newRow("grouping comma") << QStringLiteral("1,000円") << QStringLiteral("セン円");
        // Only a comma that groups thousands is removed. Here one digit follows it, so 1 and 2
        // stay separate numbers and the comma remains.
        QTest::newRow("list comma") << QStringLiteral("1,2番") << QStringLiteral("イチ,ニ番");
        QTest::newRow("decimal") << QStringLiteral("1.5倍") << QStringLiteral("イチテンゴ倍");
        QTest::newRow("leading zero") << QStringLiteral("07") << QStringLiteral("ゼロナナ");
        QTest::newRow("sentence end") << QStringLiteral("5.") << QStringLiteral("ゴ.");
        QTest::newRow("too long") << QStringLiteral("12345678901234567") // beyond 京: digit by digit
                                  << QStringLiteral(
                                         "イチニサンヨンゴロクナナハチキュウゼロイチニサンヨンゴロクナナ");
    }
    void numbersInText() {
        QFETCH(QString, text);
        QFETCH(QString, reading);
        QCOMPARE(speech::numbersToReadings(text), reading);
    }

    void kanaReading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reading");
        QTest::newRow("particle wa") << QStringLiteral("次は、市役所前です。")
                                     << QStringLiteral("ツギワ、シヤクショマエデス。");
        // Long vowels come out as ー in this step, so 230 ends in ジュー here but in ジュウ from
        // numberReading.
        QTest::newRow("number") << QStringLiteral("運賃は230円です。")
                                << QStringLiteral("ウンチンワニヒャクサンジューエンデス。");
        QTest::newRow("announcement words")
            << QStringLiteral("市民病院前経由、西山車庫行きです。お降りの方は")
            << QStringLiteral("シミンビョーインマエケイユ、ニシヤマシャコユキデス。オオリノホーワ");
        QTest::newRow("unreadable bytes dropped")
            << QStringLiteral("駅\uFFFD前") << QStringLiteral("エキマエ");
    }
    void kanaReading() {
        QFETCH(QString, text);
        QFETCH(QString, reading);
        speech::KanaReader reader;
        // Checked first because a reader without a dictionary returns an empty string, which would
        // hide the real cause.
        QVERIFY2(reader.ok(), qPrintable(reader.error()));
        QCOMPARE(reader.read(text), reading);
    }

    void missingDictionary() {
        speech::KanaReader reader(QStringLiteral("/nonexistent/dic"));
        QVERIFY(!reader.ok());
        // Reading stays callable after a failed open and gives an empty string.
        QCOMPARE(reader.read(QStringLiteral("次は")), QString());
    }
};

QTEST_GUILESS_MAIN(TestSpeechReading)
#include "test_speechreading.moc"
