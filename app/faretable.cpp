#include "app/faretable.h"

#include "companion/cp932.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "companion/runtimeerror.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <limits>

// ---- rows ---------------------------------------------------------------------------------------

bool StopRow::isEmpty() const {
    if (!Chimei.isEmpty() || SeiriNum != 0) return false;
    for (int16_t v : Data)
        if (v != 0) return false;
    return true;
}

// ---- the reader ---------------------------------------------------------------------------------

namespace {

int16_t int16At(const char* p) { return qFromLittleEndian<qint16>(p); }
uint16_t uint16At(const char* p) { return qFromLittleEndian<quint16>(p); }

} // namespace

FareFileResult readFareFile(const char* data, qsizetype size) {
    FareFileResult r;
    if (size < 2 || data == nullptr) {
        // An empty file (or one of a single byte) holds no count at all: it reads as a count of 0.
        r.code = FareFileCode::NoRecords;
        r.message = QStringLiteral("the file holds no records (it is too short for a record count)");
        return r;
    }
    r.count = int16At(data);
    r.bytesUsed = 2;
    if (r.count == 0) {
        r.code = FareFileCode::NoRecords;
        r.message = QStringLiteral("the record count is 0");
        return r;
    }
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
        const qsizetype left = size - pos;
        if (left < 2) break;
        const qsizetype nameLen = uint16At(data + pos);
        if (left < 2 + nameLen + (kRecordFixedBytes - 2)) break;
        StopRow row;
        row.Chimei = cp932::decode(data + pos + 2, nameLen);
        if (row.Chimei.contains(QChar(0xFFFD))) r.nameIssues.push_back(e);
        const char* p = data + pos + 2 + nameLen;
        row.SeiriNum = int16At(p);
        p += 2;
        for (int k = 0; k < kDataColumns; ++k, p += 2) row.Data[size_t(k)] = int16At(p);
        r.records.push_back(std::move(row));
        pos += nameLen + kRecordFixedBytes;
    }
    r.bytesUsed = pos;

    if (r.count > kFareRows) {
        r.code = FareFileCode::TooManyRecords;
        r.message = QStringLiteral("%1 records, more than the %2 rows of the fare table").arg(r.count).arg(kFareRows);
    } else if (r.missing() > 0) {
        r.code = FareFileCode::ShortFile;
        r.message = QStringLiteral("the file ends after %1 of its %2 records").arg(r.records.size()).arg(r.count);
    } else {
        r.code = FareFileCode::Ok;
    }
    return r;
}

// ---- file naming --------------------------------------------------------------------------------

QString routeFileName(const QString& routeNo) {
    qsizetype i = 0;
    while (i < routeNo.size() && routeNo.at(i) == u' ') ++i; // a number may be preceded by blanks
    qsizetype end = i;
    while (end < routeNo.size() && routeNo.at(end) >= u'0' && routeNo.at(end) <= u'9') ++end;
    while (i < end && routeNo.at(i) == u'0') ++i;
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

void DataIo::ClearFareTable() { FareTable.fill(StopRow{}); }

namespace {

// A value as a 16-bit integer the way a stored column takes it: whole numbers and numeric text, with
// fractions rounded half to even. Returns the error number, 0 when it fits.
int toInt16(const QVariant& value, int16_t* out) {
    double d = 0;
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: d = value.toString().trimmed().toDouble(&ok); break;
    case QMetaType::Bool: d = value.toBool() ? -1 : 0, ok = true; break;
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

void showMessage(QWidget* owner, const QString& text) {
    MsgBox(owner, {text, QString(), MsgIcon::None, MsgButtons::Ok, MsgResult::Ok});
}

} // namespace

bool DataIo::LoadFareFile(QWidget* owner, const QString& path, int startSection) {
    // Opening for reading only: a missing file is reported and never created.
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        const int err = QFileInfo(path).isDir() ? rterr::kPathFileAccess : rterr::fromFileError(file.error(), path);
        showMessage(owner, err == rterr::kFileNotFound ? faretext::kNoData : rterr::description(err));
        return false;
    }
    const QByteArray bytes = file.read(kMaxUsefulBytes);
    const QFileDevice::FileError readError = file.error();
    file.close();
    if (readError != QFileDevice::NoError) {
        showMessage(owner, rterr::description(rterr::fromFileError(readError, path)));
        return false;
    }

    const FareFileResult read = readFareFile(bytes);
    if (read.count == 0) {
        showMessage(owner, faretext::kZeroRecords);
        return false;
    }
    // The trip may start at any stop but the last; a negative count refuses every start section.
    if (read.count - 1 < startSection || startSection < 1) {
        showMessage(owner, faretext::kSectionTooHigh);
        return false;
    }
    // The table has 301 rows: a longer file is refused before anything changes, so the table never
    // holds part of one route and part of another.
    if (read.count > kFareRows) {
        showMessage(owner, rterr::description(rterr::kIndexOutOfRange));
        return false;
    }

    CurrentStop = int16_t(startSection);
    StopCount = int16_t(read.count);
    ClearFareTable();
    // Records missing from a short file stay empty rows.
    for (size_t e = 0; e < read.records.size(); ++e) FareTable[e] = read.records[e];
    return true;
}
