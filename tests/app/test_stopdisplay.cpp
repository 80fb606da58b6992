// Which cell shows what for a stop, late-night doubling and the stepping sound's choice.
#include "app/stopdisplay.h"
#include "digit/M_Degit.h"

#include <QTest>
#include <array>

using stopdisplay::CellWrite;
using stopdisplay::InfoDigits;
// InfoDigits travels through a QTest data table as a QVariant, so Qt's meta-type system has to
// know it. The macro must stand at global scope.
Q_DECLARE_METATYPE(InfoDigits)

namespace {
// A stop whose Data(k) is 100 + k, with a few columns set on purpose.
struct Row {
    // One element more than the 150 columns, so that column k sits at index k. Element 0 stays
    // zero.
    std::array<int16_t, 151> data{};
    Row() {
        for (int k = 1; k <= 150; ++k)
            data[size_t(k)] = int16_t(100 + k);
    }
    // The returned function holds this Row's address, not a copy: the Row must outlive it, and
    // changes made to data before a call are seen. The index is unchecked, so k must stay within 0
    // to 150.
    stopdisplay::DataColumn column() const {
        return [this](int k) { return data[size_t(k)]; };
    }
};

// The value each cell ends up with after the writes are applied in order.
QMap<int, QVariant> applied(const QList<CellWrite>& writes) {
    // A later write to the same cell replaces the earlier one, so what remains is what the last
    // writer left. The map sorts by cell, which lets firstKey() give the lowest cell written.
    QMap<int, QVariant> cells;
    for (const CellWrite& w : writes)
        cells[w.cell] = w.value;
    return cells;
}
} // namespace

// A slot ending in _data fills the table for the slot of the same name without the suffix. QFETCH
// finds a column by its name, so variable name and type must match the addColumn call.
class StopDisplayTest : public QObject {
    Q_OBJECT
  private slots:
    void faresFromStartSection() {
        const Row row;
        const auto cells = applied(stopdisplay::planStop(3, 5, "123", 0, false, {}, row.column()));
        // Start section 5 fills cells 5 to 60, which is 60 - 5 + 1 = 56 cells, each k showing 100
        // + k.
        QCOMPARE(cells.size(), 56);
        QVERIFY(!cells.contains(4));
        QCOMPARE(cells.firstKey(), 5);
        QCOMPARE(cells.value(5), QVariant::fromValue<short>(105));
        QCOMPARE(cells.value(60), QVariant::fromValue<short>(160));
    }

    void sectionAboveSixtyWritesOnlyInformationDigits() {
        const Row row;
        InfoDigits info;
        info.stopOrder = true;
        info.stopOrderCell = 12;
        // Section 75 lies past the last fare cell, 60, so no fare is planned. The raw list is
        // compared rather than the applied map, so a surplus or repeated write would fail too.
        const auto writes = stopdisplay::planStop(75, 75, "123", 0, false, info, row.column());
        QCOMPARE(writes, (QList<CellWrite>{{12, QVariant::fromValue<short>(75)}}));
    }

    void lateNight_data() {
        QTest::addColumn<int>("fare");
        QTest::addColumn<QVariant>("shown");
        QTest::newRow("210 doubles") << 210 << QVariant::fromValue<short>(420);
        QTest::newRow("-1 stays") << -1 << QVariant::fromValue<short>(-1);
        QTest::newRow("0 stays") << 0 << QVariant::fromValue<short>(0);
        // Together with the -1 row this shows that -1 is kept as a special value, while other
        // negative fares double.
        QTest::newRow("-2 doubles") << -2 << QVariant::fromValue<short>(-4);
        // 16383 × 2 = 32766 is within the 16-bit limit of 32767; one more gives 32768 and no
        // longer fits.
        QTest::newRow("16383 still fits") << 16383 << QVariant::fromValue<short>(32766);
        // Beyond 16 bits the cell shows dashes, never a wrapped or cut-off number.
        const QVariant dashes(stopdisplay::kFareCannotShow);
        QTest::newRow("16384 cannot show") << 16384 << dashes;
        QTest::newRow("20000 cannot show") << 20000 << dashes;
        QTest::newRow("-16385 cannot show") << -16385 << dashes;
        QTest::newRow("-32768 cannot show") << -32768 << dashes;
    }
    void lateNight() {
        QFETCH(int, fare);
        QFETCH(QVariant, shown);
        const QVariant v = stopdisplay::fareValue(int16_t(fare), true);
        // QVariant equality can hold between different numeric types, so the stored type is
        // checked separately.
        QCOMPARE(v.metaType(), shown.metaType());
        QCOMPARE(v, shown);
        QCOMPARE(stopdisplay::fareValue(int16_t(fare), false), QVariant::fromValue<short>(int16_t(fare)));
    }

    void fareThatCannotShowFillsTheCellWithDashes() {
        M_Degit cell;
        cell.setKeta(4);
        cell.setValue(stopdisplay::fareValue(20000, true));
        QCOMPARE(cell.shownText(), QStringLiteral("----"));
    }

    void lateNightLeavesInformationDigitsAlone() {
        Row row;
        row.data[70] = 300;
        InfoDigits info;
        info.dataColumn = true;
        info.column = 70;
        info.columnCell = 3;
        // Cell 3 would hold the doubled fare 206, but the information digit overwrites it with
        // column 70 as it stands, 300 and not 600. Cell 4 keeps its doubled fare, 2 × 104 = 208.
        const auto cells = applied(stopdisplay::planStop(1, 1, "", 0, true, info, row.column()));
        QCOMPARE(cells.value(3), QVariant::fromValue<short>(300));
        QCOMPARE(cells.value(4), QVariant::fromValue<short>(208));
    }

    // A fare cell shows the whole fare or dashes; only the information digits keep the cell's own cut.
    void fareWiderThanItsCell_data() {
        QTest::addColumn<int>("fare");
        QTest::addColumn<bool>("lateNight");
        QTest::addColumn<int>("keta");
        QTest::addColumn<int>("fillZero");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("shown");
        QTest::newRow("5000 doubled in 4") << 5000 << true << 4 << 0 << 0 << "----";
        QTest::newRow("16383 doubled in 4") << 16383 << true << 4 << 0 << 0 << "----";
        QTest::newRow("12345 in 4") << 12345 << false << 4 << 0 << 0 << "----";
        QTest::newRow("9999 in 4") << 9999 << false << 4 << 0 << 0 << "9999";
        QTest::newRow("4999 doubled in 4") << 4999 << true << 4 << 0 << 0 << "9998";
        QTest::newRow("5000 doubled in 5") << 5000 << true << 5 << 0 << 0 << "10000";
        // The minus sign takes a place as well, so -120 needs four.
        QTest::newRow("-120 in 3") << -120 << false << 3 << 0 << 0 << "---";
        // Only padding zeros are lost here, not a digit of the fare, so the number still shows.
        QTest::newRow("zero fill wider than the cell") << 12 << false << 3 << 5 << 0 << "012";
        // A shift of 1 leaves three of the four places, too few for 1234: dashes fill those three
        // and the last stays blank.
        QTest::newRow("shift pushes a digit out") << 1234 << false << 4 << 0 << 1 << "--- ";
        QTest::newRow("shift leaves room") << 123 << false << 4 << 0 << 1 << "123 ";
    }
    void fareWiderThanItsCell() {
        QFETCH(int, fare);
        QFETCH(bool, lateNight);
        QFETCH(int, keta);
        QFETCH(int, fillZero);
        QFETCH(int, shift);
        QFETCH(QString, shown);
        M_Degit cell;
        cell.setKeta(int16_t(keta));
        cell.setZeroMode(1);
        cell.setFillZero(int16_t(fillZero));
        cell.setShift(int16_t(shift));
        // fareForCell is given the same zero mode, zero fill, shift and digit count as the cell
        // above; if they differed, its choice between fare and dashes would not match what the
        // cell draws.
        cell.setValue(stopdisplay::fareForCell(stopdisplay::fareValue(int16_t(fare), lateNight), 1, fillZero,
                                               shift, keta));
        QCOMPARE(cell.shownText(), shown);
        // The same number as an information digit keeps the cell's own rule, its last digits.
        M_Degit info;
        info.setKeta(4);
        info.setValue(stopdisplay::number16(12345));
        QCOMPARE(info.shownText(), QStringLiteral("2345"));
    }

    void informationDigitsOverwriteInOrder_data() {
        QTest::addColumn<InfoDigits>("info");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QVariant>("shown");
        // Each row up to "data column last" adds one more digit aimed at cell 60 and keeps the
        // earlier ones, so the value shown proves the new one is written last.
        InfoDigits order;
        order.stopOrder = true;
        order.stopOrderCell = 60;
        QTest::newRow("order number over a fare") << order << 60 << QVariant::fromValue<short>(1);
        order.fromZero = true;
        QTest::newRow("order counted from 0") << order << 60 << QVariant::fromValue<short>(0);

        InfoDigits two = order;
        two.ticketNumber = true;
        two.ticketCell = 60;
        QTest::newRow("ticket number after order number") << two << 60 << QVariant::fromValue<short>(7);
        two.routeNumber = true;
        two.routeCell = 60;
        // The route number stays text, which keeps its leading zeros.
        QTest::newRow("route number after ticket number") << two << 60 << QVariant(QStringLiteral("00012"));
        two.dataColumn = true;
        two.column = 150;
        two.columnCell = 60;
        QTest::newRow("data column last") << two << 60 << QVariant::fromValue<short>(250);

        // ticketCell is left at its default, and the write is expected in cell 0, below the fare
        // cells.
        InfoDigits none;
        none.ticketNumber = true;
        QTest::newRow("no cell chosen aims at hidden cell 0") << none << 0 << QVariant::fromValue<short>(7);
    }
    void informationDigitsOverwriteInOrder() {
        QFETCH(InfoDigits, info);
        QFETCH(int, cell);
        QFETCH(QVariant, shown);
        const Row row;
        const auto cells = applied(stopdisplay::planStop(1, 1, "00012", 7, false, info, row.column()));
        QCOMPARE(cells.value(cell), shown);
    }

    void dataColumnWithoutChoiceShowsNothing() {
        const Row row;
        InfoDigits info;
        info.dataColumn = true;
        info.column = 0; // no selection
        info.columnCell = 0;
        // Section 61 rules out fare writes, so an empty list means the unchosen column wrote
        // nothing, not even to cell 0.
        const auto writes = stopdisplay::planStop(1, 61, "", 0, false, info, row.column());
        QVERIFY(writes.isEmpty());
    }

    void steppingSound_data() {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("sound");
        QTest::newRow("fixed sound") << true << 0 << 0 << 7;
        // Values 1 to 3 choose sound 7 + value; other values give -1, no sound.
        QTest::newRow("value 1") << false << 70 << 1 << 8;
        QTest::newRow("value 2") << false << 70 << 2 << 9;
        QTest::newRow("value 3") << false << 70 << 3 << 10;
        QTest::newRow("value 4 plays nothing") << false << 70 << 4 << -1;
        QTest::newRow("value 0 plays nothing") << false << 70 << 0 << -1;
        QTest::newRow("no column chosen plays nothing") << false << 0 << 2 << -1;
    }
    void steppingSound() {
        QFETCH(bool, fixed);
        QFETCH(int, column);
        QFETCH(int, value);
        QFETCH(int, sound);
        Row row;
        // With no column chosen the value is not stored, so column 0 still reads zero.
        if (column > 0) row.data[size_t(column)] = int16_t(value);
        QCOMPARE(stopdisplay::steppingSound(fixed, column, row.column()), sound);
    }
};

QTEST_MAIN(StopDisplayTest)
#include "test_stopdisplay.moc"
