// The byte-wise string functions and the system's name. The dialogs live in dialogs.cpp.
#include "companion/companion.h"

#include "companion/cp932.h"

#include <QSysInfo>

QString GetOsInfo() {
    return QStringLiteral("%1 %2 (%3)")
        .arg(QSysInfo::kernelType(), QSysInfo::kernelVersion(), QSysInfo::prettyProductName());
}

int32_t LenB_ASCII(const QString& text) {
    return int32_t(cp932::encode(text).size());
}

QString MidB_ASCII(const QString& text, int32_t start, int32_t length) {
    const QByteArray bytes = cp932::encode(text);
    if (start < 1 || length <= 0 || start > bytes.size()) return {};
    return cp932::decode(bytes.mid(start - 1, length));
}
