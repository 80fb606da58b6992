#include "tools/gtfsfeed.h"

#include "companion/runtimeerror.h"
#include "companion/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unistd.h>
#include <zip.h>

namespace gtfs {

bool japanese() {
    static const bool ja = QLocale::system().language() == QLocale::Japanese;
    return ja;
}

QString say(const char* english, const char* japaneseText) {
    return japanese() ? QString::fromUtf8(japaneseText) : QString::fromUtf8(english);
}

QString Error::text() const {
    if (file.isEmpty()) return message;
    if (line > 0) return say("%1, line %2: %3", "%1 の %2 行目: %3").arg(file).arg(line).arg(message);
    return say("%1: %2", "%1: %2").arg(file, message);
}

namespace {

Error makeError(const QString& file, int line, const QString& message) {
    return Error{file, line, message};
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Characters that end an unquoted value.
struct Stops {
    bool at[256] = {};
    constexpr Stops() { at[size_t(',')] = at[size_t('\n')] = at[size_t('\r')] = true; }
};
constexpr Stops kStops;

// The end of the line that starts at `p` (its '\n', or `end`), with the bounds of field `keyField` on the
// way: `from` just after the comma before it (left alone for field 0), `to` at the comma after it (left
// alone when it is the last). Sixteen bytes at a time: the large files are read line by line, and most
// of their lines are passed over.
const char* scanLine(const char* p, const char* end, int keyField, const char** from, const char** to) {
    int commas = 0;
    const auto comma = [&](const char* c) {
        ++commas;
        if (commas == keyField)
            *from = c + 1;
        else if (commas == keyField + 1)
            *to = c;
    };
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i separator = _mm_set1_epi8(',');
    for (; end - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned nl = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, newline)));
        unsigned cs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, separator)));
        if (nl) cs &= (nl & (0u - nl)) - 1; // the commas before the line's end
        if (commas <= keyField)
            for (; cs; cs &= cs - 1)
                comma(p + __builtin_ctz(cs));
        if (nl) return p + __builtin_ctz(nl);
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n') return p;
        if (*p == ',' && commas <= keyField) comma(p);
    }
    return end;
}

// Reads the records of RFC 4180 text one by one. Unquoted values lose the blanks around them; a quoted
// value is taken as it stands, and one that held doubled quotes is rebuilt in `store`.
class CsvReader {
  public:
    CsvReader(const char* begin, const char* end, std::deque<std::string>* store)
        : m_p(begin), m_end(end), m_store(store) {
        // Without quotes and lone CRs, a record is a line, and a record not wanted is skipped whole.
        m_lines = !std::memchr(begin, '"', size_t(end - begin));
        for (const char* c = begin;
             m_lines && (c = static_cast<const char*>(std::memchr(c, '\r', size_t(end - c)))); ++c)
            m_lines = c + 1 < end && c[1] == '\n';
    }

    enum Result { Record, Skipped, End };

    // Where a record is a line: passes over the next line when the value at `keyField` is one that
    // `keep` refuses, looking at nothing else of it; false (and nothing read) when the line is wanted.
    bool skipLine(int keyField, const std::function<bool(std::string_view)>& keep) {
        const char* p = m_p;
        const char* const end = m_end;
        if (!m_lines || p >= end) return false;
        const char* from = nullptr; // the key value, once its commas are found
        const char* to = nullptr;
        const char* nl = scanLine(p, end, keyField, &from, &to);
        if (keyField == 0) from = p;
        if (from && !to) to = nl;
        std::string_view key;
        if (from) {
            while (from < to && isBlank(*from))
                ++from;
            while (to > from && (isBlank(to[-1]) || to[-1] == '\r'))
                --to;
            key = std::string_view(from, size_t(to - from));
        }
        if (keep(key)) return false;
        m_p = nl < end ? nl + 1 : end;
        ++m_line;
        return true;
    }

    // The next record into `fields`; End at the end of the text or on an error (then `error` is set).
    // When `keep` is given, the value at `keyField` is offered to it as soon as it is read, and a record
    // it refuses is Skipped without reading the rest (or with no values at all when it has no such field).
    Result next(std::vector<std::string_view>* fields, int* startLine, QString* error, int keyField = -1,
                const std::function<bool(std::string_view)>* keep = nullptr) {
        fields->clear();
        if (m_p >= m_end) return End;
        *startLine = m_line;
        bool skipping = false;
        for (;;) {
            // The scan works on a local pointer: through the member, every step would be a store.
            const char* p = m_p;
            const char* const end = m_end;
            while (p < end && isBlank(*p))
                ++p;
            m_p = p;
            if (p < end && *p == '"') {
                if (!quoted(fields, error)) return End;
            } else {
                const char* from = p;
                while (p < end && !kStops.at[static_cast<unsigned char>(*p)])
                    ++p;
                m_p = p;
                fields->push_back(trimmed(std::string_view(from, size_t(p - from))));
            }
            if (!skipping && keep && int(fields->size()) == keyField + 1 && !(*keep)(fields->back())) {
                if (m_lines) {
                    const char* nl = static_cast<const char*>(std::memchr(m_p, '\n', size_t(m_end - m_p)));
                    m_p = nl ? nl + 1 : m_end;
                    ++m_line;
                    return Skipped;
                }
                skipping = true;
            }
            if (m_p >= m_end) break;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            endLine();
            break;
        }
        if (keep && int(fields->size()) <= keyField && !(*keep)(std::string_view())) skipping = true;
        return skipping ? Skipped : Record;
    }

  private:
    void endLine() {
        if (*m_p == '\r' && m_p + 1 < m_end && m_p[1] == '\n') ++m_p;
        ++m_p;
        ++m_line;
    }

    bool quoted(std::vector<std::string_view>* fields, QString* error) {
        const int openLine = m_line;
        const char* from = ++m_p;
        std::string* rebuilt = nullptr;
        for (;;) {
            const char* q = static_cast<const char*>(std::memchr(m_p, '"', size_t(m_end - m_p)));
            if (!q) {
                *error = say("a quoted value is never closed", "引用符で始まる値が閉じていません");
                m_errorLine = openLine;
                return false;
            }
            countLines(m_p, q);
            if (q + 1 < m_end && q[1] == '"') {
                if (!rebuilt) rebuilt = &m_store->emplace_back();
                rebuilt->append(from, size_t(q + 1 - from));
                m_p = from = q + 2;
                continue;
            }
            if (rebuilt) {
                rebuilt->append(from, size_t(q - from));
                fields->push_back(*rebuilt);
            } else {
                fields->push_back(std::string_view(from, size_t(q - from)));
            }
            m_p = q + 1;
            while (m_p < m_end && isBlank(*m_p))
                ++m_p;
            if (m_p < m_end && *m_p != ',' && *m_p != '\n' && *m_p != '\r') {
                *error = say("text after a closing quote", "閉じた引用符の後に文字があります");
                m_errorLine = m_line;
                return false;
            }
            return true;
        }
    }

    void countLines(const char* from, const char* to) {
        for (const char* c = from; c < to; ++c)
            if (*c == '\n' || (*c == '\r' && (c + 1 >= to || c[1] != '\n'))) ++m_line;
    }

    const char* m_p;
    const char* m_end;
    std::deque<std::string>* m_store;
    int m_line = 1;
    bool m_lines = false;

  public:
    int m_errorLine = 0;
};

bool blankRecord(const std::vector<std::string_view>& fields) {
    return fields.size() == 1 && fields[0].empty();
}

} // namespace

bool Table::parse(const QByteArray& bytes, const QString& file, std::initializer_list<Column> wanted,
                  Error* error, const Keep& keepRows) {
    m_bytes = bytes;
    m_file = file;
    m_width = wanted.size();
    m_present.assign(m_width, false);
    m_values.clear();
    m_lines.clear();
    m_unquoted.clear();

    const char* begin = m_bytes.constData();
    const char* end = begin + m_bytes.size();
    if (m_bytes.startsWith("\xEF\xBB\xBF")) begin += 3;
    CsvReader reader(begin, end, &m_unquoted);
    std::vector<std::string_view> fields;
    int line = 0;
    QString problem;

    // The header: the first line that is not blank.
    bool haveHeader = false;
    while (reader.next(&fields, &line, &problem) == CsvReader::Record)
        if (!blankRecord(fields)) {
            haveHeader = true;
            break;
        }
    if (!problem.isEmpty()) {
        *error = makeError(file, reader.m_errorLine, problem);
        return false;
    }
    std::vector<int> source(m_width, -1);
    size_t i = 0;
    for (const Column& c : wanted) {
        for (size_t f = 0; haveHeader && f < fields.size(); ++f) {
            std::string_view name = trimmed(fields[f]);
            if (name.substr(0, 3) == "\xEF\xBB\xBF") name.remove_prefix(3);
            if (name == c.name) {
                source[i] = int(f);
                m_present[i] = true;
                break;
            }
        }
        if (c.required && source[i] < 0) {
            *error = makeError(
                file, haveHeader ? line : 0,
                say("there is no column \"%1\"", "列「%1」がありません").arg(QLatin1String(c.name)));
            return false;
        }
        ++i;
    }

    // The key column's place in the file's rows; a key column the file lacks reads as empty for all.
    const std::function<bool(std::string_view)>* keep = keepRows.keep ? &keepRows.keep : nullptr;
    int keyField = -1;
    if (keep && keepRows.column >= 0 && size_t(keepRows.column) < m_width) {
        keyField = source[size_t(keepRows.column)];
        if (keyField < 0) {
            if (!(*keep)(std::string_view())) return true;
            keep = nullptr;
        }
    } else {
        keep = nullptr;
    }
    if (!keep) {
        // A whole table: room for a row per line at once, where growing would copy it again and again.
        size_t lines = 1;
        for (const char* c = begin; (c = static_cast<const char*>(std::memchr(c, '\n', size_t(end - c))));
             ++c)
            ++lines;
        m_lines.reserve(lines);
        m_values.reserve(lines * m_width);
    }
    for (;;) {
        if (keep && reader.skipLine(keyField, *keep)) continue;
        const CsvReader::Result got = reader.next(&fields, &line, &problem, keyField, keep);
        if (got == CsvReader::End) break;
        if (got == CsvReader::Skipped || blankRecord(fields)) continue;
        m_lines.push_back(line);
        for (size_t c = 0; c < m_width; ++c)
            m_values.push_back(source[c] >= 0 && size_t(source[c]) < fields.size() ? fields[size_t(source[c])]
                                                                                   : std::string_view());
    }
    if (!problem.isEmpty()) {
        *error = makeError(file, reader.m_errorLine, problem);
        return false;
    }
    return true;
}

void Table::setEmpty(const QString& file, size_t width) {
    m_bytes.clear();
    m_file = file;
    m_width = width;
    m_present.assign(width, false);
    m_values.clear();
    m_lines.clear();
    m_unquoted.clear();
}

struct Feed::Zip {
    zip_t* archive = nullptr;
    ~Zip() {
        if (archive) zip_discard(archive);
    }
};

Feed::Feed() = default;
Feed::~Feed() = default;

namespace {

QString zipMessage(int code) {
    if (code == ZIP_ER_NOZIP) return say("is not a zip archive", "zip ファイルではありません");
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    const QString m = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return say("cannot be read as a zip archive: %1", "zip ファイルとして読めません: %1").arg(m);
}

QString tooLarge(qint64 size) {
    return say("%1 bytes is more than the 200 MB a feed file may have",
               "%1 バイトあり、フィードのファイルの上限 200 MB を超えています")
        .arg(size);
}

} // namespace

bool Feed::open(const QString& path, Error* error) {
    m_path = path;
    const QFileInfo info(path);
    if (info.isDir()) {
        m_dir = info.absoluteFilePath();
        m_files = QDir(m_dir).entryList(QDir::Files);
        return true;
    }
    if (!info.exists()) {
        *error = makeError(path, 0, say("does not exist", "がありません"));
        return false;
    }
    // Only a regular file: a pipe named like a feed is refused rather than waited on.
    QFile file;
    if (const int failure = safefile::openForReading(path, file)) {
        *error =
            makeError(path, 0, say("cannot be read: %1", "読めません: %1").arg(rterr::description(failure)));
        return false;
    }
    int code = 0;
    const int fd = ::dup(file.handle());
    zip_t* za = fd >= 0 ? zip_fdopen(fd, ZIP_CHECKCONS, &code) : nullptr;
    // libzip owns the descriptor from here on, and closes it itself when it cannot open the archive.
    if (!za) {
        *error = makeError(path, 0, zipMessage(code));
        return false;
    }
    m_zip = std::make_unique<Zip>();
    m_zip->archive = za;
    return true;
}

bool Feed::openZipBytes(const QByteArray& bytes, Error* error) {
    m_path = QStringLiteral("feed.zip");
    m_zipBytes = bytes;
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src =
        zip_source_buffer_create(m_zipBytes.constData(), zip_uint64_t(m_zipBytes.size()), 0, &ze);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze) : nullptr;
    if (!za) {
        if (src) zip_source_free(src);
        *error = makeError(m_path, 0, zipMessage(zip_error_code_zip(&ze)));
        zip_error_fini(&ze);
        return false;
    }
    zip_error_fini(&ze);
    m_zip = std::make_unique<Zip>();
    m_zip->archive = za;
    return true;
}

namespace {

// A zip entry by its name at the top of the archive, else in a folder of it (feeds zipped with their
// folder).
zip_int64_t locate(zip_t* za, const QString& name) {
    const QByteArray n = name.toUtf8();
    zip_int64_t i = zip_name_locate(za, n.constData(), 0);
    if (i < 0) i = zip_name_locate(za, n.constData(), ZIP_FL_NODIR);
    return i;
}

// A file of a folder by its name, else by its name in another case (Stops.txt).
QString inFolder(const QString& dir, const QStringList& files, const QString& name) {
    if (files.contains(name)) return QDir(dir).filePath(name);
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return QDir(dir).filePath(f);
    return QString();
}

} // namespace

bool Feed::has(const QString& name) const {
    if (m_zip) return locate(m_zip->archive, name) >= 0;
    return !inFolder(m_dir, m_files, name).isEmpty();
}

bool Feed::read(const QString& name, QByteArray* bytes, Error* error) const {
    bytes->clear();
    if (!m_zip) {
        const QString path = inFolder(m_dir, m_files, name);
        if (path.isEmpty()) {
            *error = makeError(name, 0, say("is missing from the feed", "がフィードにありません"));
            return false;
        }
        QFile f;
        if (const int failure = safefile::openForReading(path, f)) {
            *error = makeError(name, 0,
                               say("cannot be read: %1", "読めません: %1").arg(rterr::description(failure)));
            return false;
        }
        if (f.size() > kMaxFileBytes) {
            *error = makeError(name, 0, tooLarge(f.size()));
            return false;
        }
        // One read of the size the file has, where readAll would grow its buffer step by step.
        bytes->resize(f.size());
        const qint64 got = f.read(bytes->data(), f.size());
        if (got >= 0) bytes->resize(got);
        if (got < 0 || f.error() != QFileDevice::NoError) {
            *error = makeError(name, 0, say("cannot be read: %1", "読めません: %1").arg(f.errorString()));
            return false;
        }
        return true;
    }
    zip_t* za = m_zip->archive;
    const zip_int64_t index = locate(za, name);
    if (index < 0) {
        *error = makeError(name, 0, say("is missing from the feed", "がフィードにありません"));
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        *error = makeError(name, 0, zipMessage(zip_error_code_zip(zip_get_error(za))));
        return false;
    }
    if (st.size > zip_uint64_t(kMaxFileBytes)) {
        *error = makeError(name, 0, tooLarge(qint64(st.size)));
        return false;
    }
    zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(index), 0);
    if (!zf) {
        *error = makeError(name, 0, zipMessage(zip_error_code_zip(zip_get_error(za))));
        return false;
    }
    // Never more than the declared size: one byte beyond it is enough to know the entry lies.
    bytes->resize(qsizetype(st.size) + 1);
    qint64 got = 0;
    bool ok = true;
    QString problem;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, bytes->data() + got, zip_uint64_t(bytes->size() - got));
        if (n < 0) {
            ok = false;
            problem = zipMessage(zip_error_code_zip(zip_file_get_error(zf)));
            break;
        }
        if (n == 0) break;
        got += n;
        if (got > qint64(st.size)) {
            ok = false;
            problem =
                say("holds more than the size its zip entry declares", "zip の記録より大きい内容があります");
            break;
        }
    }
    zip_fclose(zf);
    if (ok && got != qint64(st.size)) {
        ok = false;
        problem = say("is shorter than its zip entry declares", "zip の記録より短い内容です");
    }
    if (!ok) {
        bytes->clear();
        *error = makeError(name, 0, problem);
        return false;
    }
    bytes->resize(got);
    return true;
}

bool Feed::table(const QString& name, bool required, std::initializer_list<Table::Column> wanted,
                 Table* table, Error* error, const Table::Keep& keep) const {
    if (!has(name)) {
        if (required) {
            *error = makeError(name, 0, say("is missing from the feed", "がフィードにありません"));
            return false;
        }
        table->setEmpty(name, wanted.size());
        return true;
    }
    QByteArray bytes;
    if (!read(name, &bytes, error)) return false;
    return table->parse(bytes, name, wanted, error, keep);
}

} // namespace gtfs
