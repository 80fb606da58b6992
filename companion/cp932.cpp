#include "companion/cp932.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <vector>

namespace cp932 {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr uint16_t kNoCode = 0;

unsigned char uchar(int v) {
    return static_cast<unsigned char>(v);
}

// What one call of the converter did: the bytes it read and wrote, and whether it stopped at an invalid
// or incomplete sequence.
struct Step {
    size_t read = 0;
    size_t written = 0;
    bool stopped = false;
};

// Resets `cd` and converts `len` bytes at `in` into at most `room` bytes at `out`.
Step convert(iconv_t cd, const char* in, size_t len, char* out, size_t room) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inp = const_cast<char*>(in);
    char* outp = out;
    size_t inLeft = len, outLeft = room;
    const bool stopped = iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1);
    return {len - inLeft, room - outLeft, stopped};
}

char16_t unitAt(const char* p) {
    return char16_t(uchar(p[0]) | (uchar(p[1]) << 8));
}

// The code page read as text, built once from glibc's converter: byte or byte pair → UTF-16 unit. Lookups
// are then plain array reads, which keeps the file readers fast. A lead byte's row of pairs goes through
// the converter in one call, resumed after each pair it refuses, since a call per pair costs most of the
// time the program spends starting.
struct DecodeTables {
    std::array<char16_t, 256> single{}; // kReplacement where the byte is a lead or invalid
    std::vector<char16_t> pair = std::vector<char16_t>(65536, kReplacement); // index = lead << 8 | trail

    DecodeTables() {
        iconv_t dec = iconv_open("UTF-16LE", "CP932");
        for (int b = 0; b < 256; ++b) {
            single[size_t(b)] = kReplacement;
            if (isLeadByte(uchar(b))) continue;
            const char in[1] = {char(b)};
            char out[8];
            const Step step = convert(dec, in, 1, out, sizeof out);
            if (!step.stopped && step.read == 1 && step.written == 2) single[size_t(b)] = unitAt(out);
        }
        single[0] = 0; // NUL stays NUL: names and texts may hold it
        for (int lead = 0x81; lead <= 0xFC; ++lead)
            if (isLeadByte(uchar(lead))) decodeRow(dec, lead);
        iconv_close(dec);
    }

    void decodeRow(iconv_t dec, int lead) {
        constexpr int kFirstTrail = 0x40, kLastTrail = 0xFC, kTrails = kLastTrail - kFirstTrail + 1;
        char in[2 * kTrails];
        for (int k = 0; k < kTrails; ++k) {
            in[2 * k] = char(lead);
            in[2 * k + 1] = char(kFirstTrail + k);
        }
        char out[2 * kTrails];
        int k = 0;
        while (k < kTrails) {
            const Step step = convert(dec, in + 2 * k, size_t(2 * (kTrails - k)), out, sizeof out);
            // Every pair the converter took gave one unit; anything else is read pair by pair.
            if (step.read % 2 != 0 || step.written != step.read) {
                decodeOne(dec, lead, kFirstTrail + k);
                ++k;
                continue;
            }
            const int taken = int(step.read / 2);
            for (int j = 0; j < taken; ++j)
                pair[size_t(lead << 8 | (kFirstTrail + k + j))] = unitAt(out + 2 * j);
            k += taken;
            if (k < kTrails && step.stopped)
                ++k; // refused: stays the replacement character
            else if (k < kTrails && taken == 0)
                ++k;
        }
    }

    void decodeOne(iconv_t dec, int lead, int trail) {
        const char in[2] = {char(lead), char(trail)};
        char out[8];
        const Step step = convert(dec, in, 2, out, sizeof out);
        if (!step.stopped && step.read == 2 && step.written == 2)
            pair[size_t(lead << 8 | trail)] = unitAt(out);
    }
};

const DecodeTables& decodeTables() {
    static const DecodeTables t;
    return t;
}

// UTF-16 unit → byte or byte pair, built on the first encoding: a run that only reads files never needs it.
// The converter gives its preferred code of every character the code page holds, so that duplicates (NEC
// and IBM extensions) encode the way Windows writes them.
struct EncodeTable {
    std::vector<uint16_t> reverse = std::vector<uint16_t>(65536, kNoCode); // code, 0 = none

    EncodeTable() {
        const DecodeTables& d = decodeTables();
        iconv_t enc = iconv_open("CP932", "UTF-16LE");
        auto add = [&](char16_t ch) {
            if (ch == kReplacement || reverse[ch] != kNoCode) return;
            reverse[ch] = encodeOne(enc, ch);
        };
        for (char16_t ch : d.single)
            add(ch);
        for (char16_t ch : d.pair)
            add(ch);
        reverse[0] = kNoCode; // NUL is handled apart
        iconv_close(enc);
    }

    static uint16_t encodeOne(iconv_t cd, char16_t ch) {
        const char in[2] = {char(ch & 0xFF), char(ch >> 8)};
        char out[4];
        const Step step = convert(cd, in, 2, out, sizeof out);
        if (step.stopped) return kNoCode;
        if (step.written == 1) return uchar(out[0]);
        if (step.written == 2) return uint16_t(uchar(out[0]) << 8 | uchar(out[1]));
        return kNoCode;
    }
};

const EncodeTable& encodeTable() {
    static const EncodeTable t;
    return t;
}

char16_t beforeEncoding(char16_t ch) {
    switch (ch) {
    case 0x301C:
        return 0xFF5E; // wave dash → full-width tilde
    case 0x2212:
        return 0xFF0D; // minus sign → full-width hyphen-minus
    default:
        return ch;
    }
}

} // namespace

namespace {

// Decodes into `o`, which has room for `size` characters; returns the number written. The inner loop
// leaves for the rare pair the code page does not hold, so that the step to the next byte is a branch
// the processor predicts instead of a value it must wait for from the table: every stop name of a
// route goes through here.
qsizetype decodeTo(const unsigned char* p, qsizetype size, char16_t* o) {
    const DecodeTables& t = decodeTables();
    const char16_t* const pair = t.pair.data();
    char16_t* const start = o;
    const unsigned char* const end = p + size;
    for (;;) {
        while (p < end) {
            const unsigned char b = *p;
            if (isLeadByte(b) && end - p > 1) {
                const char16_t ch = pair[size_t(b << 8 | p[1])];
                if (ch == kReplacement) [[unlikely]]
                    break;
                *o++ = ch;
                p += 2;
            } else {
                *o++ = t.single[b];
                ++p;
            }
        }
        if (p == end) return o - start;
        // A lead byte with a trail the code page does not pair it with: the trail is read again on its own.
        *o++ = kReplacement;
        ++p;
    }
}

} // namespace

void decodeInto(const char* data, qsizetype size, QString& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // Short texts (stop names, lines) go through a buffer on the stack, so that a string that already
    // has room keeps its storage; longer ones are written straight into the string.
    char16_t buffer[256];
    if (size <= qsizetype(std::size(buffer))) {
        const qsizetype n = decodeTo(p, size, buffer);
        if (n == out.size() && out.isDetached()) {
            // As long as the text it holds (a row of a route set again): written over in place, with
            // no call into the string's resizing.
            std::copy_n(buffer, n, reinterpret_cast<char16_t*>(out.data()));
            return;
        }
        out.setUnicode(reinterpret_cast<const QChar*>(buffer), n);
        return;
    }
    out.resize(size);
    out.truncate(decodeTo(p, size, reinterpret_cast<char16_t*>(out.data())));
}

QString decode(const char* data, qsizetype size) {
    QString out;
    decodeInto(data, size, out);
    return out;
}

void prepare() {
    decodeTables();
}

QString decode(const QByteArray& bytes) {
    return decode(bytes.constData(), bytes.size());
}

QByteArray encode(const QString& text, bool* lossless) {
    const EncodeTable& t = encodeTable();
    QByteArray out;
    out.reserve(text.size() * 2);
    bool ok = true;
    for (QChar qc : text) {
        const char16_t ch = beforeEncoding(qc.unicode());
        if (ch == 0) {
            out.append('\0');
            continue;
        }
        const uint16_t code = t.reverse[ch];
        if (code == kNoCode) {
            out.append('?');
            ok = false;
        } else if (code > 0xFF) {
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        } else {
            out.append(char(code));
        }
    }
    if (lossless) *lossless = ok;
    return out;
}

bool canEncode(const QString& text) {
    bool ok = true;
    encode(text, &ok);
    return ok;
}

} // namespace cp932
