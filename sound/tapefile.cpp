#include "sound/tapefile.h"

#include "companion/cp932.h"
#include "companion/platform.h"
#include "companion/safefile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringView>

namespace tapefile {
namespace {

// A line of the file as a byte range, without its line end.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Lines end in CR LF as the files are written; a lone LF or CR (a file edited elsewhere) ends one too.
QList<Line> splitLines(const QByteArray& bytes) {
    QList<Line> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        lines.append({start, i});
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append({start, n});
    return lines;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// One field as read from the list: its bytes (without quotes) and whether it was quoted.
struct Field {
    QByteArray bytes;
    bool quoted = false;
};

// The fields of one line. A field may be quoted, and must be when it holds a comma; after the closing
// quote the rest up to the next comma is ignored. A quote left open ends at the line end, so that one
// stray quote cannot swallow the announcements after it. An empty line, and a comma with nothing after
// it, give an empty field. Shift-JIS trail bytes are never below 0x40, so commas, quotes and blanks can
// be found byte by byte.
QList<Field> splitFields(const QByteArray& bytes, Line line) {
    QList<Field> fields;
    qsizetype i = line.begin;
    for (;;) {
        while (i < line.end && isBlank(bytes[i]))
            ++i;
        Field field;
        if (i < line.end && bytes[i] == '"') {
            field.quoted = true;
            const qsizetype open = ++i;
            while (i < line.end && bytes[i] != '"')
                ++i;
            field.bytes = bytes.mid(open, i - open);
            while (i < line.end && bytes[i] != ',')
                ++i;
        } else {
            const qsizetype from = i;
            while (i < line.end && bytes[i] != ',')
                ++i;
            field.bytes = bytes.mid(from, i - from);
        }
        fields.append(field);
        if (i >= line.end) break;
        ++i; // the comma
    }
    return fields;
}

// A flag is a 16-bit integer; an empty field reads as 0.
bool parseFlag(const QByteArray& field, int16_t& value) {
    const QByteArray trimmed = field.trimmed();
    if (trimmed.isEmpty()) {
        value = 0;
        return true;
    }
    qsizetype i = 0;
    const bool negative = trimmed[0] == '-';
    if (trimmed[0] == '-' || trimmed[0] == '+') ++i;
    if (i == trimmed.size()) return false;
    int32_t v = 0;
    for (; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > 32768) return false;
    }
    if (negative) v = -v;
    if (v < INT16_MIN || v > INT16_MAX) return false;
    value = int16_t(v);
    return true;
}

bool isJapanese(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

} // namespace

TapeEncoding detectEncoding(const QByteArray& bytes) {
    if (bytes.startsWith(kUtf8Bom)) return TapeEncoding::Utf8;
    bool nonAscii = false;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            nonAscii = true;
            break;
        }
    if (!nonAscii) return TapeEncoding::ShiftJis;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) return TapeEncoding::ShiftJis;
    // Valid UTF-8 with Japanese in it is what today's editors write. Shift-JIS bytes that happen to be
    // valid UTF-8 (half-width kana pairs such as ﾃｨ) spell Latin letters instead; they stay Shift-JIS
    // when they are valid Shift-JIS too.
    for (char32_t c : text.toUcs4())
        if (isJapanese(c)) return TapeEncoding::Utf8;
    return cp932::decode(bytes).contains(QChar(0xFFFD)) ? TapeEncoding::Utf8 : TapeEncoding::ShiftJis;
}

namespace {

TapeFile failure(TapeError error, int line, const QString& message) {
    TapeFile result;
    result.error = error;
    result.line = line;
    result.message = line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(message) : message;
    return result;
}

} // namespace

TapeFile parseTape(const QByteArray& bytes) {
    if (bytes.size() > kMaxFileBytes)
        return failure(TapeError::TooLarge, 0, QStringLiteral("file too large"));
    const TapeEncoding encoding = detectEncoding(bytes);
    QList<Line> lines = splitLines(bytes);
    if (encoding == TapeEncoding::Utf8 && bytes.startsWith(kUtf8Bom)) {
        // The mark belongs to the file, not to the first announcement.
        lines.first().begin += kUtf8Bom.size();
        if (bytes.size() == kUtf8Bom.size()) lines.clear();
    }
    if (lines.isEmpty()) return failure(TapeError::NoLines, 0, QStringLiteral("the file has no lines"));

    TapeFile result;
    result.encoding = encoding;
    result.entries.resize(lines.size());
    qsizetype fieldIndex = 0;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const int lineNo = int(l + 1);
        if (lines[l].end - lines[l].begin > kMaxLineBytes)
            return failure(TapeError::TooLarge, lineNo, QStringLiteral("line too long"));
        for (const Field& field : splitFields(bytes, lines[l])) {
            const qsizetype entry = fieldIndex / 3;
            if (entry >= result.entries.size())
                return failure(TapeError::ExtraFields, lineNo,
                               QStringLiteral("more fields than the lines hold"));
            TapeEntry& e = result.entries[entry];
            switch (fieldIndex % 3) {
            case 0:
                e.Text = encoding == TapeEncoding::Utf8 ? QString::fromUtf8(field.bytes)
                                                        : cp932::decode(field.bytes);
                break;
            case 1:
                if (!parseFlag(field.bytes, e.DataFlag))
                    return failure(TapeError::BadFlag, lineNo,
                                   QStringLiteral("the data flag is not a 16-bit number"));
                break;
            default:
                if (!parseFlag(field.bytes, e.SndFlag))
                    return failure(TapeError::BadFlag, lineNo,
                                   QStringLiteral("the sound flag is not a 16-bit number"));
                break;
            }
            ++fieldIndex;
        }
    }
    // Fields that run short at the end leave the last entries as they were made: empty, flags 0.
    return result;
}

TapeFile readTape(const QString& path) {
    // Only a regular file: a pipe or a device of that name would make the route setting wait on it.
    QFile file(path);
    if (safefile::openForReading(path, file) != 0)
        return failure(TapeError::Missing, 0, QStringLiteral("cannot open %1").arg(path));
    if (file.size() > kMaxFileBytes) return failure(TapeError::TooLarge, 0, QStringLiteral("file too large"));
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(TapeError::Missing, 0, QStringLiteral("cannot read %1").arg(path));
    return parseTape(bytes);
}

QString tapePath(const QString& folder, const QString& route) {
    return platform::findCaseInsensitive(folder, route + QStringLiteral("tp.csv"));
}

} // namespace tapefile
