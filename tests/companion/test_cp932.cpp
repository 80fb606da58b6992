// The code page 932 codec and the byte-wise string functions.
#include "companion/colorref.h"
#include "companion/companion.h"
#include "companion/cp932.h"
#include "companion/platform.h"

#include <QTest>

// Checks the code page 932 codec from both sides. Fixed pairs of text and bytes go through encode
// and decode, then a sweep over the one-byte and two-byte codes counts those that come back
// changed, and broken bytes and unencodable characters show what replaces them. The later slots
// cover functions that count text in code page bytes, the trailing folder separator and the byte
// order of colour references. A slot with a partner ending in _data runs once for each row of it.
// No slot hands state to another.
class TestCp932 : public QObject {
    Q_OBJECT

    static QByteArray bytesOf(int code) {
        QByteArray bytes;
        // The high byte goes first, so 0x8790 gives 87 90, while a code up to 0xFF such as 0x41
        // gives one byte.
        if (code > 0xFF) bytes.append(char(code >> 8));
        return bytes.append(char(code & 0xFF));
    }

  private slots:
    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("ABC 123") << QByteArray("ABC 123");
        QTest::newRow("kanji") << QStringLiteral("市役所前")
                               << QByteArray("\x8e\x73\x96\xf0\x8f\x8a\x91\x4f");
        QTest::newRow("half-width kana") << QStringLiteral("ｴｷ") << QByteArray("\xb4\xb7");
        QTest::newRow("full-width tilde") << QStringLiteral("～") << QByteArray("\x81\x60");
        QTest::newRow("backslash stays") << QStringLiteral("a\\b") << QByteArray("a\\b");
        QTest::newRow("NEC circled one") << QStringLiteral("①") << QByteArray("\x87\x40");
        // The NUL is added as a QChar and the byte array gets its length, 3, because a plain C
        // string would end at the NUL and the row would test only "a".
        QTest::newRow("embedded NUL")
            << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QByteArray("a\0b", 3);
    }
    void roundTrip() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // Starts false, so the check below passes only if encode sets it.
        bool lossless = false;
        QCOMPARE(cp932::encode(text, &lossless), bytes);
        QVERIFY(lossless);
        QCOMPARE(cp932::decode(bytes), text);
    }

    // The characters the code page holds twice (NEC's row 13 beside JIS X 0208, NEC's selection of IBM's
    // extensions beside IBM's own) are written with the code Windows writes.
    void codesHeldTwiceWriteTheOtherCode_data() {
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("written");
        QTest::newRow("NEC ≒ as JIS") << 0x8790 << 0x81E0;
        QTest::newRow("NEC ∵ as JIS") << 0x879A << 0x81E6;
        QTest::newRow("IBM ∵ as JIS") << 0xFA5B << 0x81E6;
        QTest::newRow("NEC-selected ¬ as JIS") << 0xEEF9 << 0x81CA;
        QTest::newRow("IBM ¬ as JIS") << 0xFA54 << 0x81CA;
        QTest::newRow("NEC-selected ⅰ as IBM") << 0xEEEF << 0xFA40;
        QTest::newRow("NEC-selected ＂ as IBM") << 0xEEFC << 0xFA57;
        QTest::newRow("NEC-selected 纊 as IBM") << 0xED40 << 0xFA5C;
        QTest::newRow("IBM Ⅰ as NEC") << 0xFA4A << 0x8754;
        QTest::newRow("IBM ㈱ as NEC") << 0xFA58 << 0x878A;
        QTest::newRow("IBM № as NEC") << 0xFA59 << 0x8782;
    }
    void codesHeldTwiceWriteTheOtherCode() {
        QFETCH(int, read);
        QFETCH(int, written);
        // The first comparison fixes which code is written; the second shows that nothing is lost,
        // as both codes read as the same character.
        QCOMPARE(cp932::encode(cp932::decode(bytesOf(read))), bytesOf(written));
        QCOMPARE(cp932::decode(bytesOf(written)), cp932::decode(bytesOf(read)));
    }

    // Every other code that reads as a character writes back as itself: of the whole code page, only
    // the 398 second codes of the characters held twice are written otherwise, always as a code that
    // reads as the same character.
    void everyOtherCodeWritesBackAsItself() {
        int rewritten = 0;
        for (int code = 0; code <= 0xFFFF; ++code) {
            // Leaves out values that are no complete code: 0x0141, because 0x01 leads no pair, and
            // 0x81 alone, because it waits for a trail byte.
            if (code > 0xFF ? !cp932::isLeadByte(uchar(code >> 8)) : cp932::isLeadByte(uchar(code))) continue;
            const QString text = cp932::decode(bytesOf(code));
            // Codes without a character drop out here. A bad pair may also give two characters:
            // 0x8220 reads as the replacement character and a space.
            if (text.size() != 1 || text[0] == QChar(0xFFFD)) continue;
            bool lossless = false;
            const QByteArray back = cp932::encode(text, &lossless);
            QVERIFY(lossless);
            QCOMPARE(cp932::decode(back), text);
            if (back == bytesOf(code)) continue;
            ++rewritten;
            // The three runs hold nine codes. The codes between them, such as 0x8793, have to
            // write back as themselves.
            const bool necRow13 = (code >= 0x8790 && code <= 0x8792) || (code >= 0x8795 && code <= 0x8797) ||
                                  (code >= 0x879A && code <= 0x879C);
            // The range also spans values that are no characters, but those were skipped above.
            const bool necSelected = code >= 0xED40 && code <= 0xEEFC;
            const bool ibm = (code >= 0xFA4A && code <= 0xFA54) || (code >= 0xFA58 && code <= 0xFA5B);
            QVERIFY2(necRow13 || necSelected || ibm, qPrintable(QString::number(code, 16)));
        }
        // The row 13 runs hold 9 codes and the IBM runs 11 + 4 = 15, so at least 374 of the 398
        // must come from the NEC-selected range.
        QCOMPARE(rewritten, 398);
    }

    // This holds for writing only: 81 60 reads back as the full-width tilde, not as the wave dash,
    // so these characters cannot stand in the round trip rows.
    void unicodeSpellingsOfTheCodePage() {
        // The wave dash and the minus sign are written as the code page's own characters.
        QCOMPARE(cp932::encode(QString(QChar(0x301C))), QByteArray("\x81\x60"));
        QCOMPARE(cp932::encode(QString(QChar(0x2212))), QByteArray("\x81\x7c"));
    }

    void invalidBytesDecodeToReplacement_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString r(QChar(0xFFFD));
        QTest::newRow("lead at the end") << QByteArray("A\x82") << QStringLiteral("A") + r;
        // Only the lead byte is replaced. 0x20 is no trail byte, so it is read afresh as a space
        // and the Z after it is kept.
        QTest::newRow("bad trail is read again") << QByteArray("\x82\x20Z") << r + QStringLiteral(" Z");
        QTest::newRow("0x80") << QByteArray("\x80") << r;
        // The literal is split because A is a hex digit and would otherwise be taken into the
        // escape.
        QTest::newRow("0xFF") << QByteArray("\xff"
                                            "A")
                              << r + QStringLiteral("A");
    }
    // ASCII text is read and written without the tables; every character of it reads and writes as it
    // does beside a kanji.
    void asciiAsInMixedText() {
        // The kanji in front makes the text mixed. Its two bytes, or its one character, are cut
        // off again before the comparison.
        const QByteArray kanji("\x8e\x73");
        const QString prefix = cp932::decode(kanji);
        for (int b = 0; b < 0x80; ++b) {
            const QByteArray ascii(1, char(b));
            QCOMPARE(cp932::decode(ascii), cp932::decode(kanji + ascii).mid(prefix.size()));
            const QString text(1, QChar(char16_t(b)));
            bool lossless = false;
            QCOMPARE(cp932::encode(text, &lossless), cp932::encode(prefix + text).mid(kanji.size()));
            QVERIFY(lossless);
        }
        QCOMPARE(cp932::decode(QByteArray()), QString());
        QCOMPARE(cp932::encode(QString()), QByteArray());
    }

    void invalidBytesDecodeToReplacement() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(cp932::decode(bytes), text);
    }

    void unencodableBecomesQuestionMark() {
        bool lossless = true;
        // One question mark stands for each UTF-16 unit: one for é and two for the surrogate pair
        // of U+1F68C. The flag starts true here, so encode has to clear it.
        QCOMPARE(cp932::encode(QStringLiteral("a\u00e9\U0001F68C"), &lossless), QByteArray("a???"));
        QVERIFY(!lossless);
        QVERIFY(!cp932::canEncode(QStringLiteral("\u00e9")));
        QVERIFY(cp932::canEncode(QStringLiteral("運賃")));
    }

    void byteWiseFunctions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("mid");
        // Positions count bytes from 1, and the text has 2 + 2 + 1 = 5 of them, so 前 begins at
        // byte 3.
        QTest::newRow("whole") << QStringLiteral("駅前A") << 1 << 5 << QStringLiteral("駅前A");
        QTest::newRow("second character") << QStringLiteral("駅前A") << 3 << 2 << QStringLiteral("前");
        QTest::newRow("past the end") << QStringLiteral("駅前A") << 6 << 2 << QString();
        // Only byte 5 is left, so a length of 10 is cut to 1 instead of failing.
        QTest::newRow("longer than rest") << QStringLiteral("駅前A") << 5 << 10 << QStringLiteral("A");
        // The trail byte of 駅 (0x89 0x77) on its own is the letter w.
        QTest::newRow("split character") << QStringLiteral("駅") << 2 << 1 << QStringLiteral("w");
        // Position 0 lies before the first byte and gives an empty string, not the text from its
        // beginning.
        QTest::newRow("start 0") << QStringLiteral("AB") << 0 << 1 << QString();
    }
    void byteWiseFunctions() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, mid);
        QCOMPARE(MidB_ASCII(text, start, length), mid);
    }

    void lengthInBytes() {
        QCOMPARE(LenB_ASCII(QString()), 0);
        // Half-width ｱ takes one byte, 駅 two and A one.
        QCOMPARE(LenB_ASCII(QStringLiteral("ｱ駅A")), 4);
    }

    void folderSeparator_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        // An empty folder stays empty; with a separator added it would name the root.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("slash") << QStringLiteral("/data/") << QStringLiteral("/data/");
        QTest::newRow("backslash") << QStringLiteral("/data\\") << QStringLiteral("/data/");
        QTest::newRow("none") << QStringLiteral("/data") << QStringLiteral("/data/");
    }
    void folderSeparator() {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QCOMPARE(platform::withSeparator(folder), expected);
    }

    void colorReferences() {
        // Red sits in the lowest byte: F8 is 248, D2 is 210 and 72 is 114.
        QCOMPARE(platform::fromColorRef(0x72D2F8), QColor(248, 210, 114));
        QCOMPARE(platform::toColorRef(QColor(248, 210, 114)), 0x72D2F8);
    }
};

QTEST_GUILESS_MAIN(TestCp932)
#include "test_cp932.moc"
