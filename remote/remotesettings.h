#pragma once
// Where the remote console listens, and whether it starts with the program: the [Remote] group of the
// program's own INI (Enabled, Address, Port) and the command line's "--remote [ADDRESS:]PORT". Only these
// three are stored; the pairing code and the tokens never leave the program's memory.

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace remote {

struct Settings {
    static constexpr uint16_t kDefaultPort = 8731;
    bool enabled = false;
    QString address = QStringLiteral("127.0.0.1");
    uint16_t port = kDefaultPort;
    friend bool operator==(const Settings&, const Settings&) = default;

    // A missing file, group or key gives the default; a value that cannot be used gives the default and
    // is named in `problems`.
    static Settings load(const QString& iniPath, QStringList* problems = nullptr);
    // Writes the group's three keys; the file's other groups stay. False when it could not be written.
    bool save(const QString& iniPath) const;
};

// "PORT", "ADDRESS:PORT" or "[IPv6]:PORT", the address as digits (or "localhost"), the port 1..65535.
// False when the text is none of these.
bool parseEndpoint(const QString& text, QHostAddress* address, uint16_t* port);

} // namespace remote
