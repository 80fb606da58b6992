#pragma once
// Showing a stop, without windows: which fare cell gets which value, and which sound a step plays.
// The control panel applies the result to the board's cells.

#include "companion/faresizes.h"
#include "options/optionvalues.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

namespace stopdisplay {

// Data(k) of the stop being shown, k = 1..150.
using DataColumn = std::function<int16_t(int k)>;

// The information digits chosen in the options (options/optionvalues.h).
using InfoDigits = ::InfoDigits;

struct CellWrite {
    int cell = 0;      // 0..60
    QVariant value;    // a 16-bit number, or text
    bool fare = false; // a fare rather than an information digit
    bool operator==(const CellWrite&) const = default;
};

// A 16-bit number as the cells take it.
QVariant number16(int16_t v);

// The fare as shown: doubled at late night, except the marker -1. A doubled fare that no longer fits 16
// bits is neither wrapped round into another number nor cut to a cell's last digits: the cell shows a
// row of dashes, which reads as "cannot show" rather than as a wrong fare.
QVariant fareValue(int16_t fare, bool lateNight);
// What a cell is given for such a fare: more dashes than any cell has positions.
inline const QString kFareCannotShow(15, QLatin1Char('-'));

// What a fare cell with these digit settings is given for the fare `shown` (as fareValue gives it): the
// fare itself when every digit of it shows, the dashes when the cell would cut it to its last digits.
QVariant fareForCell(const QVariant& shown, int zeroMode, int fillZero, int shift, int keta);

// The writes that show stop `n`, in order: the fares of cells startSection..60, then the information
// digits (stop order, ticket number, route number, data column), each overwriting what its cell got.
QList<CellWrite> planStop(int16_t n, int16_t startSection, const QString& routeNo, int16_t seiriNum,
                          bool lateNight, const InfoDigits& info, const DataColumn& data);

// The stepping sound for the row stepped to, as the index of its sound box (7 fixed; 8, 9, 10 for the
// column values 1, 2, 3), or -1 for none. `column` is the choosing data column, 0 when none is chosen.
int steppingSound(bool fixedSound, int column, const DataColumn& data);

} // namespace stopdisplay
