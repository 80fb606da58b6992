#pragma once
// Reading a GTFS feed (a .zip or a folder of .txt files): its files as bytes, and each file as a CSV
// table whose columns are found by their header names. No widgets: hy3tool, its tests, the benchmark and
// the fuzz target call this directly.
//
// Feeds come from many publishers, so the reader accepts what they write: UTF-8 with or without a byte
// order mark, RFC 4180 quoting (commas, doubled quotes and line breaks inside quotes), CR LF, LF or CR
// line ends, blanks around header names and unquoted values, columns in any order, unknown columns and
// files. Input is bounded: a file above kMaxFileBytes is refused before it is read, and a zip entry is
// read no further than the size it declares, so a forged entry cannot expand without bound.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gtfs {

constexpr qint64 kMaxFileBytes = 200LL * 1024 * 1024;
// The pieces that a table keeping some of its file's rows reads the file in: small enough to stay in the
// processor's cache while they are read and looked at.
constexpr size_t kPieceBytes = 128 * 1024;

class Source;
class Pieces;

// True when messages are to be in Japanese: by default when the system's language is Japanese; hy3tool
// sets it to whether its Japanese translation is in use, so that every message it gives is in one
// language.
bool japanese();
void setJapanese(bool japanese);
// The text in the user's language.
QString say(const char* english, const char* japaneseText);
// What a failed file operation means (a run-time error number of companion/runtimeerror.h), in the
// user's language.
QString failureText(int code);

// What went wrong, with the file and the line (1-based; 0 when not tied to a line).
struct Error {
    QString file;
    int line = 0;
    QString message;

    bool isSet() const { return !message.isEmpty(); }
    // "stops.txt, line 12: ..." (or the Japanese form)
    QString text() const;
};

// A value read from a CSV file, as UTF-8 bytes.
inline QString toQString(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Which rows to keep, by the value of one wanted column (its index in the wanted columns): large files (stop
// times, fare rules) keep only the rows of one route, and the rest of a row that is not kept is not
// read. An absent column reads as empty.
struct KeepRows {
    KeepRows() = default;
    KeepRows(int column, std::function<bool(std::string_view value)> keep,
             std::optional<std::vector<std::string_view>> only = std::nullopt)
        : column(column), keep(std::move(keep)), only(std::move(only)) {}

    int column = -1;
    std::function<bool(std::string_view value)> keep;
    // When set, every value that `keep` accepts is one of these (an empty one among them where rows
    // without a value are kept): lines whose key is none of them are passed over without asking it,
    // wherever they stand in the file. `keep` still decides each line that it is asked about. The views
    // are needed only while the table is read.
    std::optional<std::vector<std::string_view>> only;
};

// One file of the feed as a table of the columns that were asked for. Values are views into the file's
// bytes where it was read whole, else into the table's own storage (as are quoted values that held
// doubled quotes), valid as long as the table lives.
class Table {
  public:
    struct Column {
        const char* name;
        bool required;
    };

    Table() = default;
    // Values are views into the table's own storage: moving keeps them, copying would not.
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    Table(Table&&) = default;
    Table& operator=(Table&&) = default;

    using Keep = KeepRows;

    // Parses `bytes` (the contents of `file`) keeping the columns `wanted`, in that order, of the rows
    // that `keep` accepts (all when it has no column). Fails for a missing required column, an
    // unterminated quote or text after a closing quote.
    bool parse(const QByteArray& bytes, const QString& file, std::initializer_list<Column> wanted,
               Error* error, const Keep& keep = {});
    // The same, the bytes read `pieceBytes` at a time as a large file is (the values copied out of each
    // piece), so that tests can cut the text anywhere.
    bool parseInPieces(const QByteArray& bytes, const QString& file, std::initializer_list<Column> wanted,
                       Error* error, const Keep& keep, size_t pieceBytes);
    // The same, of text that goes away after the call (a file mapped into memory): every value kept is
    // copied into the table's own storage before it returns.
    bool parseBorrowed(const char* begin, const char* end, const QString& file,
                       std::initializer_list<Column> wanted, Error* error, const Keep& keep);
    // The same, read from `source` a piece at a time.
    bool parseFrom(Source& source, const QString& file, std::initializer_list<Column> wanted, Error* error,
                   const Keep& keep, size_t pieceBytes = kPieceBytes);

    // A table of no rows whose `width` columns are all absent (an optional file the feed does not have).
    void setEmpty(const QString& file, size_t width);

    size_t rows() const { return m_lines.size(); }
    // The value of wanted column `column` (its index in the `wanted` list) in `row`; empty when the
    // column is absent from the file or the row is short.
    std::string_view at(size_t row, int column) const { return m_values[row * m_width + size_t(column)]; }
    bool has(int column) const { return m_present[size_t(column)]; }
    int line(size_t row) const { return m_lines[row]; }
    const QString& file() const { return m_file; }

  private:
    bool read(Pieces& text, const QString& file, std::initializer_list<Column> wanted, Error* error,
              const Keep& keep);

    QByteArray m_bytes; // keeps the views valid where the file was read whole
    QString m_file;
    size_t m_width = 0;
    std::vector<bool> m_present;
    std::vector<std::string_view> m_values;
    std::vector<int> m_lines;
    std::deque<std::string> m_unquoted;
};

// Tests and the fuzz target read plain lines with every scan this processor has, not only with its
// widest, to hold them all to the same rows: scan 0 is the portable one, the last the widest (the one
// used otherwise). The names are for messages.
QStringList scansForTest();
void setScanForTest(int scan); // -1: the widest again

// The files of a feed.
class Feed {
  public:
    Feed();
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    // A .zip file or a folder. Fails for a path that is neither, and for a file that is not a zip.
    bool open(const QString& path, Error* error);
    // A zip archive held in memory (the fuzz target's way in).
    bool openZipBytes(const QByteArray& bytes, Error* error);

    // Whether the feed holds `name` (for example "stops.txt").
    bool has(const QString& name) const;
    // The bytes of `name`. Fails for a missing file, one above kMaxFileBytes, a damaged zip entry.
    bool read(const QString& name, QByteArray* bytes, Error* error) const;
    // Reads `name` and parses it as a table (a piece at a time when `keep` keeps some rows). A missing
    // file fails only when `required`; an absent optional file gives an empty table and true.
    bool table(const QString& name, bool required, std::initializer_list<Table::Column> wanted, Table* table,
               Error* error, const Table::Keep& keep = {}) const;

    const QString& path() const { return m_path; }

  private:
    // The file `name` to be read; null when it cannot be (`error` set).
    std::unique_ptr<Source> source(const QString& name, Error* error) const;
    // The error for a file `name` that the feed does not have (a folder of that name is said to be one).
    Error missing(const QString& name) const;

    struct Zip;
    std::unique_ptr<Zip> m_zip;
    QString m_dir;
    QStringList m_files;   // the folder's file names, listed once
    QStringList m_folders; // and those of its folders
    QString m_path;
    QByteArray m_zipBytes;
};

} // namespace gtfs
