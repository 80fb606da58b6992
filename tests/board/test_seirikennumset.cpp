// The ticket-number labels written on the board's own labels, the message for a missing label, and the
// board's start-up defaults.
#include "board/Backlight.h"
#include "board/Form1.h"
#include "board/SeirikenNumSet.h"
#include "companion/messagebox.h"
#include "messages.h"

#include <QLabel>
#include <QTest>
#include <optional>

namespace {

// Every label marked with its own index in plain digits, so that an untouched label shows.
void markLabels(Form1& board) {
    // Labels count from 1, so the mark on label 30 is "#30"; its plain digits can't be mistaken
    // for the full-width ones the styles write.
    for (int i = 1; i <= Form1::kCellCount; ++i)
        board.lblSeiriNum(i)->setText(QStringLiteral("#%1").arg(i));
}

} // namespace

// Runs the label writer and the start-up defaults against a real Form1 and reads the results back
// from its labels and pictures. Each test builds its own board, so no text, font or picture
// carries over from one case to the next.
class TestSeirikenNumSet : public QObject {
    Q_OBJECT

    std::optional<Messages> m_messages; // the message boxes of the running test

  private slots:
    // QTest calls this before every test function and every data row, and cleanup() after each, so
    // the count of messages seen starts afresh for each row.
    void init() { m_messages.emplace(); }
    void cleanup() { m_messages.reset(); }

    void styles_data() {
        // -99 stands for "none" because -1 is itself one of the styles tested.
        QTest::addColumn<int>("before"); // style written first, -99 for none
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("twoDigits");
        QTest::addColumn<int>("label1Size");
        QTest::addColumn<QStringList>("expected"); // labels 1, 2, 10, 59, 60
        QTest::newRow("0") << -99 << 0 << 0 << 11 << QStringList{"１", "２", "１０", "５９", "６０"};
        QTest::newRow("1 two digits")
            << -99 << 1 << 1 << 11 << QStringList{"００", "０１", "０９", "５８", "５９"};
        QTest::newRow("5 two digits")
            << -99 << 5 << 1 << 10 << QStringList{"無 券", "０２", "１０", "５９", "６０"};
        QTest::newRow("10") << -99 << 10 << 0 << 10 << QStringList{"", "１", "９", "５８", "５９"};
        QTest::newRow("4 then 0") << 4 << 0 << 0 << 11 << QStringList{"１", "２", "１０", "５９", "６０"};
        QTest::newRow("-1 font only") << -99 << -1 << 0 << 11 << QStringList{"#1", "#2", "#10", "#59", "#60"};
        QTest::newRow("12 empties label 1")
            << -99 << 12 << 0 << 10 << QStringList{"", "#2", "#10", "#59", "#60"};
        // The second style must replace all that the first wrote: label 1 goes from 00 to blank
        // and label 60 from 59 to 60.
        QTest::newRow("11 after 1 two digits")
            << 1 << 11 << 0 << 10 << QStringList{"", "２", "１０", "５９", "６０"};
    }
    void styles() {
        QFETCH(int, before);
        QFETCH(int, style);
        QFETCH(int, twoDigits);
        QFETCH(int, label1Size);
        QFETCH(QStringList, expected);
        Form1 board;
        markLabels(board);
        // Family and size are set to values no row expects, so the checks below pass only if the
        // call really changes them. Bold is set here because it must still be there afterwards.
        QFont odd(QStringLiteral("IPAMincho"));
        odd.setPointSize(20);
        odd.setBold(true);
        board.lblSeiriNum(1)->setFont(odd);

        // The earlier style is always written with two digits, so in the row "4 then 0" padded
        // numbers must give way to unpadded ones.
        if (before != -99) SeirikenNumSet(board, int16_t(before), 1);
        SeirikenNumSet(board, int16_t(style), int16_t(twoDigits));

        const int labels[] = {1, 2, 10, 59, 60};
        for (int k = 0; k < 5; ++k)
            QCOMPARE(board.lblSeiriNum(labels[k])->text(), expected[k]);
        const QFont font = board.lblSeiriNum(1)->font();
        // QFont::family() gives the family asked for, not the one matched, so this holds even
        // where the font isn't installed.
        QCOMPARE(font.family(), Form1::kLabelFontFamily);
        QCOMPARE(font.pointSize(), label1Size);
        QVERIFY(font.bold());
        // Only label 1's font is ever changed.
        QCOMPARE(board.lblSeiriNum(2)->font().pointSizeF(), Form1::kLabelFontPointSize);
        QVERIFY(m_messages->seen.isEmpty());
    }

    void missingLabelStopsWithTheMessage() {
        Form1 board;
        markLabels(board);
        // Stands in for the board's own lookup and gives null for label 30 alone, so there are
        // labels on both sides of the gap to look at.
        const auto withoutLabel30 = [&board](int i) { return i == 30 ? nullptr : board.lblSeiriNum(i); };
        SeirikenNumSet(withoutLabel30, &board, 0, 0);

        // QCOMPARE leaves the test on failure, so first() below is never called on an empty list.
        QCOMPARE(m_messages->seen.size(), 1);
        const MsgBoxRequest& m = m_messages->seen.first();
        QCOMPARE(m.title, QStringLiteral("エラー！"));
        QCOMPARE(m.icon, MsgIcon::Critical);
        QCOMPARE(m.buttons, MsgButtons::Ok);
        QCOMPARE(
            m.prompt,
            QStringLiteral("エラーです！\r\n\r\nコード：9\r\n\r\n内容：インデックスが有効範囲にありません。"
                           "\r\n\r\nモジュール：IniIO-SeirikenNumSet( )"));
        // What was written before the missing label stays; nothing after it is written.
        QCOMPARE(board.lblSeiriNum(1)->text(), QStringLiteral("１"));
        QCOMPARE(board.lblSeiriNum(29)->text(), QStringLiteral("２９"));
        // Still the mark from markLabels(): the loop ended at label 30 rather than skipping it.
        QCOMPARE(board.lblSeiriNum(31)->text(), QStringLiteral("#31"));
    }

    void startUpDefaults() {
        Form1 board;
        markLabels(board);
        // A blank picture of an odd size, so that the comparison with imgRes(0) below fails if the
        // defaults leave it in place.
        board.setPicture(QPixmap(100, 50));
        QStringList calls;
        SeirikenDefaults options;
        // Both handlers append to one list, which therefore records the order across the two
        // signals as well as their values. They run directly inside SetDefaultInfo(), so the list
        // is complete when it returns.
        connect(&options, &SeirikenDefaults::labelsShownChanged, [&](bool shown) {
            calls << (shown ? QStringLiteral("Check1") : QStringLiteral("Check1 cleared"));
        });
        connect(&options, &SeirikenDefaults::labelColorChanged, [&](int mode, int32_t color) {
            // Padded to six hex digits, so a colour with a low top byte would keep its leading
            // zeros.
            calls << QStringLiteral("Command5(%1)=%2").arg(mode).arg(color, 6, 16, QLatin1Char('0'));
        });
        options.SetDefaultInfo(board);

        QCOMPARE(calls,
                 (QStringList{"Check1", "Command5(0)=ffffff", "Command5(1)=c0ffc0", "Command5(2)=80c0ff"}));
        QCOMPARE(board.picture().toImage(), board.imgRes(0).toImage());
        // Starts at 1 because mode 0 is the picture the others are compared with.
        for (int mode = 1; mode < kBacklightModeCount; ++mode)
            QCOMPARE(board.imgRes(mode).toImage(), board.imgRes(0).toImage());
        QCOMPARE(board.lblSeiriNum(1)->text(), QStringLiteral("１"));
        QCOMPARE(board.lblSeiriNum(60)->text(), QStringLiteral("６０"));
        QCOMPARE(board.lblSeiriNum(1)->font().pointSize(), 11);
        QVERIFY(m_messages->seen.isEmpty());

        // Without the options dialog the board's own defaults still apply.
        board.setPicture(QPixmap(10, 10));
        // Nothing is connected to this temporary object, so the board's picture has to be reset
        // without any help from a signal handler.
        SeirikenDefaults().SetDefaultInfo(board);
        QCOMPARE(board.picture().toImage(), board.imgRes(0).toImage());
    }
};

QTEST_MAIN(TestSeirikenNumSet)
#include "test_seirikennumset.moc"
