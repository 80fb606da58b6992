/*
 * Turns text into a listening address and port, either from one endpoint string or from three keys
 * of an INI group, which can also be written back. The endpoint parser is all or nothing and fills
 * its outputs only on success. Loading judges each key by itself, so one bad value leaves the
 * others in force. No state is kept between calls: each load or save opens the INI file anew.
 */
#include "remote/remotesettings.h"

#include <QSettings>

namespace remote {

// Takes the whole text as a port on the loopback address, then splits a host off if there is one.
// For "[::1]:8731" the "]:" is found at index 4, so the host is the three characters from index 1
// and the port text starts at index 6.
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
    // toUInt accepts a leading plus sign, so "+80" has to be refused separately.
    if (!ok || p < 1 || p > 65535 || portText.startsWith(u'+')) return false;
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    QHostAddress a;
    // Digits only: a name would be looked up on the network before the program could even start.
    if (!a.setAddress(host)) return false;
    // Either pointer may be null when the caller does not need that part.
    if (address) *address = a;
    if (port) *port = uint16_t(p);
    return true;
}

Settings Settings::load(const QString& iniPath, QStringList* problems) {
    Settings s;
    QSettings ini(iniPath, QSettings::IniFormat);
    auto bad = [&](const QString& key) {
        if (problems) problems->append(QStringLiteral("%1: %2").arg(iniPath, key));
    };
    if (ini.contains(QStringLiteral("Remote/Enabled"))) {
        const QString v = ini.value(QStringLiteral("Remote/Enabled")).toString().trimmed().toLower();
        if (v == QStringLiteral("true") || v == QStringLiteral("1"))
            s.enabled = true;
        else if (v == QStringLiteral("false") || v == QStringLiteral("0"))
            s.enabled = false;
        else
            bad(QStringLiteral("Remote/Enabled"));
    }
    if (ini.contains(QStringLiteral("Remote/Address"))) {
        const QString address = ini.value(QStringLiteral("Remote/Address")).toString().trimmed();
        // compare() returns non-zero for different texts, so this branch means neither a numeric
        // address nor "localhost"; an empty value lands here too.
        if (QHostAddress(address).isNull() &&
            address.compare(QStringLiteral("localhost"), Qt::CaseInsensitive))
            bad(QStringLiteral("Remote/Address"));
        else
            s.address = address;
    }
    if (ini.contains(QStringLiteral("Remote/Port"))) {
        bool ok = false;
        const uint port = ini.value(QStringLiteral("Remote/Port")).toString().toUInt(&ok);
        // The range is checked before narrowing: 70000 cast to 16 bits would pass as port 4464.
        if (ok && port >= 1 && port <= 65535)
            s.port = uint16_t(port);
        else
            bad(QStringLiteral("Remote/Port"));
    }
    return s;
}

bool Settings::save(const QString& iniPath) const {
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Remote/Enabled"), enabled);
    ini.setValue(QStringLiteral("Remote/Address"), address);
    ini.setValue(QStringLiteral("Remote/Port"), int(port));
    // Writes now rather than in the destructor, so that status() below already reflects the
    // outcome.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace remote
