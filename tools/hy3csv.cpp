/*
 * Converts stop lists between CSV text and the binary fare data file, and reports on such a file
 * for people. On import, the bytes are decoded, split into rows and stripped of padding, then
 * turned into StopRow records by either the stops form or the triangle form; fareFileFromStops
 * writes those records out. Export runs the other way, from readFareFile through csvFromStops to
 * encoded text. Failures travel as translated text in an error field that callers must test before
 * using the result. The functions keep no state between calls, and the order of the rows is what
 * numbers the stops.
 */
#include "tools/hy3csv.h"

#include "companion/cp932.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace hy3 {

namespace {

// Every message is translated (Japanese under a Japanese locale) in hy3tool's one context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(hy3tool)
};

// The name length is stored as a signed 16-bit number, so one byte more would wrap to a negative
// length in putInt16.
constexpr int kMaxNameBytes = 32767;
constexpr int kStopsFields = 2 + kDataColumns; // name, ticket number, Data(1)..Data(150)
// With n stops, stop n needs Data(1)..Data(n-1), one column per earlier ticket.
constexpr int kMaxTriangleStops = kDataColumns + 1;

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

int lineOf(const QString& text, qsizetype index) {
    int line = 1;
    for (qsizetype i = 0; i < index && i < text.size(); ++i)
        if (text.at(i) == u'\n' || (text.at(i) == u'\r' && (i + 1 >= text.size() || text.at(i + 1) != u'\n')))
            ++line;
    return line;
}

// Fills `out` even when it returns false, with U+FFFD where bytes were invalid; decodeCsvBytes
// searches for that character to name the line.
bool strictUtf8(const QByteArray& bytes, QString* out) {
    // With this flag a leading byte order mark stays in the text as a character. decodeCsvBytes
    // cuts the marking one off beforehand.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    *out = decoder(bytes);
    return !decoder.hasError();
}

bool allEmpty(const QStringList& fields) {
    return std::all_of(fields.begin(), fields.end(), [](const QString& f) { return f.trimmed().isEmpty(); });
}

// Rows as the spreadsheet wrote them, without the blank rows and empty trailing cells that spreadsheets
// add at the end.
void trimSpreadsheetPadding(std::vector<CsvRow>* rows) {
    // Only rows at the end go. A blank row between stops stays, so that the form readers can
    // report it with its line number.
    while (!rows->empty() && allEmpty(rows->back().fields))
        rows->pop_back();
    // At least one field is left in each row, which lets callers use fields[0] and back() freely.
    // In the triangle form the last field is the name, so "170,市役所前,," has to shrink to two fields
    // first.
    for (CsvRow& r : *rows)
        while (r.fields.size() > 1 && r.fields.back().trimmed().isEmpty())
            r.fields.removeLast();
}

// A whole number from -32768 to 32767, blanks around it allowed. QString::toInt reads only up to a
// NUL, so a field holding one is refused here rather than read as its first digits.
bool parseInt16(const QString& field, int16_t* out) {
    // `out` is written only on success, so a caller's default survives a refusal. "32768" converts
    // as an int but fails the range test below.
    const QString t = field.trimmed();
    if (t.contains(QChar(0))) return false;
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok || v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        return false;
    *out = int16_t(v);
    return true;
}

// The two texts go in together and last, so a "%1" inside the quoted field is not replaced by
// another value.
QString notANumber(int line, int column, const QString& what, const QString& field) {
    return Text::tr("line %1, column %2 (%3): \"%4\" is not a whole number from -32768 to 32767")
        .arg(line)
        .arg(column)
        .arg(what, field);
}

// The first character of `name` that code page 932 cannot hold, or an empty text.
QString unencodable(const QString& name) {
    // A surrogate pair is tested as one character, because neither half can be encoded alone; the
    // step at the end of the loop then skips the second half.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const qsizetype n = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString ch = name.mid(i, n);
        if (!cp932::canEncode(ch)) return ch;
        i += n - 1;
    }
    return QString();
}

// The name as the fare data file will hold it: the characters that code page 932 spells its own way
// (the wave dash as a full-width tilde, for one) as they read back.
QString asStored(const QString& name) {
    return cp932::decode(cp932::encode(name));
}

// Returns an empty text when the name fits. The length limit is in encoded bytes, not characters:
// 16384 two-byte characters make 32768 bytes and are refused.
QString checkName(const QString& name, int line) {
    const QString bad = unencodable(name);
    if (!bad.isEmpty())
        // In one pass: a name holding "%1" is not to take the values that follow it.
        return Text::tr("line %1: the name \"%2\" holds \"%3\" (U+%4), which Shift-JIS cannot hold")
            .arg(QString::number(line), name, bad,
                 QStringLiteral("%1").arg(uint(bad.at(0).isHighSurrogate()
                                                   ? QChar::surrogateToUcs4(bad.at(0), bad.at(1))
                                                   : bad.at(0).unicode()),
                                          4, 16, QChar(u'0')));
    if (cp932::encode(name).size() > kMaxNameBytes)
        return Text::tr("line %1: the name is longer than %2 bytes").arg(line).arg(kMaxNameBytes);
    return QString();
}

// The shared first stage of both import forms. When it returns false the rows may be partly filled
// and are not to be used.
bool readRows(const QByteArray& csv, std::vector<CsvRow>* rows, QString* error) {
    const CsvText t = decodeCsvBytes(csv);
    if (!t.error.isEmpty()) {
        *error = t.error;
        return false;
    }
    if (!parseCsv(t.text, rows, error)) return false;
    trimSpreadsheetPadding(rows);
    return true;
}

// A warning rather than an error: the single stop is still converted and written.
void warnShortRoute(const std::vector<StopRow>& rows, QStringList* warnings) {
    if (rows.size() == 1)
        warnings->append(
            Text::tr("a route of one stop cannot be started: a trip starts at any stop but the last"));
}

// Writes the low byte first on any host, so 301 (0x012D) becomes 2D 01. The cast drops higher bits
// without notice, so callers must bound the value beforehand.
void putInt16(QByteArray& b, int v) {
    char le[2];
    qToLittleEndian<qint16>(qint16(v), le);
    b.append(le, 2);
}

QByteArray encodeText(const QString& text, CsvEncoding encoding) {
    switch (encoding) {
    case CsvEncoding::Utf8:
        return text.toUtf8();
    case CsvEncoding::Utf8Bom:
        return kUtf8Bom + text.toUtf8();
    case CsvEncoding::ShiftJis:
        return cp932::encode(text);
    }
    // Reached only for a value outside the enumerators; the switch has no default, so a new
    // encoding needs its own case above.
    return text.toUtf8();
}

} // namespace

// The order of the tests decides the outcome. UTF-8 is tried before Shift-JIS because its byte
// patterns are strict: 駅 in Shift-JIS is 89 77, and 89 cannot begin a UTF-8 character. Plain ASCII
// fits both and is reported as UTF-8.
CsvText decodeCsvBytes(const QByteArray& bytes) {
    CsvText t;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        t.error = Text::tr("the file is UTF-16 text; save it as CSV in UTF-8 or Shift-JIS");
        return t;
    }
    // The mark settles the encoding, so invalid bytes after it are an error and Shift-JIS is not
    // tried. The mark is cut off, or it would become part of the first field.
    if (bytes.startsWith(kUtf8Bom)) {
        t.encoding = CsvEncoding::Utf8Bom;
        if (!strictUtf8(bytes.mid(kUtf8Bom.size()), &t.text))
            t.error = Text::tr("line %1: the file starts as UTF-8 but is not valid UTF-8")
                          .arg(lineOf(t.text, t.text.indexOf(QChar(0xFFFD))));
        return t;
    }
    if (strictUtf8(bytes, &t.text)) {
        t.encoding = CsvEncoding::Utf8;
        return t;
    }
    t.encoding = CsvEncoding::ShiftJis;
    // Replaces the text that the failed UTF-8 attempt left behind.
    t.text = cp932::decode(bytes);
    const qsizetype bad = t.text.indexOf(QChar(0xFFFD));
    if (bad >= 0)
        t.error = Text::tr("line %1: the file is neither UTF-8 nor Shift-JIS text").arg(lineOf(t.text, bad));
    return t;
}

// One pass over the characters with three states: inside quotes, after a closing quote, and plain.
// `cur` collects the field and `fields` the row. On failure `rows` keeps the rows completed before
// the fault.
bool parseCsv(const QString& text, std::vector<CsvRow>* rows, QString* error) {
    rows->clear();
    QStringList fields;
    QString cur;
    bool inQuotes = false;
    bool afterQuote = false; // a quoted field has closed; only blanks may follow before the separator
    // Three counters, because a quoted field may span lines: the current line, the line the row
    // began on, and the line of the last opening quote, which is the useful one to name when a
    // quote is never closed.
    int line = 1;
    int rowLine = 1;
    int quoteLine = 1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote yields one and the second is skipped, so "a""b" in the file
                // reads as a"b. A single quote ends the quoted part.
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cur += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
                continue;
            }
            // Line breaks inside quotes stay in the field as written and only advance the line
            // counter, a CR LF pair once.
            if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text.at(i + 1) == u'\n'))) ++line;
            cur += c;
            continue;
        }
        if (c == u',') {
            fields << cur;
            cur.clear();
            afterQuote = false;
            continue;
        }
        // An empty line gives a row with one empty field, not no row, which is how blank rows
        // become visible to the later checks.
        if (c == u'\r' || c == u'\n') {
            fields << cur;
            rows->push_back({rowLine, fields});
            fields.clear();
            cur.clear();
            afterQuote = false;
            // Skips the LF of a CR LF pair, which would otherwise end a second, empty row.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
            rowLine = ++line;
            continue;
        }
        if (afterQuote) {
            if (c == u' ' || c == u'\t') continue;
            *error = Text::tr("line %1: text after the closing quote of a field").arg(line);
            return false;
        }
        // A quote opens a quoted field only at its start. After other text, as in 5"x, it is an
        // ordinary character.
        if (c == u'"' && cur.trimmed().isEmpty()) {
            // Blanks before an opening quote belong to no field.
            cur.clear();
            inQuotes = true;
            quoteLine = line;
            continue;
        }
        cur += c;
    }
    if (inQuotes) {
        *error = Text::tr("line %1: a quote opened here is never closed").arg(quoteLine);
        return false;
    }
    // Adds a last row that has no line break after it. The afterQuote test catches a text ending
    // in an empty quoted field, where `cur` and `fields` are both empty although a field was read.
    if (!cur.isEmpty() || !fields.isEmpty() || afterQuote) {
        fields << cur;
        rows->push_back({rowLine, fields});
    }
    return true;
}

QString csvField(const QString& value) {
    const bool quote = value.contains(u',') || value.contains(u'"') || value.contains(u'\r') ||
                       value.contains(u'\n') || value.startsWith(u' ') || value.endsWith(u' ') ||
                       value.startsWith(u'\t') || value.endsWith(u'\t');
    if (!quote) return value;
    QString q = value;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b" and the outer
    // quotes stay single.
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Rows are taken all or none: the first fault clears what was read and leaves only the error.
Stops stopsFromCsv(const QByteArray& csv) {
    Stops s;
    std::vector<CsvRow> rows;
    if (!readRows(csv, &rows, &s.error)) return s;

    // A heading row is recognised by a heading where the ticket number or a value belongs.
    size_t first = 0;
    if (!rows.empty()) {
        const QStringList& f = rows.front().fields;
        int16_t v = 0;
        // The search starts at the second field because the first is a name and may be any text. A
        // first row holding a name alone is therefore a stop, not a heading.
        for (qsizetype i = 1; i < f.size(); ++i)
            if (!f[i].trimmed().isEmpty() && !parseInt16(f[i], &v)) first = 1;
    }

    const auto fail = [&s](const QString& message) {
        s.error = message;
        s.rows.clear();
        return s;
    };
    // Messages use the line kept in each row, not `i`, since a heading or quoted line breaks make
    // the two differ.
    for (size_t i = first; i < rows.size(); ++i) {
        const CsvRow& r = rows[i];
        // Skipping such a row would move every later stop up by one number, so it is refused.
        // Padding at the end is already gone.
        if (allEmpty(r.fields))
            return fail(
                Text::tr("line %1: an empty row between stops; every stop needs its row").arg(r.line));
        // This bound also protects the indexing below: with 150 data columns the last field has c
        // = 151 and lands in Data[149].
        if (r.fields.size() > kStopsFields)
            return fail(Text::tr("line %1: %2 fields; a stop has at most %3 (name, ticket number, %4 values)")
                            .arg(r.line)
                            .arg(r.fields.size())
                            .arg(kStopsFields)
                            .arg(kDataColumns));
        StopRow row;
        row.Chimei = r.fields[0];
        // The check comes before asStored, which would otherwise encode characters that code page
        // 932 lacks.
        if (const QString e = checkName(row.Chimei, r.line); !e.isEmpty()) return fail(e);
        row.Chimei = asStored(row.Chimei);
        for (qsizetype c = 1; c < r.fields.size(); ++c) {
            const QString& f = r.fields[c];
            int16_t v = 0;
            // An empty field keeps v at 0. For the third field, c = 2: the message says column 3
            // and Data(1), and the value goes to Data[0].
            if (!f.trimmed().isEmpty() && !parseInt16(f, &v))
                return fail(notANumber(r.line, int(c + 1),
                                       c == 1 ? Text::tr("ticket number") : Text::tr("Data(%1)").arg(c - 1),
                                       f));
            if (c == 1)
                row.SeiriNum = v;
            else
                row.Data[size_t(c - 2)] = v;
        }
        s.rows.push_back(std::move(row));
    }
    // Counted after the loop, so a heading row is not a stop and a file with only a heading ends
    // here.
    if (s.rows.empty()) return fail(Text::tr("the file holds no stops"));
    if (s.rows.size() > size_t(kFareRows))
        return fail(Text::tr("%1 stops; a route has at most %2").arg(s.rows.size()).arg(kFareRows));
    warnShortRoute(s.rows, &s.warnings);
    return s;
}

// No heading is looked for here, because the position of a row sets both its stop number and how
// many fields it must have. Ticket numbers are not in the file; each stop gets its row number.
Stops stopsFromTriangle(const QByteArray& csv) {
    Stops s;
    std::vector<CsvRow> rows;
    if (!readRows(csv, &rows, &s.error)) return s;
    if (rows.empty()) {
        s.error = Text::tr("the file holds no stops");
        return s;
    }
    // Stop 151 has 150 earlier stops and fills the last data column; one more stop would index
    // past it.
    if (rows.size() > size_t(kMaxTriangleStops)) {
        s.error = Text::tr("%1 stops; a fare table has at most %2, one data column for each earlier ticket")
                      .arg(rows.size())
                      .arg(kMaxTriangleStops);
        return s;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const CsvRow& r = rows[i];
        const int stop = int(i) + 1;
        // The test for a blank last field matters for row 1: a blank row still has one field,
        // which is the right count for the first stop.
        if (r.fields.size() != stop || r.fields.back().trimmed().isEmpty()) {
            // A blank row is reported as having 0 fields, though the parser gave it one empty
            // field.
            const qsizetype fields = allEmpty(r.fields) ? 0 : r.fields.size();
            const QString needs = stop == 2 ? Text::tr("line %1: stop %2 needs 1 fare and then its name")
                                            : Text::tr("line %1: stop %2 needs %3 fares and then its name");
            const QString has =
                fields == 1 ? Text::tr("; the row has 1 field") : Text::tr("; the row has %1 fields");
            s.error = (stop == 2 ? needs.arg(r.line).arg(stop) : needs.arg(r.line).arg(stop).arg(stop - 1)) +
                      (fields == 1 ? has : has.arg(fields));
            s.rows.clear();
            return s;
        }
        StopRow row;
        row.Chimei = r.fields.back();
        row.SeiriNum = int16_t(stop);
        if (const QString e = checkName(row.Chimei, r.line); !e.isEmpty()) {
            s.error = e;
            s.rows.clear();
            return s;
        }
        row.Chimei = asStored(row.Chimei);
        // Data(t) is the fare from stop t, where ticket t is issued, to this stop. Tickets issued here or
        // later owe nothing here, so their columns stay 0.
        for (int t = 1; t < stop; ++t) {
            const QString& f = r.fields[t - 1];
            int16_t v = 0;
            // Unlike in the stops form, an empty fare is an error and does not count as 0. The
            // message uses the same number for the column and the starting stop, as fare t stands
            // in column t.
            if (!parseInt16(f, &v)) {
                s.error = f.trimmed().isEmpty()
                              ? Text::tr("line %1, column %2: the fare from stop %2 to stop %3 is missing")
                                    .arg(r.line)
                                    .arg(t)
                                    .arg(stop)
                              : notANumber(r.line, t, Text::tr("fare from stop %1").arg(t), f);
                s.rows.clear();
                return s;
            }
            row.Data[size_t(t - 1)] = v;
        }
        s.rows.push_back(std::move(row));
    }
    warnShortRoute(s.rows, &s.warnings);
    return s;
}

// Writes the stop count, then for each stop the name length, name bytes, ticket number and data
// columns, every number in 16 bits. One stop with a 4-byte name takes 2 + 2 + 4 + 2 + 300 = 310
// bytes. The limits are tested again here because callers may pass rows that did not come from the
// CSV readers.
Bytes fareFileFromStops(const std::vector<StopRow>& stops) {
    Bytes b;
    if (stops.empty()) {
        b.error = Text::tr("no stops to write");
        return b;
    }
    if (stops.size() > size_t(kFareRows)) {
        b.error = Text::tr("%1 stops; a route has at most %2").arg(stops.size()).arg(kFareRows);
        return b;
    }
    QByteArray out;
    // Room for every row (a name takes at most two bytes a character), so that the appends below never
    // move the bytes.
    qsizetype room = 2;
    for (const StopRow& row : stops)
        room += 4 + 2 * row.Chimei.text().size() + 2 * kDataColumns;
    out.reserve(room);
    putInt16(out, int(stops.size()));
    for (size_t e = 0; e < stops.size(); ++e) {
        const StopRow& row = stops[e];
        bool lossless = true;
        // `lossless` is the only sign that a character was lost, so it is tested before the name
        // is written.
        const QByteArray name = cp932::encode(row.Chimei, &lossless);
        if (!lossless) {
            b.error = Text::tr("stop %1: the name \"%2\" cannot be written in Shift-JIS")
                          .arg(e + 1)
                          .arg(row.Chimei);
            return b;
        }
        if (name.size() > kMaxNameBytes) {
            b.error = Text::tr("stop %1: the name is longer than %2 bytes").arg(e + 1).arg(kMaxNameBytes);
            return b;
        }
        putInt16(out, int(name.size()));
        out += name;
        putInt16(out, row.SeiriNum);
        // The data columns in one step rather than an append per value.
        const qsizetype at = out.size();
        out.resize(at + 2 * kDataColumns);
        // The pointer is taken after the resize, which may move the buffer. The resize does not
        // set the new bytes, so the loop has to fill them all: row.Data must hold exactly
        // kDataColumns values.
        char* data = out.data() + at;
        for (int16_t v : row.Data) {
            qToLittleEndian<qint16>(v, data);
            data += 2;
        }
    }
    b.bytes = out;
    return b;
}

QByteArray csvFromStops(const std::vector<StopRow>& stops, CsvEncoding encoding) {
    int columns = 0;
    // Each row is scanned from the last column down to the widest found so far, so `columns` can
    // only grow. Rows whose last nonzero values are in columns 0, 2 and 1 give 2.
    for (const StopRow& r : stops)
        for (int k = kDataColumns; k > columns; --k)
            if (r.dataAt(k) != 0) {
                columns = k;
                break;
            }
    // The heading is written even with no data columns. 整理券番号 is not a number, so stopsFromCsv
    // recognises the row and skips it on the way back.
    QString text = QStringLiteral("停留所名,整理券番号");
    for (int k = 1; k <= columns; ++k)
        text += QStringLiteral(",データ%1").arg(k);
    text += QStringLiteral("\r\n");
    for (const StopRow& r : stops) {
        text += csvField(r.Chimei) + u',' + QString::number(r.SeiriNum);
        for (int k = 1; k <= columns; ++k)
            text += u',' + QString::number(r.dataAt(k));
        text += QStringLiteral("\r\n");
    }
    return encodeText(text, encoding);
}

// Only a file that readFareFile accepts as Ok goes further, so the walk over the raw bytes below
// can rely on every record being complete.
Bytes csvFromFareFile(const QByteArray& hy3, CsvEncoding encoding) {
    Bytes b;
    const FareFileResult r = readFareFile(hy3);
    if (r.code != FareFileCode::Ok) {
        b.error = r.message + Text::tr(" (see what the program makes of it with: hy3tool check)");
        return b;
    }
    // Every name must come back as the same bytes, or a later import would write a different file.
    qsizetype pos = 2;
    // Walks the raw bytes in step with the decoded records, starting after the 2-byte count,
    // because the decoded name alone cannot show whether its bytes were altered.
    for (size_t e = 0; e < r.records.size(); ++e) {
        const qsizetype len = qFromLittleEndian<quint16>(hy3.constData() + pos);
        const QByteArray raw = hy3.mid(pos + 2, len);
        if (cp932::encode(r.records[e].Chimei) != raw) {
            b.error =
                Text::tr("stop %1: the name bytes %2 are not Shift-JIS text that converts back unchanged")
                    .arg(e + 1)
                    .arg(QString::fromLatin1(raw.toHex(' ')));
            return b;
        }
        // `pos` stands on the name length, so the fixed part has to cover that length field, the
        // ticket number and the data columns.
        pos += len + kRecordFixedBytes;
    }
    // Extra bytes cause only a warning, but they do not reach the CSV, so a file made from it
    // again will lack them.
    if (r.bytesUsed < hy3.size())
        b.warnings << (hy3.size() - r.bytesUsed == 1
                           ? Text::tr(
                                 "1 byte after the last record is not part of the fare data and is left out")
                           : Text::tr("%1 bytes after the last record are not part of the fare data and are "
                                      "left out")
                                 .arg(hy3.size() - r.bytesUsed));
    b.bytes = csvFromStops(r.records, encoding);
    return b;
}

namespace {

// A name as the report shows it on a terminal: a control character (an escape sequence in a file from
// elsewhere could move the cursor, clear the screen or retitle the window) is spelt out as \xNN.
QString shownOnTerminal(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Covers the C0 controls, DEL and the C1 controls. An escape character, 0x1B, is shown as
        // \x1B; only the digits are put in upper case.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x") +
                   QStringLiteral("%1").arg(unsigned(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

// Builds a report for refused files too. `bad` starts as true, only an Ok result clears it, and a
// single stop or a damaged name sets it again; bytes after the last record are noted without
// counting as a problem.
QString checkFareFile(const QByteArray& hy3, bool* problems) {
    const FareFileResult r = readFareFile(hy3);
    QString out;
    const auto line = [&out](const QString& s) { out += s + u'\n'; };
    line(hy3.size() == 1 ? Text::tr("size: 1 byte") : Text::tr("size: %1 bytes").arg(hy3.size()));
    line(Text::tr("record count: %1").arg(r.count));
    bool bad = true;
    switch (r.code) {
    case FareFileCode::NoRecords:
        line(Text::tr("refused: no records; the program reports that the route has no data registered"));
        break;
    case FareFileCode::NegativeCount:
        line(Text::tr("refused: the count is negative; the program reports every start section as too high"));
        break;
    case FareFileCode::TooManyRecords:
        line(Text::tr("refused: more than %1 records; the program reports an index out of range")
                 .arg(kFareRows));
        if (r.missing() > 0)
            line(Text::tr("short: the file ends after %1 of its %2 records")
                     .arg(r.records.size())
                     .arg(r.count));
        break;
    case FareFileCode::ShortFile:
        // With a count of 5 and 3 complete records, two are missing and the text names stops 4 to
        // 5; the singular form avoids a range of one stop.
        if (r.missing() == 1)
            line(Text::tr("short: the file ends after %1 of its %2 records; the program reads stop %2 as an "
                          "empty name and zeros")
                     .arg(r.records.size())
                     .arg(r.count));
        else
            line(Text::tr("short: the file ends after %1 of its %2 records; the program reads stops %3 to %2 "
                          "as empty names and zeros")
                     .arg(r.records.size())
                     .arg(r.count)
                     .arg(r.records.size() + 1));
        break;
    case FareFileCode::Ok:
        bad = false;
        break;
    }
    // Judged by the count and not by the code, so a short file also gets its range of start
    // sections: a count of 5 gives 1 to 4.
    const bool loads = r.count >= 1 && r.count <= kFareRows;
    if (loads) {
        if (r.count >= 2)
            line(Text::tr("start sections accepted: 1 to %1").arg(r.count - 1));
        else
            line(Text::tr("start sections accepted: none (a trip starts at any stop but the last)"));
        if (r.count < 2) bad = true;
    }
    // In a short file the unread bytes belong to a broken record rather than following the last
    // one, so the note is left out.
    if (r.bytesUsed < hy3.size() && r.missing() == 0)
        line(hy3.size() - r.bytesUsed == 1 ? Text::tr("note: 1 byte after the last record is not read")
                                           : Text::tr("note: %1 bytes after the last record are not read")
                                                 .arg(hy3.size() - r.bytesUsed));
    for (int e : r.nameIssues)
        line(Text::tr("name of stop %1: not valid Shift-JIS; the program shows %2 in its place")
                 .arg(e)
                 .arg(QChar(0xFFFD)));
    if (!r.nameIssues.empty()) bad = true;
    if (!r.records.empty()) {
        line(Text::tr("stops (number, ticket number, name):"));
        // The name is filled in last, so a "%1" in it is printed as it stands.
        for (size_t e = 0; e < r.records.size(); ++e)
            line(QStringLiteral("%1  %2  %3")
                     .arg(e + 1, 3)
                     .arg(r.records[e].SeiriNum, 6)
                     .arg(shownOnTerminal(r.records[e].Chimei)));
    }
    // The caller may pass null when only the report is wanted.
    if (problems) *problems = bad;
    return out;
}

} // namespace hy3
