// The label texts of the twelve ticket-number label styles.
#include "board/SeirikenLabels.h"

#include <QTest>

// Checks the plan worked out from a style number and a two-digit flag: label 1's point size and,
// for each label, a text or none. QTest runs styles() once for each row of styles_data(), so
// another case needs only another row. The remaining slots check the text of a single number and
// the entries of the style list directly.
class TestSeirikenLabels : public QObject {
    Q_OBJECT
  private slots:
    void styles_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("twoDigits");
        QTest::addColumn<int>("label1Size");
        QTest::addColumn<QStringList>("expected"); // labels 1, 2, 10, 60; "-" = unchanged
        QTest::newRow("0") << 0 << 0 << 11 << QStringList{"１", "２", "１０", "６０"};
        // Some styles count one behind the label number: here label 1 shows 00 and label 60 shows
        // 59, while under style 0 label 60 shows 60.
        QTest::newRow("1 two digits") << 1 << 1 << 11 << QStringList{"００", "０１", "０９", "５９"};
        QTest::newRow("2") << 2 << 0 << 10 << QStringList{"な し", "１", "９", "５９"};
        QTest::newRow("5 two digits") << 5 << 1 << 10 << QStringList{"無 券", "０２", "１０", "６０"};
        QTest::newRow("7") << 7 << 0 << 10 << QStringList{"券なし", "２", "１０", "６０"};
        QTest::newRow("8") << 8 << 0 << 10 << QStringList{"券無し", "１", "９", "５９"};
        QTest::newRow("10") << 10 << 0 << 10 << QStringList{"", "１", "９", "５９"};
        QTest::newRow("11") << 11 << 0 << 10 << QStringList{"", "２", "１０", "６０"};
        QTest::newRow("-1 font only") << -1 << 0 << 11 << QStringList{"-", "-", "-", "-"};
        QTest::newRow("12 empties label 1") << 12 << 0 << 10 << QStringList{"", "-", "-", "-"};
    }
    void styles() {
        QFETCH(int, style);
        QFETCH(int, twoDigits);
        QFETCH(int, label1Size);
        QFETCH(QStringList, expected);
        const SeirikenLabelPlan plan = seirikenLabelPlan(int16_t(style), int16_t(twoDigits));
        QCOMPARE(plan.label1PointSize, label1Size);
        const int labels[] = {1, 2, 10, 60};
        for (int k = 0; k < 4; ++k) {
            const auto& text = plan.texts[size_t(labels[k])];
            // An empty expected string differs from "-": the first wants a text that blanks the
            // label, the second wants no text in the plan.
            if (expected[k] == "-")
                QVERIFY2(!text.has_value(), qPrintable(QString::number(labels[k])));
            else
                QCOMPARE(text.value_or("<none>"), expected[k]);
        }
    }

    // A flag of 5 pads just as 1 does, so 7 becomes 07.
    void twoDigitFlagIsAnyNonZero() { QCOMPARE(seirikenNumberText(7, 5), QStringLiteral("０７")); }

    void listEntries() {
        QCOMPARE(seirikenStyleListEntry(0), QStringLiteral("1,2,3... 60 （既定の表示）"));
        QCOMPARE(seirikenStyleListEntry(11), QStringLiteral("(無地)、2,3... 60"));
        QCOMPARE(seirikenStyleListEntry(12), QString());
    }
};

QTEST_GUILESS_MAIN(TestSeirikenLabels)
#include "test_seirikenlabels.moc"
