/*
 * Turns the text of a ticket plug-in into a Plugin, or into a line number and a reason for
 * refusing it. loadPlugin() checks the file and reads its bytes, readPlugin() decodes them and
 * splits them into lines, and Reader takes the lines in order, keeping the current section as its
 * state. Rules that concern a single line are checked as it is read; those that tie several keys
 * or sections together wait for Reader::finish(). The first fault ends the reading, and a plug-in
 * is handed out only when everything has passed.
 */
#include "preview/TicketPlugin.h"

#include "companion/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <bit>
#include <functional>
#include <optional>

namespace ticket {

QString fontFamily(Font font) {
    switch (font) {
    case Font::Mincho:
        return QStringLiteral("IPAMincho");
    case Font::PGothic:
        return QStringLiteral("IPAPGothic");
    case Font::Gothic:
        break;
    }
    // Gothic leaves the switch by its break, so this is also the answer for a value outside the
    // enumeration.
    return QStringLiteral("IPAGothic");
}

namespace {

// None is the state before the first header; no line other than a blank, a remark or the [ticket]
// header is accepted in it.
enum class Section { None, Ticket, Info, Comment, Companies, Layout };

struct Fault {
    // Counted from 1; 0 marks a fault of the file as a whole, such as a missing key.
    int line;
    QString error;
};

// Decimal integer of at most nine digits with an optional minus sign, within [lo, hi].
std::optional<int> parseInt(const QString& s, int lo, int hi) {
    const qsizetype digitsFrom = s.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = s.size() - digitsFrom;
    // Nine digits reach at most 999999999, which fits an int, so toInt() below cannot overflow. A
    // lone "-" has no digits and is refused, as is a leading "+"; leading zeros count as digits.
    if (digits < 1 || digits > 9) return std::nullopt;
    for (qsizetype i = digitsFrom; i < s.size(); ++i)
        if (s[i] < u'0' || s[i] > u'9') return std::nullopt;
    const int v = s.toInt();
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// "#rrggbb".
std::optional<QColor> parseColor(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    // The pattern is checked first because QColor would also take colour names and other lengths
    // of hex number.
    if (!re.match(s).hasMatch()) return std::nullopt;
    return QColor(s);
}

std::optional<Section> sectionNamed(const QString& name) {
    static const QHash<QString, Section> names{{QStringLiteral("ticket"), Section::Ticket},
                                               {QStringLiteral("info"), Section::Info},
                                               {QStringLiteral("comment"), Section::Comment},
                                               {QStringLiteral("companies"), Section::Companies},
                                               {QStringLiteral("layout"), Section::Layout}};
    const auto it = names.constFind(name.toLower());
    if (it == names.cend()) return std::nullopt;
    return *it;
}

// The fields of [info], by their lower-case key, with the range each may take.
struct InfoField {
    // A pointer to the member lets Reader::line() store the value of whichever key it met with one
    // statement. A new key needs an entry in infoFields() and, if it must be given, in one of the
    // two lists of required keys.
    int32_t PlgInfo::*member;
    int lo;
    int hi;
};
const QHash<QString, InfoField>& infoFields() {
    static const QHash<QString, InfoField> fields{
        {QStringLiteral("reserved"), {&PlgInfo::Reserved, 0, 0}},
        {QStringLiteral("prevwidth"), {&PlgInfo::PrevWidth, 1, kMaxSide}},
        {QStringLiteral("prevheight"), {&PlgInfo::PrevHeight, 1, kMaxSide}},
        {QStringLiteral("dateprint"), {&PlgInfo::DatePrint, 0, 1}},
        {QStringLiteral("timeprint"), {&PlgInfo::TimePrint, 0, 1}},
        {QStringLiteral("routeprint"), {&PlgInfo::RoutePrint, 0, 1}},
        {QStringLiteral("stopprint"), {&PlgInfo::StopPrint, 0, 1}},
        {QStringLiteral("barcodeprint"), {&PlgInfo::BarcodePrint, 0, 1}},
        {QStringLiteral("barcodecount"), {&PlgInfo::BarcodeCount, 1, kMaxBars}},
        {QStringLiteral("routemax"), {&PlgInfo::RouteMax, 1, kMaxRoute}},
        {QStringLiteral("barcodemode"), {&PlgInfo::BarcodeMode, 0, 1}},
        {QStringLiteral("stopfrom"), {&PlgInfo::StopFrom, 1, kMaxStop}},
        {QStringLiteral("stopto"), {&PlgInfo::StopTo, 1, kMaxStop}},
        {QStringLiteral("corpswitch"), {&PlgInfo::CorpSwitch, 0, 1}},
    };
    return fields;
}

// "reserved" is in neither list: it may be left out, and when given it must be 0.
const QStringList kAlwaysRequired{QStringLiteral("prevwidth"),    QStringLiteral("prevheight"),
                                  QStringLiteral("dateprint"),    QStringLiteral("timeprint"),
                                  QStringLiteral("routeprint"),   QStringLiteral("stopprint"),
                                  QStringLiteral("barcodeprint"), QStringLiteral("corpswitch")};
// Looked for only when barcodeprint is 1. With 0 these keys may still be given, and their single
// ranges are still checked.
const QStringList kBarcodeRequired{QStringLiteral("barcodecount"), QStringLiteral("routemax"),
                                   QStringLiteral("barcodemode"), QStringLiteral("stopfrom"),
                                   QStringLiteral("stopto")};

// Splits "key = value"; both sides trimmed, the key lower-cased.
std::optional<std::pair<QString, QString>> keyValue(const QString& line) {
    // The split is at the first "=", so a value may contain more of them: "name = A=B" gives the
    // key "name" and the value "A=B". An empty value is passed on, and the caller decides whether
    // it will do.
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) return std::nullopt;
    const QString key = line.left(eq).trimmed().toLower();
    if (key.isEmpty()) return std::nullopt;
    return std::pair{key, line.mid(eq + 1).trimmed()};
}

// Fields are separated by blanks and tabs only, so that an ideographic space stays inside a text.
QStringList fields(const QString& line) {
    static const QRegularExpression sep(QStringLiteral("[ \\t]+"));
    return line.split(sep, Qt::SkipEmptyParts);
}

// The rest of `line` after its first `n` fields, trimmed of blanks and tabs.
QString restAfter(const QString& line, int n) {
    // Works on the line itself rather than on its split fields, so that runs of blanks inside the
    // text survive. With n = 6, "text 10 20 12 gothic left A  B " skips the six fields and gives
    // "A  B" with both inner blanks. With fewer than n fields the result is empty.
    qsizetype i = 0;
    const auto blank = [&](qsizetype k) { return line[k] == u' ' || line[k] == u'\t'; };
    for (int f = 0; f < n; ++f) {
        while (i < line.size() && blank(i))
            ++i;
        while (i < line.size() && !blank(i))
            ++i;
    }
    while (i < line.size() && blank(i))
        ++i;
    qsizetype end = line.size();
    while (end > i && blank(end - 1))
        --end;
    return line.mid(i, end - i);
}

const QHash<QString, ItemKind>& itemKinds() {
    static const QHash<QString, ItemKind> kinds{
        {QStringLiteral("number"), ItemKind::Number}, {QStringLiteral("stop"), ItemKind::Stop},
        {QStringLiteral("date"), ItemKind::Date},     {QStringLiteral("time"), ItemKind::Time},
        {QStringLiteral("route"), ItemKind::Route},   {QStringLiteral("company"), ItemKind::Company},
        {QStringLiteral("text"), ItemKind::Text},     {QStringLiteral("line"), ItemKind::Line},
        {QStringLiteral("rect"), ItemKind::Rect},     {QStringLiteral("barcode"), ItemKind::Barcode},
        {QStringLiteral("ink"), ItemKind::Ink}};
    return kinds;
}

bool parseFont(const QString& token, Item& item) {
    QString face = token.toLower();
    // "mincho-bold" sets bold and loses its last five characters, leaving "mincho". Bold is set
    // before the face is known to be valid; that does no harm, as the caller drops the item when
    // this returns false.
    if (face.endsWith(QStringLiteral("-bold"))) {
        item.bold = true;
        face.chop(5);
    }
    if (face == QStringLiteral("gothic"))
        item.font = Font::Gothic;
    else if (face == QStringLiteral("mincho"))
        item.font = Font::Mincho;
    else if (face == QStringLiteral("pgothic"))
        item.font = Font::PGothic;
    else
        return false;
    return true;
}

bool parseAlign(const QString& token, Item& item) {
    const QString a = token.toLower();
    if (a == QStringLiteral("left"))
        item.align = Align::Left;
    else if (a == QStringLiteral("center"))
        item.align = Align::Center;
    else if (a == QStringLiteral("right"))
        item.align = Align::Right;
    else
        return false;
    return true;
}

// Coordinates may reach a little beyond the ticket, so that a design can bleed off its edge.
constexpr int kMinCoord = -kMaxSide;
constexpr int kMaxCoord = 2 * kMaxSide;

// Parses one [layout] line into `item`; returns the reason when it is not a valid item.
QString parseItem(const QString& line, Item& item) {
    // The line must hold at least one field, since f[0] is read unchecked; Reader::line() skips
    // blank lines before calling this.
    const QStringList f = fields(line);
    const auto kind = itemKinds().constFind(f[0].toLower());
    if (kind == itemKinds().cend()) return QStringLiteral("unknown layout item \"%1\"").arg(f[0]);
    item.kind = *kind;
    // Reads field i into `out`. A missing field fails just like a bad number, and `out` is written
    // only on success, so a default set beforehand stays.
    const auto num = [&](int i, int lo, int hi, int& out) {
        if (i >= f.size()) return false;
        const auto v = parseInt(f[i], lo, hi);
        if (!v) return false;
        out = *v;
        return true;
    };
    switch (item.kind) {
    case ItemKind::Ink: {
        if (f.size() != 2) return QStringLiteral("ink takes one colour");
        const auto c = parseColor(f[1]);
        if (!c) return QStringLiteral("ink colour must be #rrggbb");
        item.color = *c;
        return {};
    }
    case ItemKind::Line:
        // For a line, x2 and y2 are its second end, so they take the range of coordinates. For a
        // rect or barcode the same two members hold width and height and must be at least 1.
        if (f.size() < 5 || f.size() > 6 || !num(1, kMinCoord, kMaxCoord, item.x) ||
            !num(2, kMinCoord, kMaxCoord, item.y) || !num(3, kMinCoord, kMaxCoord, item.x2) ||
            !num(4, kMinCoord, kMaxCoord, item.y2))
            return QStringLiteral("line takes x1 y1 x2 y2 [width]");
        item.size = 1;
        if (f.size() == 6 && !num(5, 1, kMaxPenWidth, item.size))
            return QStringLiteral("line width must be 1..%1").arg(kMaxPenWidth);
        return {};
    case ItemKind::Rect:
        if (f.size() < 5 || f.size() > 6 || !num(1, kMinCoord, kMaxCoord, item.x) ||
            !num(2, kMinCoord, kMaxCoord, item.y) || !num(3, 1, kMaxSide, item.x2) ||
            !num(4, 1, kMaxSide, item.y2))
            return QStringLiteral("rect takes x y width height [pen], width and height 1..%1").arg(kMaxSide);
        // The default stands when the sixth field is absent. Unlike a line's width, a rect's pen
        // may also be given as 0.
        item.size = 1;
        if (f.size() == 6 && !num(5, 0, kMaxPenWidth, item.size))
            return QStringLiteral("rect pen must be 0..%1").arg(kMaxPenWidth);
        return {};
    case ItemKind::Barcode:
        if (f.size() < 5 || f.size() > 6 || !num(1, kMinCoord, kMaxCoord, item.x) ||
            !num(2, kMinCoord, kMaxCoord, item.y) || !num(3, 1, kMaxSide, item.x2) ||
            !num(4, 1, kMaxSide, item.y2))
            return QStringLiteral("barcode takes x y width height [return-from]");
        // Only the outer range can be checked here, because [info] may come after [layout].
        // finish() compares the value with the plug-in's own stop range.
        if (f.size() == 6 && !num(5, 0, kMaxStop, item.returnFrom))
            return QStringLiteral("barcode return-from must be 0..%1").arg(kMaxStop);
        return {};
    default:
        break;
    }
    // number, stop, date, time, route, company, text: KIND x y size font align [template]
    if (f.size() < 6 || !num(1, kMinCoord, kMaxCoord, item.x) || !num(2, kMinCoord, kMaxCoord, item.y) ||
        !num(3, 1, kMaxTextSize, item.size))
        return QStringLiteral("%1 takes x y size font align [text]").arg(f[0].toLower());
    if (!parseFont(f[4], item)) return QStringLiteral("font must be gothic, mincho or pgothic (-bold)");
    if (!parseAlign(f[5], item)) return QStringLiteral("align must be left, center or right");
    // The template is taken from the line, not from the fields, because it may contain blanks of
    // its own.
    item.text = restAfter(line, 6);
    if (item.text.size() > kMaxTemplateChars)
        return QStringLiteral("text longer than %1 characters").arg(kMaxTemplateChars);
    if (item.kind == ItemKind::Text && item.text.isEmpty()) return QStringLiteral("text needs its text");
    // Only a text item must bring its own text; the other kinds fall back to the bare "{}"
    // template.
    if (item.kind != ItemKind::Text && item.text.isEmpty()) item.text = QStringLiteral("{}");
    return {};
}

// Bits needed to write the values 0..v in binary.
int bitsFor(int v) {
    // For example 7 needs 3 bits, 8 needs 4 and 20 needs 5.
    return v <= 0 ? 0 : int(std::bit_width(unsigned(v)));
}

// Reads one plug-in, line by line, and serves for one run only: the gathered plug-in is moved out
// at the end and the state is not reset.
class Reader {
  public:
    std::optional<Fault> run(const QStringList& lines, Plugin& out);

  private:
    std::optional<Fault> line(int no, const QString& raw);
    std::optional<Fault> finish();

    // Filled as lines are read, so it may be incomplete or inconsistent until finish() has passed
    // it.
    Plugin m_p;
    Section m_section = Section::None;
    QList<Section> m_seen;
    // The line is kept so that finish() can point at the key that breaks a rule, long after it was
    // read.
    QHash<QString, int> m_infoKeys; // key -> line
    bool m_format = false;
    QStringList m_comment;
    int m_commentChars = 0;
    // 0 until a barcode item is met. As lines count from 1, it serves both as the "already seen"
    // flag and as the place to report.
    int m_barcodeLine = 0;
};

// `out` is written only after every line and the closing checks have passed; on a fault it is left
// as it was.
std::optional<Fault> Reader::run(const QStringList& lines, Plugin& out) {
    for (int i = 0; i < lines.size(); ++i)
        if (auto f = line(i + 1, lines[i])) return f;
    if (auto f = finish()) return f;
    out = std::move(m_p);
    return std::nullopt;
}

std::optional<Fault> Reader::line(int no, const QString& raw) {
    // Comes first, so that no pattern is run on an overlong line. The length is that of the raw
    // line, outer blanks included.
    if (raw.size() > kMaxLineChars) return Fault{no, QStringLiteral("line too long")};
    const QString t = raw.trimmed();
    static const QRegularExpression header(QStringLiteral("^\\[([A-Za-z]+)\\]$"));
    // Headers are recognised in every section, the comment too. A comment line made up only of
    // letters in square brackets therefore ends the comment or is refused as an unknown section,
    // while one such as "[1]" remains text.
    if (const auto m = header.match(t); m.hasMatch()) {
        const auto s = sectionNamed(m.captured(1));
        if (!s) return Fault{no, QStringLiteral("unknown section [%1]").arg(m.captured(1))};
        // After [ticket] the other sections may come in any order, but each only once.
        if (m_section == Section::None && *s != Section::Ticket)
            return Fault{no, QStringLiteral("not a ticket plug-in: the file must begin with [ticket]")};
        if (m_seen.contains(*s)) return Fault{no, QStringLiteral("section [%1] repeated").arg(m.captured(1))};
        m_seen.append(*s);
        m_section = *s;
        return std::nullopt;
    }
    // Must stay ahead of the skipping below: within a comment, blank lines and lines starting with
    // ";" or "#" are text and are kept.
    if (m_section == Section::Comment) {
        // Counts the raw line plus one for its line break, before trimming, so a line of 10
        // characters adds 11 and an empty one still adds 1.
        m_commentChars += int(raw.size()) + 1;
        if (m_commentChars > kMaxCommentChars) return Fault{no, QStringLiteral("comment too long")};
        m_comment.append(raw.trimmed());
        return std::nullopt;
    }
    // Applies to the company list as well, so a company name cannot begin with ";" or "#".
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) return std::nullopt;
    switch (m_section) {
    case Section::None:
        return Fault{no, QStringLiteral("not a ticket plug-in: the file must begin with [ticket]")};
    case Section::Ticket: {
        const auto kv = keyValue(t);
        if (!kv) return Fault{no, QStringLiteral("expected key = value")};
        const auto& [key, value] = *kv;
        if (key == QStringLiteral("format")) {
            // Only format is refused when repeated; for name, paper and ink the last value given
            // wins.
            if (m_format) return Fault{no, QStringLiteral("format given twice")};
            if (value != QStringLiteral("1")) return Fault{no, QStringLiteral("unsupported format version")};
            m_format = true;
        } else if (key == QStringLiteral("name")) {
            if (value.size() > kMaxNameChars) return Fault{no, QStringLiteral("name too long")};
            m_p.name = value;
        } else if (key == QStringLiteral("paper") || key == QStringLiteral("ink")) {
            const auto c = parseColor(value);
            if (!c) return Fault{no, QStringLiteral("%1 must be #rrggbb").arg(key)};
            (key == QStringLiteral("paper") ? m_p.paper : m_p.ink) = *c;
        } else {
            return Fault{no, QStringLiteral("unknown key \"%1\" in [ticket]").arg(key)};
        }
        return std::nullopt;
    }
    case Section::Info: {
        const auto kv = keyValue(t);
        if (!kv) return Fault{no, QStringLiteral("expected key = value")};
        const auto& [key, value] = *kv;
        const auto field = infoFields().constFind(key);
        if (field == infoFields().cend())
            return Fault{no, QStringLiteral("unknown key \"%1\" in [info]").arg(key)};
        if (m_infoKeys.contains(key)) return Fault{no, QStringLiteral("\"%1\" given twice").arg(key)};
        // The range comes from the table, so what is stored in m_p.info lies within its own
        // limits. How the fields fit together is left to finish().
        const auto v = parseInt(value, field->lo, field->hi);
        if (!v)
            return Fault{
                no,
                QStringLiteral("%1 must be a whole number %2..%3").arg(key).arg(field->lo).arg(field->hi)};
        m_p.info.*(field->member) = *v;
        m_infoKeys.insert(key, no);
        return std::nullopt;
    }
    case Section::Companies:
        // Tested before appending, so the list never grows past its limit. The layout items are
        // handled in the same way.
        if (m_p.companies.size() >= kMaxCompanies)
            return Fault{no, QStringLiteral("more than %1 companies").arg(kMaxCompanies)};
        if (t.size() > kMaxNameChars) return Fault{no, QStringLiteral("company name too long")};
        m_p.companies.append(t);
        return std::nullopt;
    case Section::Layout: {
        if (m_p.items.size() >= kMaxItems)
            return Fault{no, QStringLiteral("more than %1 layout items").arg(kMaxItems)};
        Item item;
        if (const QString why = parseItem(t, item); !why.isEmpty()) return Fault{no, why};
        if (item.kind == ItemKind::Barcode) {
            if (m_barcodeLine) return Fault{no, QStringLiteral("only one barcode per ticket")};
            m_barcodeLine = no;
        }
        m_p.items.append(item);
        return std::nullopt;
    }
    // Comment lines have returned before the switch; this case only completes the list of
    // sections.
    case Section::Comment:
        break;
    }
    return std::nullopt;
}

// Checks what no single line can show. The order matters: the required keys are confirmed first,
// so that the comparisons after them use values the file really gave.
std::optional<Fault> Reader::finish() {
    // Also reached by a file that holds nothing but blank lines and remarks, as those are skipped
    // without entering a section.
    if (m_section == Section::None) return Fault{0, QStringLiteral("not a ticket plug-in: empty file")};
    if (!m_format) return Fault{0, QStringLiteral("[ticket] lacks format = 1")};
    if (!m_seen.contains(Section::Info)) return Fault{0, QStringLiteral("no [info] section")};
    for (const QString& key : kAlwaysRequired)
        if (!m_infoKeys.contains(key)) return Fault{0, QStringLiteral("[info] lacks %1").arg(key)};
    PlgInfo& info = m_p.info;
    if (info.BarcodePrint == 1) {
        for (const QString& key : kBarcodeRequired)
            if (!m_infoKeys.contains(key))
                return Fault{0, QStringLiteral("[info] lacks %1, needed when barcodeprint = 1").arg(key)};
        // Must precede the bar count, which would otherwise be worked out from a stop range of
        // zero or less.
        if (info.StopTo < info.StopFrom)
            return Fault{m_infoKeys.value(QStringLiteral("stopto")),
                         QStringLiteral("stopto is below stopfrom")};
        // The bars must hold the route number, one more bar unless the mode is 1, and the count of
        // stops. With routemax 100, mode 0 and stops 1 to 20 that is 7 + 1 + 5 = 13 bars; mode 1
        // needs 12.
        const int needed = bitsFor(info.RouteMax) + (info.BarcodeMode == 1 ? 0 : 1) +
                           bitsFor(info.StopTo - info.StopFrom + 1);
        if (needed > info.BarcodeCount)
            return Fault{m_infoKeys.value(QStringLiteral("barcodecount")),
                         QStringLiteral("%1 bars cannot hold the route and stop ranges (%2 needed)")
                             .arg(info.BarcodeCount)
                             .arg(needed)};
        // A return-from of 0 is let through unchecked. Otherwise, with stops 1 to 20, it must be 2
        // to 20: the first stop itself is refused. There is at most one barcode, so m_barcodeLine
        // is the line of the item found.
        for (const Item& item : std::as_const(m_p.items))
            if (item.kind == ItemKind::Barcode && item.returnFrom != 0 &&
                (item.returnFrom <= info.StopFrom || item.returnFrom > info.StopTo))
                return Fault{m_barcodeLine,
                             QStringLiteral("return-from must lie after stopfrom, up to stopto")};
    }
    if (info.CorpSwitch >= 1 && m_p.companies.isEmpty())
        return Fault{0, QStringLiteral("corpswitch = 1 needs names in [companies]")};
    // Blank lines around the comment are dropped, such as those that set it apart from the next
    // header; blank lines inside it stay.
    while (!m_comment.isEmpty() && m_comment.first().isEmpty())
        m_comment.removeFirst();
    while (!m_comment.isEmpty() && m_comment.last().isEmpty())
        m_comment.removeLast();
    m_p.comment = m_comment.join(u'\n');
    return std::nullopt;
}

// Carries only the line and the reason; nothing the Reader had gathered is returned with it.
ReadResult refused(int line, const QString& error) {
    ReadResult r;
    r.line = line;
    r.error = error;
    return r;
}

} // namespace

// The checks run from cheap to costly: size, zero bytes, decoding, then parsing. The size is
// tested here too, since the bytes need not have come through loadPlugin().
ReadResult readPlugin(QByteArrayView bytes) {
    if (bytes.size() > kMaxFileBytes)
        return refused(0, QStringLiteral("file larger than a ticket plug-in can be"));
    if (bytes.contains('\0')) return refused(0, QStringLiteral("not a text file"));
    // Drops a UTF-8 byte order mark, so that the first line starts with its own text.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    // Stateless makes a character cut off at the end of the bytes an error instead of keeping it
    // for a further call. hasError() is meaningful only after the decoded text has been stored in
    // a QString, since that is when the conversion runs.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return refused(0, QStringLiteral("not UTF-8 text"));
    // Splitting at the line feed and dropping one carriage return accepts both kinds of line
    // ending. Empty lines are kept, so the numbers in faults match those in an editor.
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    ReadResult r;
    Reader reader;
    if (const auto fault = reader.run(lines, r.plugin)) return refused(fault->line, fault->error);
    r.ok = true;
    return r;
}

ReadResult loadPlugin(const QString& path) {
    if (path.isEmpty()) return refused(0, QStringLiteral("no plug-in chosen"));
    const QFileInfo fi(path);
    if (!fi.exists()) return refused(0, QStringLiteral("file not found"));
    // Only a plain file: a folder, a pipe or a device is never opened.
    if (!fi.isFile()) return refused(0, QStringLiteral("not a plain file"));
    // Refuses an oversized file before any of it is read.
    if (fi.size() > kMaxFileBytes)
        return refused(0, QStringLiteral("file larger than a ticket plug-in can be"));
    // Checked again on the file opened: one swapped for a pipe meanwhile is not waited on either.
    QByteArray bytes;
    // The bound is one byte above the limit: at exactly kMaxFileBytes a cut-off read would look
    // like a file that just fits, whereas one byte more is refused by the size check in
    // readPlugin().
    if (safefile::readBounded(path, kMaxFileBytes + 1, &bytes) != 0)
        return refused(0, QStringLiteral("cannot be read"));
    return readPlugin(bytes);
}

} // namespace ticket
