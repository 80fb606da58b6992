#pragma once
// Where the remote console listens, as the user writes it on the command line ("--remote") and in the
// [Remote] group of the program's own INI (ProgramSettings). Nothing secret is ever stored with it: the
// pairing code and the tokens never leave the program's memory. Plain text rules: the program reads the
// address before it opens the remote console's module, and without the network libraries.

#include <QString>
#include <cstdint>

namespace remote {

// "PORT", "ADDRESS:PORT" or "[IPv6]:PORT", the address as digits (or "localhost"), the port 1..65535;
// without an address, 127.0.0.1. The address comes back in its usual spelling ("::1" for "[0::1]").
// False when the text is none of these.
bool parseEndpoint(const QString& text, QString* address, uint16_t* port);

} // namespace remote
