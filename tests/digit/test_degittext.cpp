// How a value becomes the text a cell shows: zero rules, fill, shift, cut to Keta, and settings no setter
// would keep.
#include "digit/degittext.h"

#include <QTest>

Q_DECLARE_METATYPE(QVariant)

namespace {
// Holds the number as a 16-bit integer inside the QVariant. A plain QVariant(0) would hold a
// 32-bit int, which has a row of its own.
QVariant s16(int v) {
    return QVariant::fromValue<int16_t>(int16_t(v));
}
QVariant text(const char* t) {
    return QString::fromUtf8(t);
}
} // namespace

class TestDegitText : public QObject {
    Q_OBJECT
  private slots:
    void degitText_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("zeroMode");
        QTest::addColumn<int>("fillZero");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("keta");
        QTest::addColumn<QString>("expected");

        // Zero rules.
        QTest::newRow("0 mode 0 unlit") << s16(0) << 0 << 0 << 0 << 4 << "";
        // Modes 1 and 3 show a zero, modes 0 and 2 leave the cell dark, which is an empty text
        // here.
        QTest::newRow("0 mode 1 shows 0") << s16(0) << 1 << 0 << 0 << 4 << "0";
        QTest::newRow("0 mode 1 fill 3") << s16(0) << 1 << 3 << 0 << 4 << "000";
        QTest::newRow("0 mode 2 unlit") << s16(0) << 2 << 0 << 0 << 4 << "";
        QTest::newRow("0 mode 3 shows 0") << s16(0) << 3 << 0 << 0 << 4 << "0";
        QTest::newRow("-1 mode 0") << s16(-1) << 0 << 0 << 0 << 4 << "-1";
        QTest::newRow("-1 mode 1") << s16(-1) << 1 << 0 << 0 << 4 << "-1";
        // Modes 2 and 3 turn -1 into 0. In mode 2 that 0 is shown although a real 0 stays dark, so
        // the rewritten value must not go through the zero rule a second time.
        QTest::newRow("-1 mode 2") << s16(-1) << 2 << 0 << 0 << 4 << "0";
        QTest::newRow("-1 mode 3") << s16(-1) << 3 << 0 << 0 << 4 << "0";
        // The rule goes by the number and not by the stored type: a double and a text of -1 are
        // rewritten like the 16-bit one.
        QTest::newRow("-1 as double mode 2") << QVariant(-1.0) << 2 << 0 << 0 << 4 << "0";
        QTest::newRow("-1 as text mode 3") << text("-1") << 3 << 0 << 0 << 4 << "0";
        QTest::newRow("text 0 mode 0 unlit") << text("0") << 0 << 0 << 0 << 4 << "";
        QTest::newRow("int 0 mode 0 unlit") << QVariant(0) << 0 << 0 << 0 << 4 << "";
        // An empty text and an empty QVariant follow the rule for 0 in the modes tested.
        QTest::newRow("empty text mode 0") << text("") << 0 << 0 << 0 << 4 << "";
        QTest::newRow("empty text mode 1") << text("") << 1 << 0 << 0 << 4 << "0";
        QTest::newRow("empty text mode 2") << text("") << 2 << 0 << 0 << 4 << "";
        QTest::newRow("empty text mode 3") << text("") << 3 << 0 << 0 << 4 << "0";
        QTest::newRow("empty value mode 0") << QVariant() << 0 << 0 << 0 << 4 << "";
        QTest::newRow("empty value mode 1") << QVariant() << 1 << 0 << 0 << 4 << "0";
        QTest::newRow("empty value mode 2") << QVariant() << 2 << 0 << 0 << 4 << "";
        // A single blank is neither empty nor zero: it passes through every mode unchanged, and a
        // fill does not touch it.
        QTest::newRow("blank mode 0") << text(" ") << 0 << 0 << 0 << 4 << " ";
        QTest::newRow("blank mode 1") << text(" ") << 1 << 0 << 0 << 4 << " ";
        QTest::newRow("blank mode 2") << text(" ") << 2 << 0 << 0 << 4 << " ";
        QTest::newRow("blank mode 3") << text(" ") << 3 << 0 << 0 << 4 << " ";
        QTest::newRow("blank mode 1 fill 3") << text(" ") << 1 << 3 << 0 << 4 << " ";
        // Outside 0 to 3 no zero rule applies, so 0 is simply written as "0" and not hidden.
        QTest::newRow("negative mode: no rewrite") << s16(0) << -1 << 0 << 0 << 4 << "0";
        QTest::newRow("mode 9 from storage: no rewrite") << s16(0) << 9 << 0 << 0 << 4 << "0";

        // Fill.
        QTest::newRow("fill 3") << s16(7) << 0 << 3 << 0 << 4 << "007";
        // The fill counts digits only. The minus comes on top, so -5 with fill 3 takes four
        // positions.
        QTest::newRow("fill minus before zeros") << s16(-5) << 0 << 3 << 0 << 4 << "-005";
        // The blanks around the number are dropped before filling, so 12 becomes 012 and not a
        // padded " 12 ".
        QTest::newRow("numeric text is filled") << text(" 12 ") << 0 << 3 << 0 << 4 << "012";
        QTest::newRow("other text is not filled") << text("AB") << 0 << 3 << 0 << 4 << "AB";
        QTest::newRow("fraction rounds half away from zero") << QVariant(2.5) << 0 << 3 << 0 << 4 << "003";
        QTest::newRow("negative fraction") << QVariant(-2.5) << 0 << 2 << 0 << 4 << "-03";
        // The sign is taken after rounding, so -0.4 gives no "-000". Mode 0 does not hide it
        // either, since the value itself is not zero.
        QTest::newRow("rounds to zero: no minus") << QVariant(-0.4) << 0 << 3 << 0 << 4 << "000";
        // Rounding belongs to the fill; without one the fraction stays.
        QTest::newRow("fraction without fill") << QVariant(8.5) << 0 << 0 << 0 << 4 << "8.5";
        // The fill comes first and the cut second: 123 becomes 0123, of which the last two
        // characters stay.
        QTest::newRow("fill wider than keta is cut") << s16(123) << 0 << 4 << 0 << 2 << "23";
        QTest::newRow("negative fill: none") << s16(7) << 0 << -3 << 0 << 4 << "7";
        // The minus stands in front of thousands of zeros and is lost when only the last four
        // characters are kept.
        QTest::newRow("huge fill") << s16(-5) << 0 << 32767 << 0 << 4 << "0005";

        // Shift and overflow.
        QTest::newRow("shift 1") << s16(123) << 0 << 0 << 1 << 4 << "123 ";
        // The shift adds a blank at the end, giving "1234 " with five characters; the cut to four
        // then drops the 1.
        QTest::newRow("shift 1 cuts the front") << s16(1234) << 0 << 0 << 1 << 4 << "234 ";
        QTest::newRow("shift with fill") << s16(5) << 0 << 3 << 1 << 4 << "005 ";
        QTest::newRow("overflow keeps the end") << s16(12345) << 0 << 0 << 0 << 4 << "2345";
        // The cut works on characters, so the minus goes along with the leading digits and nothing
        // marks the overflow.
        QTest::newRow("32-bit overflow") << QVariant(-1234567) << 0 << 0 << 0 << 4 << "4567";
        // Only the added blanks are left within the last four positions.
        QTest::newRow("shift beyond keta") << s16(12) << 0 << 0 << 30000 << 4 << "    ";
        QTest::newRow("negative shift: none") << s16(12) << 0 << 0 << -5 << 4 << "12";
        QTest::newRow("lamp test text") << text("8888") << 0 << 0 << 0 << 4 << "8888";
        QTest::newRow("no positions") << s16(12) << 0 << 0 << 0 << 0 << "";
        // With no positions the result is empty even though the mode, fill and shift would each
        // add characters.
        QTest::newRow("negative keta") << s16(12) << 1 << 3 << 1 << -4 << "";
        // A large double must come out in full digits, with neither separators nor an exponent.
        QTest::newRow("no group separators") << QVariant(1234567.0) << 0 << 0 << 0 << 8 << "1234567";
    }
    void degitText() {
        QFETCH(QVariant, value);
        QFETCH(int, zeroMode);
        QFETCH(int, fillZero);
        QFETCH(int, shift);
        QFETCH(int, keta);
        QFETCH(QString, expected);
        QCOMPARE(degit::degitText(value, zeroMode, fillZero, shift, keta), expected);
    }

    void numeric_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("short") << s16(3) << true;
        QTest::newRow("double") << QVariant(-2.5) << true;
        QTest::newRow("text with blanks") << text(" -12 ") << true;
        QTest::newRow("text with exponent") << text("1e3") << true;
        QTest::newRow("empty value") << QVariant() << false;
        QTest::newRow("empty text") << text("") << false;
        QTest::newRow("blank") << text("  ") << false;
        QTest::newRow("letters") << text("12a") << false;
        // Qt's own conversion from text to double accepts "inf", so infinity has to be refused
        // separately.
        QTest::newRow("infinity") << text("inf") << false;
        // QVariant can convert a bool to a number, yet it must not count as one here.
        QTest::newRow("bool") << QVariant(true) << false;
    }
    void numeric() {
        QFETCH(QVariant, value);
        QFETCH(bool, numeric);
        QCOMPARE(degit::isNumeric(value), numeric);
    }
};

// No application object is made; both functions under test work on plain values and need no
// widget.
QTEST_APPLESS_MAIN(TestDegitText)
#include "test_degittext.moc"
