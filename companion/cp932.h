#pragma once
// Code page 932 (Shift-JIS as Windows writes it): every text that crosses a file boundary goes through
// here. Decoding never stops: an invalid byte sequence becomes U+FFFD. Encoding maps the characters
// that Unicode spells differently from the code page (wave dash, minus sign) to the code page's own
// before converting; a character the code page cannot express becomes "?" and is reported.

#include <QByteArray>
#include <QString>

namespace cp932 {

QString decode(const QByteArray& bytes);
QString decode(const char* data, qsizetype size);
// The same into `out`, using the storage it already owns where it has room (readers that fill the same
// rows again and again).
void decodeInto(const char* data, qsizetype size, QString& out);

// `lossless`, when given, is set to false if some character had no code page 932 form.
QByteArray encode(const QString& text, bool* lossless = nullptr);

// True when `text` can be written in code page 932 without loss.
bool canEncode(const QString& text);

// Builds the reading tables now, which the first decoding otherwise builds (start-up has a thread of
// its own do it while the windows are built). Safe on any thread.
void prepare();

// True when `byte` starts a double-byte character.
constexpr bool isLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

} // namespace cp932
