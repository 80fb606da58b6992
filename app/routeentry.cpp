#include "app/routeentry.h"

namespace routeentry {

QString appendDigit(const QString& text, int digit, int limit) {
    if (digit < 0 || digit > 9 || text.size() >= limit) return text;
    return text + QChar(u'0' + digit);
}

QString joinSelected(const QStringList& selectedPerList) {
    return selectedPerList.join(QString());
}

namespace {
// The leading decimal digits of `text` as a number, 0 when there are none. Entry gives at most five
// digits, so the value always fits; longer texts saturate instead of wrapping.
qint64 leadingNumber(const QString& text) {
    qint64 value = 0;
    for (const QChar c : text.trimmed()) {
        if (!c.isDigit() || c.digitValue() < 0) break;
        value = std::min<qint64>(value * 10 + c.digitValue(), 1'000'000'000);
    }
    return value;
}
} // namespace

int16_t startSectionFromText(const QString& sectionText) {
    const qint64 n = leadingNumber(sectionText);
    if (n <= 0) return kFirstSection;
    if (n > kLastSection) return kLastSection;
    return int16_t(n);
}

QString ticketDateText(const QDate& date) {
    return date.toString(QStringLiteral("MM-dd-yyyy"));
}

QString heldDate(int datePolicy, const QDate& today, const QString& fixedDate) {
    return datePolicy == 2 ? fixedDate : ticketDateText(today);
}

} // namespace routeentry
