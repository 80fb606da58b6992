#include "remote/remoteendpoint.h"

namespace remote {

bool parseEndpoint(const QString& text, QHostAddress* address, uint16_t* port) {
    QString host = QStringLiteral("127.0.0.1");
    QString portText = text.trimmed();
    if (portText.startsWith(u'[')) {
        const qsizetype close = portText.indexOf(QStringLiteral("]:"));
        if (close < 0) return false;
        host = portText.mid(1, close - 1);
        portText = portText.mid(close + 2);
    } else if (const qsizetype colon = portText.lastIndexOf(u':'); colon >= 0) {
        host = portText.left(colon);
        portText = portText.mid(colon + 1);
        // An IPv6 address keeps its colons only inside brackets.
        if (host.contains(u':')) return false;
    }
    bool ok = false;
    const uint p = portText.toUInt(&ok);
    if (!ok || p < 1 || p > 65535 || portText.startsWith(u'+')) return false;
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    QHostAddress a;
    // Digits only: a name would be looked up on the network before the program could even start.
    if (!a.setAddress(host)) return false;
    if (address) *address = a;
    if (port) *port = uint16_t(p);
    return true;
}

} // namespace remote
