#include "app/faretable.h"

#include "companion/cp932.h"
#include "companion/platform.h"
#include "companion/runtimeerror.h"
#include "companion/safefile.h"

#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// ---- rows ---------------------------------------------------------------------------------------

StopName& StopName::operator=(const StopName& other) {
    if (this != &other) {
        m_text = other.text();
        m_encoded = nullptr;
    }
    return *this;
}

StopName& StopName::operator=(StopName&& other) {
    if (this != &other) {
        m_text = std::move(other.taken());
        m_encoded = nullptr;
    }
    return *this;
}

StopName& StopName::operator=(const QString& text) {
    m_text = text;
    m_encoded = nullptr;
    return *this;
}

void StopName::clear() {
    m_text.clear();
    m_encoded = nullptr;
}

void StopName::decodeEncoded() const {
    cp932::decodeInto(m_encoded, m_encodedSize, m_text);
    m_encoded = nullptr;
}

bool StopRow::isEmpty() const {
    if (!Chimei.isEmpty() || SeiriNum != 0) return false;
    for (int16_t v : Data)
        if (v != 0) return false;
    return true;
}

// ---- the reader ---------------------------------------------------------------------------------

namespace {

int16_t int16At(const char* p) {
    return qFromLittleEndian<qint16>(p);
}
uint16_t uint16At(const char* p) {
    return qFromLittleEndian<quint16>(p);
}

// The count at the start of a file; a file too short to hold one reads as 0.
int countOf(const char* data, qsizetype size) {
    return data == nullptr || size < 2 ? 0 : int16At(data);
}

// A record's 150 values as they lie in the file, into a row. Copied in fixed blocks of 16 bytes, which
// the compiler turns into single vector moves: a call of the library's copy for each of the 301 rows
// took twice as long as this on the machines measured.
void copyData(const char* from, FareData::Values& to) {
    constexpr size_t kBlock = 16;
    constexpr size_t kBytes = sizeof to;
    auto* out = reinterpret_cast<char*>(to.data());
    size_t i = 0;
    for (; i + kBlock <= kBytes; i += kBlock)
        std::memcpy(out + i, from + i, kBlock);
    std::memcpy(out + i, from + i, kBytes - i);
}

void fromFile(const char* from, FareData::Values& to) {
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        copyData(from, to);
    else
        qFromLittleEndian<qint16>(from, kDataColumns, to.data());
}

// How a record goes into its row: its name decoded and its values copied at once, or both left in the
// file's bytes (which then have to outlive the row's use of them), to be read there.
enum class Names { Decoded, Encoded };

// Reads the record at `pos` into `row` when all of its bytes are there, and returns the position after
// it; returns -1, leaving `row` untouched, when the file ends inside the record or its name.
template <Names names>
inline qsizetype readRecord(const char* data, qsizetype size, qsizetype pos, StopRow& row) {
    if (size - pos < 2) return -1;
    const uint16_t nameLen = uint16At(data + pos);
    if (size - pos < qsizetype(nameLen) + kRecordFixedBytes) return -1;
    if constexpr (names == Names::Decoded)
        row.Chimei = cp932::decode(data + pos + 2, nameLen);
    else
        row.Chimei.setEncoded(data + pos + 2, nameLen);
    const char* p = data + pos + 2 + nameLen;
    row.SeiriNum = int16At(p);
    if constexpr (names == Names::Decoded)
        row.Data.setFromFile(p + 2);
    else
        row.Data.setEncoded(p + 2);
    return pos + nameLen + kRecordFixedBytes;
}

void clearRow(StopRow& row) {
    row.Chimei.clear();
    row.SeiriNum = 0;
    row.Data.fill(0);
}

} // namespace

void FareData::setFromFile(const char* bytes) {
    fromFile(bytes, m_values);
    m_encoded = nullptr;
}

void FareData::takeEncoded() const {
    fromFile(m_encoded, m_values);
    m_encoded = nullptr;
}

FareFileResult readFareFile(const char* data, qsizetype size) {
    FareFileResult r;
    r.count = countOf(data, size);
    if (r.count == 0) {
        // An empty file (or one of a single byte) holds no count at all: it reads as a count of 0.
        r.code = FareFileCode::NoRecords;
        r.message = size < 2
                        ? QStringLiteral("the file holds no records (it is too short for a record count)")
                        : QStringLiteral("the record count is 0");
        return r;
    }
    r.bytesUsed = 2;
    if (r.count < 0) {
        r.code = FareFileCode::NegativeCount;
        r.message = QStringLiteral("the record count is negative (%1)").arg(r.count);
        return r;
    }

    // Only as many rows as the bytes can hold are reserved, whatever the count claims.
    const qsizetype fit = (size - 2) / kRecordFixedBytes;
    r.records.reserve(size_t(std::min<qsizetype>(r.count, fit)));
    qsizetype pos = 2;
    for (int e = 1; e <= r.count; ++e) {
        StopRow row;
        const qsizetype next = readRecord<Names::Decoded>(data, size, pos, row);
        if (next < 0) break;
        if (row.Chimei.text().contains(QChar(0xFFFD))) r.nameIssues.push_back(e);
        r.records.push_back(std::move(row));
        pos = next;
    }
    r.bytesUsed = pos;

    if (r.count > kFareRows) {
        r.code = FareFileCode::TooManyRecords;
        r.message =
            QStringLiteral("%1 records, more than the %2 rows of the fare table").arg(r.count).arg(kFareRows);
    } else if (r.missing() > 0) {
        r.code = FareFileCode::ShortFile;
        r.message =
            QStringLiteral("the file ends after %1 of its %2 records").arg(r.records.size()).arg(r.count);
    } else {
        r.code = FareFileCode::Ok;
    }
    return r;
}

// ---- file naming --------------------------------------------------------------------------------

QString routeFileName(const QString& routeNo) {
    qsizetype i = 0;
    while (i < routeNo.size() && routeNo.at(i) == u' ')
        ++i; // a number may be preceded by blanks
    qsizetype end = i;
    while (end < routeNo.size() && routeNo.at(end) >= u'0' && routeNo.at(end) <= u'9')
        ++end;
    while (i < end && routeNo.at(i) == u'0')
        ++i;
    return i == end ? QStringLiteral("0") : routeNo.mid(i, end - i);
}

QString fareFilePath(const QString& folder, const QString& routeFile) {
    return platform::findCaseInsensitive(folder, routeFile + QStringLiteral(".hy3"));
}

// ---- the table ----------------------------------------------------------------------------------

const StopRow& DataIo::row(int r) const {
    static const StopRow empty;
    return r >= 1 && r <= kFareRows ? FareTable[size_t(r - 1)] : empty;
}

void DataIo::ClearFareTable() {
    for (int r = 0; r < m_rowsInUse; ++r)
        clearRow(FareTable[size_t(r)]);
    m_rowsInUse = 0;
}

namespace {

// A value as a 16-bit integer the way a stored column takes it: whole numbers and numeric text, with
// fractions rounded half to even. Returns the error number, 0 when it fits.
int toInt16(const QVariant& value, int16_t* out) {
    double d = 0;
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        d = value.toString().trimmed().toDouble(&ok);
        break;
    case QMetaType::Bool:
        d = value.toBool() ? -1 : 0, ok = true;
        break;
    default:
        if (value.canConvert<double>()) d = value.toDouble(&ok);
        break;
    }
    if (!ok) return rterr::kTypeMismatch;
    d = std::nearbyint(d);
    if (!(d >= std::numeric_limits<int16_t>::min() && d <= std::numeric_limits<int16_t>::max()))
        return rterr::kOverflow;
    *out = int16_t(d);
    return rterr::kNone;
}

} // namespace

int DataIo::SetFareItem(int row, int column, const QVariant& value) {
    if (row < 1 || row > kFareRows || column < 1 || column > kFareColumns) return rterr::kIndexOutOfRange;
    StopRow& target = FareTable[size_t(row - 1)];
    m_rowsInUse = std::max(m_rowsInUse, row);
    if (column == 1) {
        target.Chimei = value.toString();
        return rterr::kNone;
    }
    int16_t v = 0;
    if (const int err = toInt16(value, &v)) return err;
    if (column == 2)
        target.SeiriNum = v;
    else
        target.Data[size_t(column - 3)] = v;
    return rterr::kNone;
}

// ---- loading --------------------------------------------------------------------------------------

namespace {

// The longest file the table can take: 301 records with names of the longest length a record can
// announce. Bytes beyond it are never needed, since bytes after the last record are not read.
constexpr qint64 kMaxUsefulBytes = 2 + qint64(kFareRows) * (kRecordFixedBytes + 0xFFFF);

} // namespace

QString DataIo::loadFareFile(const QString& path, int startSection) {
    // Opening for reading only: a missing file is reported and never created. A folder, a pipe or a
    // device of that name is not a fare data file and is never waited on.
    QByteArray bytes;
    if (const int err = safefile::readBounded(path, kMaxUsefulBytes, &bytes)) {
        return err == rterr::kFileNotFound ? faretext::kNoData : rterr::description(err);
    }

    const int count = countOf(bytes.constData(), bytes.size());
    if (count == 0) {
        return faretext::kZeroRecords;
    }
    // The trip may start at any stop but the last; a negative count refuses every start section.
    if (count - 1 < startSection || startSection < 1) {
        return faretext::kSectionTooHigh;
    }
    // The table has 301 rows: a longer file is refused before anything changes, so the table never
    // holds part of one route and part of another.
    if (count > kFareRows) {
        return rterr::description(rterr::kIndexOutOfRange);
    }

    // Nothing can refuse the file from here on, so the records go straight into their rows. Rows the
    // file does not fill (beyond its count, or missing from a short file) are emptied: nothing of an
    // earlier route survives.
    CurrentStop = int16_t(startSection);
    StopCount = int16_t(count);
    qsizetype pos = 2;
    int filled = 0;
    while (filled < count) {
        const qsizetype next =
            readRecord<Names::Encoded>(bytes.constData(), bytes.size(), pos, FareTable[size_t(filled)]);
        if (next < 0) break;
        pos = next;
        ++filled;
    }
    for (int r = filled; r < m_rowsInUse; ++r)
        clearRow(FareTable[size_t(r)]);
    m_rowsInUse = filled;
    keepFileBytes(std::move(bytes), pos);
    return QString();
}

void DataIo::keepFileBytes(QByteArray bytes, qsizetype used) {
    // Bytes after the last record are never read. Where they are many (a file padded far beyond its
    // records), only the records are kept, and the rows' names and values follow them to their new place.
    constexpr qsizetype kSlack = 64 * 1024;
    if (bytes.size() - used > kSlack) {
        QByteArray records(bytes.constData(), used);
        for (int r = 0; r < m_rowsInUse; ++r) {
            FareTable[size_t(r)].Chimei.moveEncoded(bytes.constData(), records.constData());
            FareTable[size_t(r)].Data.moveEncoded(bytes.constData(), records.constData());
        }
        bytes = std::move(records);
    }
    // Every row that referred to the bytes of the route before has been filled again or emptied above.
    m_fileBytes = std::move(bytes);
}
