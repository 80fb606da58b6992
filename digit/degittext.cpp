#include "digit/degittext.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace degit {

namespace {

bool isNumberType(int typeId) {
    switch (typeId) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isTextType(int typeId) {
    return typeId == QMetaType::QString || typeId == QMetaType::QByteArray || typeId == QMetaType::QChar;
}

// A text reads as a number when it is one decimal number, optionally signed, with an optional fraction and
// exponent, and blanks around it. Infinity and NaN are not numbers a cell can show.
std::optional<double> parseNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    for (const QChar c : trimmed) {
        if (!(c.isDigit() && c.unicode() < 0x80) && c != u'+' && c != u'-' && c != u'.' && c != u'e' &&
            c != u'E')
            return std::nullopt;
    }
    bool ok = false;
    const double d = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Decimal text of a whole or fractional number, as a cell writes it: up to 15 significant digits, no
// group separators, no "-0".
QString numberText(double d) {
    if (d == 0) return QStringLiteral("0");
    if (std::fabs(d) < 1e15 && d == std::trunc(d)) return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

} // namespace

std::optional<double> numericValue(const QVariant& value) {
    const int type = value.typeId();
    if (isNumberType(type)) {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (isTextType(type)) return parseNumber(value.toString());
    return std::nullopt;
}

bool equalsNumber(const QVariant& value, double n) {
    if (!value.isValid()) return n == 0;
    const std::optional<double> d = numericValue(value);
    return d && *d == n;
}

bool isEmptyText(const QVariant& value) {
    return !value.isValid() || (isTextType(value.typeId()) && value.toString().isEmpty());
}

QString plainText(const QVariant& value) {
    if (!value.isValid()) return {};
    if (isNumberType(value.typeId())) {
        const double d = value.toDouble();
        if (value.typeId() != QMetaType::Float && value.typeId() != QMetaType::Double) {
            // Whole-number types print exactly, even beyond 15 digits.
            return value.typeId() == QMetaType::ULongLong ? QString::number(value.toULongLong())
                                                          : QString::number(value.toLongLong());
        }
        return numberText(d);
    }
    return value.toString();
}

QVariant applyZeroMode(const QVariant& value, int zeroMode) {
    const QVariant zero = QVariant::fromValue<int16_t>(0);
    const QVariant empty = QString();
    switch (zeroMode) {
    case 0:
        return equalsNumber(value, 0) || isEmptyText(value) ? empty : value;
    case 1:
        return equalsNumber(value, 0) || isEmptyText(value) ? zero : value;
    case 2:
        if (equalsNumber(value, -1)) return zero;
        return equalsNumber(value, 0) ? empty : value;
    case 3:
        return equalsNumber(value, -1) || equalsNumber(value, 0) || isEmptyText(value) ? zero : value;
    default:
        return value;
    }
}

QString zeroFilled(double number, int width) {
    const double rounded = std::round(number); // half away from zero
    QString digits = rounded == 0 ? QStringLiteral("0") : QString::number(std::fabs(rounded), 'f', 0);
    if (digits.size() < width) digits.prepend(QString(width - digits.size(), u'0'));
    return rounded < 0 ? u'-' + digits : digits;
}

namespace {
// degitText before the cut.
QString uncutText(const QVariant& value, int zeroMode, int fillZero, int shift, int keta) {
    const QVariant v = applyZeroMode(value, zeroMode);
    QString text;
    const std::optional<double> number = numericValue(v);
    if (number && fillZero > 0) {
        // Zeros beyond keta digits fall off in the cut below, so the fill never needs to be wider.
        text = zeroFilled(*number, std::min(fillZero, keta));
    } else {
        text = plainText(v);
    }
    if (shift >= 1) text.append(QString(std::min(shift, keta), u' '));
    return text;
}
} // namespace

QString degitText(const QVariant& value, int zeroMode, int fillZero, int shift, int keta) {
    if (keta <= 0) return {};
    const QString text = uncutText(value, zeroMode, fillZero, shift, keta);
    return text.size() > keta ? text.right(keta) : text;
}

bool fitsKeta(const QVariant& value, int zeroMode, int fillZero, int shift, int keta) {
    return uncutText(value, zeroMode, fillZero, shift, std::max(keta, 0)).size() <= std::max(keta, 0);
}

} // namespace degit
