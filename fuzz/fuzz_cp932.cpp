// Code page 932 on arbitrary input, read both as bytes to decode and as UTF-16 text to encode.
//
// Decoding never fails and gives at most one character a byte. Bytes that decode without U+FFFD are
// written back byte for byte, except the codes of characters the code page holds twice (NEC's row 13
// beside JIS X 0208, NEC's selection of IBM's extensions beside IBM's own): those are written with the
// other code, the one Windows writes, which reads back as the same character. Encoding never fails
// either: every character becomes one character again when read back, the same one or, where the code
// page has none, "?".
#include "companion/cp932.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The second codes of the characters held twice: 398 codes whose character is written otherwise.
bool isSecondCode(unsigned code) {
    return (code >= 0x8790 && code <= 0x8792) || (code >= 0x8795 && code <= 0x8797) ||
           (code >= 0x879A && code <= 0x879C) || (code >= 0xED40 && code <= 0xEEFC) ||
           (code >= 0xFA4A && code <= 0xFA54) || (code >= 0xFA58 && code <= 0xFA5B);
}

// The code (one byte or a lead and trail pair) at `i`, and `i` past it.
unsigned takeCode(const QByteArray& bytes, qsizetype& i) {
    const auto lead = static_cast<unsigned char>(bytes[i++]);
    if (!cp932::isLeadByte(lead) || i >= bytes.size()) return lead;
    return unsigned(lead) << 8 | static_cast<unsigned char>(bytes[i++]);
}

void decodeAndWriteBack(const QByteArray& bytes) {
    const QString text = cp932::decode(bytes);
    if (text.size() > bytes.size()) std::abort();
    // A string that already holds an earlier text is filled the same way.
    static QString reused;
    cp932::decodeInto(bytes.constData(), bytes.size(), reused);
    if (reused != text) std::abort();
    if (text.contains(QChar(0xFFFD))) return;

    bool lossless = false;
    const QByteArray written = cp932::encode(text, &lossless);
    if (!lossless || cp932::decode(written) != text) std::abort();
    qsizetype i = 0, j = 0;
    while (i < bytes.size() && j < written.size()) {
        const unsigned read = takeCode(bytes, i);
        const unsigned back = takeCode(written, j);
        if (read != back && !isSecondCode(read)) std::abort();
    }
    if (i != bytes.size() || j != written.size()) std::abort();
}

void encodeAndReadBack(const QString& text) {
    bool lossless = false;
    const QByteArray bytes = cp932::encode(text, &lossless);
    if (bytes.size() < text.size() || bytes.size() > 2 * text.size()) std::abort();
    if (cp932::canEncode(text) != lossless) std::abort();
    const QString back = cp932::decode(bytes);
    if (back.size() != text.size()) std::abort();
    bool lost = false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t was = text[k].unicode(), is = back[k].unicode();
        // The wave dash and the minus sign are written as the code page's full-width tilde and minus.
        if (was == is || (was == 0x301C && is == 0xFF5E) || (was == 0x2212 && is == 0xFF0D)) continue;
        if (is != u'?') std::abort();
        lost = true;
    }
    if (lost == lossless) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    decodeAndWriteBack(bytes);
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * 2);
    encodeAndReadBack(text);
    return 0;
}
