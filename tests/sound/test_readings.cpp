// What the announcements are read as, through the same path as `731 --reading`, with each synthesiser:
// numbers with their counters, stop names, the user's reading dictionary, and nothing spelt in another
// language.
#include "companion/cp932.h"
#include "sound/ReadingDictionary.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechJTalk.h"
#include "sound/tapefile.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Case {
    const char* text;
    const char* reading;
};

// The words as Open JTalk's own text analysis says them.
const Case kCases[] = {
    {"10分", "ジュップン"},
    {"4時", "ヨジ"},
    {"20日", "ハツカ"},
    {"4月", "シガツ"},
    {"3本", "サンボン"},
    {"一丁目", "イッチョーメ"},
    {"1階", "イッカイ"},
    {"3階", "サンガイ"},
    {"300円", "サンビャクエン"},
    {"6本", "ロッポン"},
    {"1分", "イップン"},
    {"3分", "サンプン"},
    {"6分", "ロップン"},
    {"8分", "ハップン"},
    {"100分", "ヒャップン"},
    {"9時", "クジ"},
    {"7時", "シチジ"},
    {"1日", "イチニチ"},
    {"2日", "フツカ"},
    {"3日", "ミッカ"},
    {"8日", "ヨーカ"},
    {"10日", "トーカ"},
    {"14日", "ジューヨッカ"},
    {"24日", "ニジューヨッカ"},
    {"9月", "クガツ"},
    {"7月", "シチガツ"},
    {"1本", "イッポン"},
    {"8本", "ハッポン"},
    {"10本", "ジュッポン"},
    {"2階", "ニカイ"},
    {"6階", "ロッカイ"},
    {"8階", "ハッカイ"},
    {"10階", "ジュッカイ"},
    {"600円", "ロッピャクエン"},
    {"800円", "ハッピャクエン"},
    {"230円", "ニヒャクサンジューエン"},
    {"1000円", "センエン"},
    {"1,000円", "センエン"},
    {"3000円", "サンゼンエン"},
    {"8000円", "ハッセンエン"},
    {"10000円", "イチマンエン"},
    {"4円", "ヨエン"},
    {"1番", "イチバン"},
    {"4番", "ヨンバン"},
    {"1系統", "イチケートー"},
    {"123系統", "ヒャクニジューサンケートー"},
    {"１２３系統", "ヒャクニジューサンケートー"},
    {"3番線", "サンバンセン"},
    {"三丁目", "サンチョーメ"},
    {"八丁目", "ハッチョーメ"},
    {"2丁目", "ニチョーメ"},
    {"十日", "トーカ"},
    {"二十日", "ハツカ"},
    {"百円", "ヒャクエン"},
    {"1人", "ヒトリ"},
    {"2人", "フタリ"},
    {"4人", "ヨニン"},
    {"7人", "シチニン"},
    {"11人", "ジューイチニン"},
    {"1回", "イッカイ"},
    {"3回", "サンカイ"},
    {"6個", "ロッコ"},
    {"1歳", "イッサイ"},
    {"20歳", "ニジュッサイ"},
    {"4年", "ヨネン"},
    {"9年", "キューネン"},
    {"2024年", "ニセンニジューヨネン"},
    {"5月5日", "ゴガツイツカ"},
    {"12時30分", "ジューニジサンジュップン"},
    {"4時45分", "ヨジヨンジューゴフン"},
    {"1.5キロ", "イッテンゴキロ"},
    {"6.5キロ", "ロクテンゴキロ"},
    {"１０分", "ジュップン"},
    {"10時10分発の便です。", "ジュージジュップンハツノビンデス。"},
    {"次は、市役所前です。", "ツギワ、シヤクショマエデス。"},
    {"運賃は230円です。", "ウンチンワニヒャクサンジューエンデス。"},
    {"この バスは 123系統、駅前行きです。", "コノバスワヒャクニジューサンケートー、エキマエユキデス。"},
    {"お降りの方はボタンでお知らせください。", "オオリノホーワボタンデオシラセクダサイ。"},
    {"次は、上川原です。", "ツギワ、カミカワハラデス。"},
    {"次は、霞ヶ関です。", "ツギワ、カスミガセキデス。"},
    {"次は、宇都宮駅東口です。", "ツギワ、ウツノミヤエキヒガシグチデス。"},
    {"次は、駒生町です。", "ツギワ、コマオイマチデス。"},
    {"発車します。ご注意ください。", "ハッシャシマス。ゴチューイクダサイ。"},
    {"ご乗車ありがとうございます。", "ゴジョーシャアリガトーゴザイマス。"},
    {"LRTの停留場", "エルアールティーノテーリュージョー"},
    {"JR宇都宮駅", "ジェイアールウツノミヤエキ"},
    // A letter alone, as the files write it in full width or not: said, never left out.
    {"Ａ乗り場", "エイノリバ"},
    {"のりばB", "ノリバビー"},
};

} // namespace

class TestReadings : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QHash<QString, QStringList> m_readings; // by synthesiser, in the order of kCases

    SpeechEngineOptions options(const QString& engine) const {
        return {QString(), m_dir.filePath(engine + QStringLiteral(".ini")),
                m_dir.filePath(engine + QStringLiteral("-readings.txt"))};
    }
    void setUpEngine(const QString& engine, SpeechBackend backend) {
        SpeechSettings s;
        s.backend = backend;
        QVERIFY(s.save(options(engine).settingsFile));
    }
    void writeDictionary(const QString& engine, const QByteArray& text) {
        QFile f(options(engine).readingsFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

  private slots:
    void initTestCase() {
        QVERIFY(!speech::OpenJTalkSynth::bundledVoice().isEmpty());
        QVERIFY(!speech::OpenJTalkSynth::program().isEmpty());
        setUpEngine(QStringLiteral("jtalk"), SpeechBackend::OpenJTalk);
        setUpEngine(QStringLiteral("espeak"), SpeechBackend::Espeak);
        QStringList texts;
        for (const Case& c : kCases)
            texts << QString::fromUtf8(c.text);
        for (const QString& engine : {QStringLiteral("jtalk"), QStringLiteral("espeak")})
            m_readings[engine] = speechReadings(texts, options(engine));
    }

    void readsNumbersCountersAndNames_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("index");
        for (const QString& engine : {QStringLiteral("jtalk"), QStringLiteral("espeak")})
            for (int i = 0; i < int(std::size(kCases)); ++i)
                QTest::addRow("%s %s", qPrintable(engine), kCases[i].text) << engine << i;
    }
    void readsNumbersCountersAndNames() {
        QFETCH(QString, engine);
        QFETCH(int, index);
        QCOMPARE(m_readings[engine].value(index), QString::fromUtf8(kCases[index].reading));
    }

    // A name the dictionaries read wrong in a sentence is put right by one line of the user's
    // dictionary, for both synthesisers; the longer word wins over a shorter one inside it.
    void dictionaryFixesANameEverywhere() {
        const QString sentence = QStringLiteral("次は、山田橋です。山田橋東口行きです。");
        for (const QString& engine : {QStringLiteral("jtalk"), QStringLiteral("espeak")}) {
            const QString fixed = QStringLiteral("ツギワ、ヤマダバシデス。ヤマダバシヒガシグチユキデス。");
            writeDictionary(engine, QByteArray());
            QVERIFY(speechReadings({sentence}, options(engine)).first() != fixed);
            writeDictionary(engine,
                            "# stop names\n山田橋\tヤマダバシ\n山田橋東口\tやまだばしひがしぐち # longer\n"
                            "bad line without a tab\n");
            QStringList problems;
            const QString reading = speechReadings({sentence}, options(engine), &problems).first();
            QCOMPARE(reading, fixed);
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().endsWith(
                         QStringLiteral("-readings.txt:4: 表記とよみを一つのタブで区切ってください")),
                     qPrintable(problems.first()));
        }
    }

    // A character without a reading is left out, never spelt out in another language.
    void nothingSpeltInAnotherLanguage() {
        for (const QString& engine : {QStringLiteral("jtalk"), QStringLiteral("espeak")}) {
            writeDictionary(engine, QByteArray());
            const QString reading =
                speechReadings({QStringLiteral("次は、丗𠮷ヶ前です。")}, options(engine)).first();
            QCOMPARE(reading, QStringLiteral("ツギワ、マエデス。"));
            // Control characters in a damaged file are not read, and do not silence what follows them.
            const QString damaged = QChar(0) + QStringLiteral("次は、\x01駅前\x7fです。");
            QCOMPARE(speechReadings({damaged}, options(engine)).first(),
                     QStringLiteral("ツギワ、エキマエデス。"));
        }
    }

    // The same announcements saved as Shift-JIS and as UTF-8 are read alike.
    void utf8AndShiftJisFilesReadAlike() {
        const QString text = QStringLiteral("次は、一丁目です。,1,2\r\n\"10分後に、4時発の便です\",0,0\r\n");
        const tapefile::TapeFile sjis = tapefile::parseTape(cp932::encode(text));
        const tapefile::TapeFile utf8 = tapefile::parseTape(text.toUtf8());
        QVERIFY(sjis.ok() && utf8.ok());
        QCOMPARE(utf8.entries, sjis.entries);
        QStringList texts;
        for (const TapeEntry& e : utf8.entries)
            texts << e.Text;
        writeDictionary(QStringLiteral("jtalk"), QByteArray());
        QCOMPARE(speechReadings(texts, options(QStringLiteral("jtalk"))),
                 (QStringList{QStringLiteral("ツギワ、イッチョーメデス。"),
                              QStringLiteral("ジュップンゴニ、ヨジハツノビンデス")}));
    }
};

QTEST_GUILESS_MAIN(TestReadings)
#include "test_readings.moc"
