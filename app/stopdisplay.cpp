/*
 * Works out what a stop's cells show and which sound a step makes, from values passed in and
 * without keeping state. planStop() builds the list of writes, taking its fares through
 * fareValue(); fareForCell() then judges a value against one cell's digit settings.
 */
#include "app/stopdisplay.h"

#include "digit/degittext.h"

#include <algorithm>
#include <limits>

namespace stopdisplay {

QVariant number16(int16_t v) {
    return QVariant::fromValue<short>(v);
}

QVariant fareValue(int16_t fare, bool lateNight) {
    if (!lateNight || fare == -1) return number16(fare);
    // Doubled in 32 bits so the range check sees the true result: 16000 gives 32000 and is shown,
    // 20000 gives 40000 and becomes dashes.
    const int32_t doubled = int32_t(fare) * 2;
    if (doubled >= std::numeric_limits<int16_t>::min() && doubled <= std::numeric_limits<int16_t>::max())
        return number16(int16_t(doubled));
    return QVariant(kFareCannotShow);
}

QVariant fareForCell(const QVariant& shown, int zeroMode, int fillZero, int shift, int keta) {
    return degit::fitsKeta(shown, zeroMode, fillZero, shift, keta) ? shown : QVariant(kFareCannotShow);
}

// The order of the writes matters: information digits come after the fares so that they win a
// shared cell. A start section above the last fare cell yields no fares at all.
QList<CellWrite> planStop(int16_t n, int16_t startSection, const QString& routeNo, int16_t seiriNum,
                          bool lateNight, const InfoDigits& info, const DataColumn& data) {
    QList<CellWrite> writes;
    // Before the first route the section is 0; cells are counted from 1 all the same.
    for (int i = std::max<int>(startSection, 1); i <= kFareCells; ++i)
        writes.append({i, fareValue(data(i), lateNight), true});

    if (info.stopOrder) writes.append({info.stopOrderCell, number16(int16_t(info.fromZero ? n - 1 : n))});
    if (info.ticketNumber) writes.append({info.ticketCell, number16(seiriNum)});
    if (info.routeNumber) writes.append({info.routeCell, QVariant(routeNo)});
    // A data column that names no column shows nothing.
    if (info.dataColumn && info.column >= 1 && info.column <= kDataColumns)
        writes.append({info.columnCell, number16(data(info.column))});
    return writes;
}

int steppingSound(bool fixedSound, int column, const DataColumn& data) {
    if (fixedSound) return 7;
    // Checked before `data` is called, so the column function is never asked for a column outside
    // its range.
    if (column < 1 || column > kDataColumns) return -1;
    switch (data(column)) {
    case 1:
        return 8;
    case 2:
        return 9;
    case 3:
        return 10;
    default:
        return -1;
    }
}

} // namespace stopdisplay
