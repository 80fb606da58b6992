// The CSV side of hy3tool on arbitrary bytes: both import forms never crash, and whatever they accept
// writes a fare data file that reads back as exactly the same stops.

#include "tools/hy3csv.h"

#include <cstdint>
#include <cstdlib>

namespace {

void roundTrip(const hy3::Stops& stops) {
    if (!stops.error.isEmpty()) {
        if (!stops.rows.empty()) std::abort();
        return;
    }
    const hy3::Bytes file = hy3::fareFileFromStops(stops.rows);
    if (!file.error.isEmpty()) std::abort();
    const FareFileResult back = readFareFile(file.bytes);
    if (back.code != FareFileCode::Ok || back.records != stops.rows) std::abort();
    const hy3::Bytes csv = hy3::csvFromFareFile(file.bytes, hy3::CsvEncoding::Utf8);
    if (!csv.error.isEmpty() || hy3::stopsFromCsv(csv.bytes).rows != stops.rows) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip(hy3::stopsFromCsv(bytes));
    roundTrip(hy3::stopsFromTriangle(bytes));
    return 0;
}
