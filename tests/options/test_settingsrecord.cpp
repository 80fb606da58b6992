// The settings file's record codec, byte for byte.
#include "options/SettingsRecord.h"

#include <QTest>
#include <QtEndian>

namespace {
// Pins the byte layout of an encoded SettingsRecord and checks that decoding gives the record
// back. The layout test reads little-endian numbers at fixed offsets through i16At and i32At,
// which accept unaligned positions but check no bounds, so the size is compared before they are
// used. The round trip, cell count and short file tests start from everyFieldSet, change or cut
// the encoded bytes where needed, and decode into a fresh record that holds the start-up values.
// Records are compared through same.
int16_t i16At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<int16_t>(b.constData() + at);
}
int32_t i32At(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<int32_t>(b.constData() + at);
}

// Builds a record that differs from the start-up one, so that a field the decoder skips shows up
// as a difference. Where the start-up value is not zero, zero serves as the different value:
// labelsShown is 1 at first run and 0 here. The braces fill members in declaration order, so
// reordering members in the header changes what is set here.
SettingsRecord everyFieldSet() {
    SettingsRecord r;
    r.folders = {QStringLiteral("/data/運賃"), QStringLiteral("D:\\放送\\")};
    r.panel.labelsShown = 0;
    r.panel.labelColor = {1, 2, 3};
    r.panel.labelStyle = 11;
    r.panel.twoDigits = 1;
    r.panel.autoAssign = 0;
    r.panel.individual = -1;
    r.panel.offUser = -1;
    r.panel.offBuiltIn = 0;
    r.panel.panelFile = {QStringLiteral("a.bmp"), QString(), QStringLiteral("c.jpg")};
    r.digits = {0x10, 0x20, 0x30, 1, 59, 1, 1, 2, 1, 3, 1, 149, 4};
    r.stopName = {0x111111, 0x222222, 4, 1};
    r.sound.routeSound = QStringLiteral("route.wav");
    r.sound.stepSoundByValue = {QStringLiteral("1.wav"), QStringLiteral("2.mp3"), QStringLiteral("3.mid")};
    r.sound.stepColumn = 149;
    r.sound.chimeSync = 0;
    r.sound.chimeAsync = -1;
    r.sound.chimeSoundByFlag[2] = QStringLiteral("チャイム.wav");
    r.preview = {1, QStringLiteral("/p/ticket.4SP"), 0, 0, -1, QStringLiteral("2009/04/01")};
    r.controlPanel = {1, -5, 2000, 1, 1, -500, 20000};
    r.board = {-500, 20000};
    for (int i = 0; i < 17; ++i)
        r.customColors[size_t(i)] = 0x010203 * i;
    // The three members run at different periods (4, 3 and 60), so swapped members or shifted
    // cells do not encode alike. The negative third member also exercises the sign: cell 59 holds
    // 3, 2, -59.
    for (int i = 0; i < 60; ++i)
        r.cells[size_t(i)] = {int16_t(i % 4), int16_t(i % 3), int16_t(-i)};
    return r;
}

// Compares the encoded bytes instead of the members, so it sees only what encodeSettings writes.
// That is why the round trip test also looks at some members directly.
bool same(const SettingsRecord& a, const SettingsRecord& b) {
    return encodeSettings(a) == encodeSettings(b);
}
} // namespace

class TestSettingsRecord : public QObject {
    Q_OBJECT
  private slots:
    void firstRunLayout() {
        const QByteArray b = encodeSettings(SettingsRecord{});
        // With no text in the record the size is constant; each text that is set adds its own
        // bytes and moves what follows it.
        QCOMPARE(b.size(), 598);
        // Block 2 begins after the two empty folder texts.
        QCOMPARE(i16At(b, 4), int16_t(1)); // labels shown
        QCOMPARE(i32At(b, 6), 0xFFFFFF);   // OFF label colour
        QCOMPARE(i32At(b, 10), 0xC0FFC0);
        QCOMPARE(i32At(b, 14), 0x80C0FF);
        QCOMPARE(i16At(b, 22), int16_t(-1));         // automatic assignment chosen
        // An empty text takes two bytes, its zero length, so three of them fill 38 to 43 and block
        // 3 starts at 44.
        QCOMPARE(b.mid(38, 6), QByteArray(6, '\0')); // three empty panel files
        QCOMPARE(i32At(b, 44), 0x808080);            // block 3
        QCOMPARE(i32At(b, 48), 0x969696);
        QCOMPARE(i32At(b, 52), 0x72D2F8);
        QCOMPARE(i32At(b, 76), 0x808080); // block 4
        QCOMPARE(i32At(b, 80), 0x00FFFF);
        QCOMPARE(i16At(b, 84), int16_t(-1)); // no face rule chosen
        // The fixed tail: control panel, board, custom colours, cell count, cells.
        const qsizetype tail = b.size() - 460;
        // The tail is 22 bytes of control panel, 8 of board, 17 colours of 4, a count of 2 and 60
        // cells of 6: 22 + 8 + 68 + 2 + 360 = 460, and 598 - 460 = 138.
        QCOMPARE(tail, qsizetype(138));
        QCOMPARE(i32At(b, tail + 2), 1); // scroll speed
        QCOMPARE(i16At(b, tail + 22 + 8 + 68), int16_t(60));
        QCOMPARE(b.right(360), QByteArray(360, '\0'));
    }

    void roundTripKeepsEveryField() {
        const SettingsRecord written = everyFieldSet();
        SettingsRecord read;
        QVERIFY(decodeSettings(encodeSettings(written), read));
        QVERIFY(same(read, written));
        QCOMPARE(read.controlPanel.left, -500);
        QCOMPARE(read.board.Top, 20000);
        QCOMPARE(read.cells[59].FillZero, int16_t(-59));
        QCOMPARE(read.sound.chimeSoundByFlag[2], QStringLiteral("チャイム.wav"));
    }

    void cellCountIsIgnored() {
        QByteArray b = encodeSettings(everyFieldSet());
        // The count sits just before the cells: 60 * 6 + 2 = 362 bytes from the end.
        const qsizetype countAt = b.size() - 362;
        qToLittleEndian<int16_t>(7, b.data() + countAt);
        SettingsRecord read;
        QVERIFY(decodeSettings(b, read));
        // Although the count now says 7, the 60 cells come back in full.
        QVERIFY(same(read, everyFieldSet()));
    }

    void shortFileKeepsTheRest_data() {
        // Zero or more is the number of bytes kept; a negative value is the number removed from
        // the end.
        QTest::addColumn<int>("cut");
        QTest::newRow("empty") << 0;
        QTest::newRow("inside a text length") << 1;
        // Two length bytes and three bytes of the folder text remain.
        QTest::newRow("inside the fare folder") << 5;
        QTest::newRow("inside block 3") << 90;
        QTest::newRow("inside the cells") << -100;
        QTest::newRow("one byte short") << -1;
    }
    void shortFileKeepsTheRest() {
        QFETCH(int, cut);
        const QByteArray full = encodeSettings(everyFieldSet());
        const QByteArray part = full.left(cut >= 0 ? cut : full.size() + cut);
        SettingsRecord read; // start-up values
        // A short file makes decodeSettings return false, yet what was read before the cut stays
        // in the record.
        QVERIFY(!decodeSettings(part, read));
        // A text cut short is not taken at all; fields after the cut keep their start-up values.
        if (cut >= 0 && cut <= 5) QVERIFY(same(read, SettingsRecord{}));
        if (cut == 90) {
            QCOMPARE(read.folders.fareFolder, QStringLiteral("/data/運賃"));
            QCOMPARE(read.stopName.dotColor, 0x00FFFF);
        }
        if (cut < 0) {
            // Cutting 100 bytes leaves 260 of the 360 cell bytes, and cutting one leaves the last
            // number incomplete. Either way the tail's earlier parts are read.
            QCOMPARE(read.controlPanel.left, -500);
            QCOMPARE(read.cells[59].FillZero, int16_t(0)); // the last cell was not read
        }
    }

    void textsOutsideTheCodePageSurvive() {
        SettingsRecord r;
        // Neither the accented letter nor the Hangul exists in the Japanese code page, so this
        // path cannot be stored in it without loss.
        r.folders.fareFolder = QStringLiteral("/home/josé/운임");
        r.folders.announcementFolder = QStringLiteral("/home/放送");
        const QByteArray b = encodeSettings(r);
        SettingsRecord read;
        QVERIFY(decodeSettings(b, read));
        QCOMPARE(read.folders.fareFolder, r.folders.fareFolder);
        // A text the code page can hold is written in it, as always.
        QCOMPARE(encodeSettingsText(QStringLiteral("放送")), QByteArray("\x95\xfa\x91\x97"));
    }
};

// The codec needs no window or font, so the test runs with a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestSettingsRecord)
#include "test_settingsrecord.moc"
