#include "remote/remoteendpoint.h"

#include <arpa/inet.h>

namespace remote {

namespace {
bool plainAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() <= u' ' || c.unicode() >= 0x7f) return false;
    return !text.isEmpty();
}

// `host` in its usual spelling when it is an IP address, "" otherwise. Digits only: a name would be
// looked up on the network before the program could even start. IPv4 addresses take every form the
// C library's inet_aton reads ("10.1" and "0x0a.0.0.1" as well as "10.0.0.1"), IPv6 ones a zone after
// "%" ("fe80::1%eth0"), as the address fields of earlier versions took them.
QString ipAddress(const QString& written) {
    const QString host = written.trimmed();
    if (!plainAscii(host)) return {};
    char spelled[INET6_ADDRSTRLEN];
    if (!host.contains(u':')) {
        in_addr v4;
        if (!host.front().isDigit() || inet_aton(host.toLatin1().constData(), &v4) == 0) return {};
        return inet_ntop(AF_INET, &v4, spelled, sizeof spelled) ? QString::fromLatin1(spelled) : QString();
    }
    const qsizetype percent = host.indexOf(u'%');
    const QString zone = percent < 0 ? QString() : host.mid(percent + 1);
    if (percent >= 0 && (zone.isEmpty() || zone.contains(u'%'))) return {};
    in6_addr v6;
    if (inet_pton(AF_INET6, host.left(percent).toLatin1().constData(), &v6) != 1 ||
        !inet_ntop(AF_INET6, &v6, spelled, sizeof spelled))
        return {};
    return QString::fromLatin1(spelled) + (percent < 0 ? QString() : u'%' + zone);
}
} // namespace

bool parseEndpoint(const QString& text, QString* address, uint16_t* port) {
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
    const QString spelled = ipAddress(host);
    if (spelled.isEmpty()) return false;
    if (address) *address = spelled;
    if (port) *port = uint16_t(p);
    return true;
}

} // namespace remote
