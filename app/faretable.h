#pragma once
// The fare table of the route that is set, and the reader of the route's fare data file (".hy3").
//
// File layout (little-endian, no padding, nothing before the count):
//   int16  N                       number of stop records
//   N records, back to back, stop 1 first, each 304 + L bytes:
//     uint16 L                     length of the stop name in bytes
//     L bytes                      stop name, code page 932, no terminator
//     int16  ticket number         (SeiriNum)
//     150 x int16                  Data(1) .. Data(150)
// Bytes after the N-th record are not read.
//
// Plain code: no windows. Loading answers with the message to show; app/fareload.h shows it.

#include "companion/faresizes.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtEndian>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

constexpr int kFareRows = 301;         // rows 1..301 of the fare table
constexpr int kFareColumns = 152;      // column 1 name, 2 ticket number, 3..152 Data(1)..Data(150)
constexpr int kRecordFixedBytes = 304; // a stop record without its name

// A stop's name. The fare table keeps each name as the code page 932 bytes of the file it loaded and
// decodes it when it is first read: a route's stops are loaded far more often than all of their names
// are shown, and decoding every name took a third of a route's loading. A name read is decoded once
// and then held as text. A copy or a move never refers to those bytes: it takes the name as text, so a
// name taken out of the table stays right after the table has loaded another route.
class StopName {
  public:
    StopName() = default;
    StopName(const QString& text) : m_text(text) {}
    StopName(const StopName& other) : m_text(other.text()) {}
    StopName(StopName&& other) : m_text(std::move(other.taken())) {}
    StopName& operator=(const StopName& other);
    StopName& operator=(StopName&& other);
    StopName& operator=(const QString& text);

    const QString& text() const {
        if (m_encoded) decodeEncoded();
        return m_text;
    }
    operator const QString&() const { return text(); }
    bool isEmpty() const { return m_encoded ? m_encodedSize == 0 : m_text.isEmpty(); }
    void clear();

    // The name is the `size` bytes at `bytes` in code page 932, decoded when first read. The bytes must
    // stay unchanged until then or until the name is given another value (the fare table keeps the
    // file's bytes as long as its rows refer to them). The text it held keeps its storage for the
    // decoding.
    void setEncoded(const char* bytes, uint16_t size) {
        m_encoded = bytes;
        m_encodedSize = size;
    }
    // The table moved the bytes at `from` to `to`: an undecoded name follows them.
    void moveEncoded(const char* from, const char* to) {
        if (m_encoded) m_encoded = to + (m_encoded - from);
    }

    friend bool operator==(const StopName& a, const StopName& b) { return a.text() == b.text(); }
    friend bool operator==(const StopName& a, const QString& b) { return a.text() == b; }

  private:
    void decodeEncoded() const;
    QString& taken() {
        if (m_encoded) decodeEncoded();
        return m_text;
    }

    mutable QString m_text;
    mutable const char* m_encoded = nullptr; // undecoded bytes, or null once the name is text
    uint16_t m_encodedSize = 0;
};

// A stop's 150 values, 0-based: [k - 1] holds Data(k). The fare table leaves a route's values in the
// bytes of the file it loaded (150 little-endian 16-bit values, aligned or not) and reads them there:
// copying every row's values out of the file took half of what loading a long route adds to reading
// its bytes, while a stop display reads 60 values of one row. Writing a value, or taking the values as
// an array, first copies them into the row's own array. As with the names, a copy or a move never
// refers to the file's bytes.
class FareData {
  public:
    using Values = std::array<int16_t, kDataColumns>;

    FareData() = default;
    FareData(const FareData& other) : m_values(other.values()) {}
    FareData& operator=(const FareData& other) {
        if (this != &other) {
            m_values = other.values();
            m_encoded = nullptr;
        }
        return *this;
    }

    int16_t operator[](size_t i) const {
        return m_encoded ? qFromLittleEndian<qint16>(m_encoded + 2 * i) : m_values[i];
    }
    int16_t& operator[](size_t i) { return own()[i]; }
    const int16_t* data() const { return values().data(); }
    int16_t* data() { return own().data(); }
    const int16_t* begin() const { return data(); }
    const int16_t* end() const { return data() + kDataColumns; }
    int16_t* begin() { return data(); }
    int16_t* end() { return data() + kDataColumns; }
    static constexpr size_t size() { return kDataColumns; }
    void fill(int16_t v) {
        m_encoded = nullptr;
        m_values.fill(v);
    }

    // The values are the 300 bytes at `bytes`, which must stay unchanged as long as the values are read
    // there (until one is written or they are given other values).
    void setEncoded(const char* bytes) { m_encoded = bytes; }
    // The table moved the bytes at `from` to `to`: values still read in place follow them.
    void moveEncoded(const char* from, const char* to) {
        if (m_encoded) m_encoded = to + (m_encoded - from);
    }
    // The values as the file's bytes give them, into the row's own array.
    void setFromFile(const char* bytes);

    friend bool operator==(const FareData& a, const FareData& b) { return a.values() == b.values(); }

  private:
    const Values& values() const {
        if (m_encoded) takeEncoded();
        return m_values;
    }
    Values& own() {
        if (m_encoded) takeEncoded();
        return m_values;
    }
    void takeEncoded() const;

    alignas(16) mutable Values m_values{};   // aligned: filled by block copies
    mutable const char* m_encoded = nullptr; // the file's bytes the values are read from, or null
};

// One stop of the route. Data is stored 0-based: Data[k - 1] holds Data(k); dataAt(k) reads it 1-based.
struct StopRow {
    StopName Chimei;
    int16_t SeiriNum = 0;
    FareData Data;

    // Data(k) for k = 1..150; a column outside that range reads as 0.
    int16_t dataAt(int k) const { return k >= 1 && k <= kDataColumns ? Data[size_t(k - 1)] : int16_t(0); }
    bool isEmpty() const;
    bool operator==(const StopRow&) const = default;
};

// What the reader made of a fare data file's bytes.
enum class FareFileCode {
    Ok,             // every record announced by the count is there
    ShortFile,      // the file ends before the last announced record; the missing records read as empty
    NoRecords,      // the count is 0, or the file is too short to hold a count
    NegativeCount,  // the count is below 0
    TooManyRecords, // the count is above the 301 rows of the table (the file may be short as well)
};

struct FareFileResult {
    FareFileCode code = FareFileCode::NoRecords;
    QString message;              // what is wrong, in plain words; empty when code is Ok
    int count = 0;                // N as stored in the file
    std::vector<StopRow> records; // the complete records found, in file order; at most max(N, 0)
    qsizetype bytesUsed = 0;      // bytes taken by the count and the complete records
    std::vector<int> nameIssues;  // 1-based records whose name is not valid code page 932

    // Records announced by the count but not in the file (the file ends before them).
    int missing() const { return count > 0 ? count - int(records.size()) : 0; }
};

// Reads a fare data file from its bytes. Never throws and never reads past `size`: a record is taken
// only when all of its bytes are there, so a name length that runs past the end ends the reading as a
// short file. Records beyond 301 are read too (the tool reports them); loadFareFile refuses such files.
FareFileResult readFareFile(const char* data, qsizetype size);
inline FareFileResult readFareFile(const QByteArray& bytes) {
    return readFareFile(bytes.constData(), bytes.size());
}

// The route file name: the route number text read as a number, in decimal without leading zeros
// ("00012" → "12"; an empty route number → "0"). Reading stops at the first character that is not a digit.
QString routeFileName(const QString& routeNo);

// The path of a route's fare data file: the folder (a "/" or "\" at its end counts as the separator,
// empty means the current folder), the route file name and ".hy3". An existing file whose name differs
// only in case (123.HY3) is found too.
QString fareFilePath(const QString& folder, const QString& routeFile);

// The fare table of the route that is set, with its stop count and current stop. The application owns
// one instance; route setting writes it through LoadFareFile, stepping moves CurrentStop, and the stop
// display, the settings button and the ticket preview read rows. Reading a row may decode its name or
// take its values out of the file's bytes, so the table is read on the one thread that loads it.
class DataIo {
  public:
    DataIo() = default;

    // FareTable[r - 1] is row r (stop r of the route); row(r) reads it 1-based.
    std::array<StopRow, kFareRows> FareTable;
    int16_t StopCount = 0;   // records of the file last accepted
    int16_t CurrentStop = 1; // row being shown, 1..StopCount once a route is set

    // Row r for r = 1..301; a row outside that range reads as an empty row.
    const StopRow& row(int r) const;

    // Empties all 301 rows: empty names, ticket numbers and data 0.
    void ClearFareTable();

    // Stores one column of one row. Column 1 takes the value as text, columns 2..152 as a 16-bit
    // integer (column 2 the ticket number, column c Data(c - 2)). Returns 0 when stored, else the error
    // number: 9 for a row outside 1..301 or a column outside 1..152, 6 for a number that does not fit
    // 16 bits, 13 for a value that is not a number (companion/runtimeerror.h). Nothing is stored on error.
    int SetFareItem(int row, int column, const QVariant& value);

    // Loads the route's fare data file (`path`, see fareFilePath) with the trip starting at
    // `startSection`. On acceptance the whole table is replaced, StopCount is the file's count and
    // CurrentStop the start section, and it returns an empty text. Otherwise it returns the one message
    // the user is to see, with the table, StopCount and CurrentStop unchanged. A missing file is
    // reported, never created. A failure to open or read the file, and a file of more than 301 records,
    // are reported by the description of the failure (rterr::description).
    QString loadFareFile(const QString& path, int startSection);

  private:
    // Rows 1..m_rowsInUse may hold something; every row after them is empty, so a new route empties only
    // what the one before it filled.
    int m_rowsInUse = 0;
    // The bytes of the file last accepted: its rows' names are decoded from here when first read, and
    // their values read here until written.
    QByteArray m_fileBytes;

    // Takes `bytes`, whose first `used` bytes hold the records the rows now refer to, as m_fileBytes.
    void keepFileBytes(QByteArray bytes, qsizetype used);
};

// The program's own texts of the fare data messages.
namespace faretext {
inline const QString kNoData = QStringLiteral("指定した系統のデータがありません...");
inline const QString kZeroRecords =
    QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
inline const QString kSectionTooHigh = QStringLiteral("指定した区間はデータの数よりも多いです...") +
                                       QStringLiteral("\r\n") +
                                       QStringLiteral("  解決法：正しい区間を入力して下さい.");
} // namespace faretext
