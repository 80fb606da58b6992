// The user's reading dictionary: which lines count, what is reported, and the longest match first.
#include "sound/ReadingDictionary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using speech::ReadingDictionary;

// Feeds small dictionaries to the parser as bytes in memory, and to the loader as real paths, then
// checks three results: how many entries were kept, which problems were reported, and what a text
// becomes once the entries are applied. The data-driven slot takes its rows from the function of
// the same name ending in _data. Each test builds its own dictionary, so the slots share no state
// and can run in any order.
class TestReadingDictionary : public QObject {
    Q_OBJECT
  private slots:
    void appliesLongestMatchFirst() {
        // The input mixes a byte order mark, a comment line, both line endings, a trailing
        // comment, and empty and blank lines. None of these may count as an entry or a problem,
        // which leaves four words.
        const ReadingDictionary dict = ReadingDictionary::parse(
            "\xEF\xBB\xBF# 停留所\n山田\tヤマダ\n山田橋\tヤマダバシ\r\n山田橋東\tやまだばしひがし # 長い方\n"
            "\n   \n橋\tハシ\n",
            QStringLiteral("r.txt"));
        QVERIFY2(dict.problems().isEmpty(), qPrintable(dict.problems().join(u'\n')));
        QCOMPARE(dict.size(), 4);
        // At 山田橋東口 three entries match from the same start. The four-character 山田橋東 wins and 口
        // stays as it was. In 石橋 only 橋 matches, giving 石ハシ.
        QCOMPARE(dict.apply(QStringLiteral("山田橋東口と山田橋と山田と石橋")),
                 QStringLiteral("やまだばしひがし口とヤマダバシとヤマダと石ハシ"));
        // The later of two lines for one word wins.
        QCOMPARE(ReadingDictionary::parse("駅\tエキ\n駅\tステーション\n", {}).apply(QStringLiteral("駅")),
                 QStringLiteral("ステーション"));
    }

    void badLinesReportedAndSkipped_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no tab") << QByteArray("山田橋 ヤマダバシ") << QStringLiteral("一つのタブ");
        QTest::newRow("two tabs") << QByteArray("山田橋\tヤマダ\tバシ") << QStringLiteral("一つのタブ");
        // After the tab come only a space and a comment, so the reading counts as empty once both
        // are dropped.
        QTest::newRow("empty reading") << QByteArray("山田橋\t # なし") << QStringLiteral("空です");
        QTest::newRow("empty word") << QByteArray("\tヤマダバシ") << QStringLiteral("空です");
        // 0x8e is a continuation byte in UTF-8 and cannot begin a character.
        QTest::newRow("not UTF-8") << QByteArray("\x8e\x52\x93\x63\tヤマダ") << QStringLiteral("UTF-8");
        QTest::newRow("word too long") << QByteArray(ReadingDictionary::kMaxWordLength + 1, 'a') + "\tア"
                                       << QStringLiteral("長すぎます");
    }
    void badLinesReportedAndSkipped() {
        QFETCH(QByteArray, line);
        QFETCH(QString, problem);
        const ReadingDictionary dict = ReadingDictionary::parse("駅\tエキ\n" + line + "\n前\tマエ\n",
                                                                QStringLiteral("/home/u/readings.txt"));
        QCOMPARE(dict.size(), 2);
        QCOMPARE(dict.problems().size(), 1);
        QVERIFY2(dict.problems().first().startsWith(QStringLiteral("/home/u/readings.txt:2: ")),
                 qPrintable(dict.problems().first()));
        QVERIFY2(dict.problems().first().contains(problem), qPrintable(dict.problems().first()));
    }

    void boundedFile() {
        // One byte over the limit. The content is a single comment, which would raise no problem
        // by itself, so the one reported comes from the size.
        const ReadingDictionary huge = ReadingDictionary::parse(
            QByteArray(ReadingDictionary::kMaxFileBytes + 1, '#'), QStringLiteral("r"));
        QCOMPARE(huge.size(), 0);
        QCOMPARE(huge.problems().size(), 1);
        // A missing file gives an empty dictionary and no problem, unlike the pipe below, which is
        // reported.
        QCOMPARE(ReadingDictionary::load(QStringLiteral("/nonexistent/readings.txt")).size(), 0);
        QVERIFY(ReadingDictionary::load(QStringLiteral("/nonexistent/readings.txt")).problems().isEmpty());
    }

    void onlyAPlainFileIsRead() {
        // A named pipe under the name is refused at once, not waited on.
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("readings.txt"));
        // Nothing opens the writing end, so a blocking open for reading would hang the test here.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const ReadingDictionary refused = ReadingDictionary::load(pipe);
        QCOMPARE(refused.size(), 0);
        QCOMPARE(refused.problems(), QStringList{pipe + QStringLiteral(": 開けません")});

        const QString file = dir.filePath(QStringLiteral("plain.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("駅\tエキ\n");
        // Closing flushes the buffered bytes, so the load below, which opens the path separately,
        // finds the whole line.
        f.close();
        QCOMPARE(ReadingDictionary::load(file).apply(QStringLiteral("駅前")), QStringLiteral("エキ前"));
    }
};

QTEST_GUILESS_MAIN(TestReadingDictionary)
#include "test_readingdictionary.moc"
