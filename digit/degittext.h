#pragma once
// How a cell's value becomes the text its positions show: the zero rule, the zero fill, the shift to the
// left and the cut to the last Keta characters. Plain functions, no widget.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace degit {

// The value as a number: numbers as they are, texts that read as a decimal number (surrounding blanks
// allowed) as that number; nothing for the empty value, other texts and other types.
std::optional<double> numericValue(const QVariant& value);
inline bool isNumeric(const QVariant& value) {
    return numericValue(value).has_value();
}

// Whether the value compares equal to the number n. The empty value equals 0; a text equals n only when
// it reads as n. Never fails.
bool equalsNumber(const QVariant& value, double n);

// Whether the value is the empty text (or the empty value).
bool isEmptyText(const QVariant& value);

// The value as plain decimal text: no group separators, a leading minus for negatives; "" when empty.
QString plainText(const QVariant& value);

// The zero rule `zeroMode` applied to `value` (0-3; any other mode leaves the value as it is).
QVariant applyZeroMode(const QVariant& value, int zeroMode);

// A numeric value written with at least `width` whole-number digits, leading zeros added and a minus
// sign before them (-5 at width 3 gives "-005"); fractions round half away from zero.
QString zeroFilled(double number, int width);

// Everything up to the drawing: zero rule, fill (when the value is numeric and fillZero is not 0), shift
// spaces appended, then the last `keta` characters. A negative fillZero means no fill; fill and shift
// beyond keta change nothing visible and are bounded by it, so no setting can make a long text.
QString degitText(const QVariant& value, int zeroMode, int fillZero, int shift, int keta);

// Whether degitText shows all of the value: nothing of it falls off in the cut to Keta (zeros of the fill
// beyond Keta do not count).
bool fitsKeta(const QVariant& value, int zeroMode, int fillZero, int shift, int keta);

} // namespace degit
