// The GTFS feed reader on arbitrary bytes, read both as one CSV file and as a zip archive of a feed:
// never a crash or a read out of bounds, and whatever the import accepts makes a fare data file that
// reads back as the same stops and an announcement file of one entry per stop.

#include "sound/tapefile.h"
#include "tools/gtfsimport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// `kept` holds exactly the rows of the whole table `t` whose value in column `key` `keep` accepts, in
// order, with the same values and line numbers.
template <class Keep>
void sameKeptRows(const gtfs::Table& t, const gtfs::Table& kept, int key, const Keep& keep) {
    size_t k = 0;
    for (size_t r = 0; r < t.rows(); ++r) {
        if (!keep(t.at(r, key))) continue;
        if (k >= kept.rows() || kept.line(k) != t.line(r)) std::abort();
        for (int c = 0; c < 3; ++c)
            if (kept.at(k, c) != t.at(r, c)) std::abort();
        ++k;
    }
    if (k != kept.rows()) std::abort();
}

void asCsv(const QByteArray& bytes) {
    gtfs::Table t;
    gtfs::Error error;
    if (!t.parse(bytes, QStringLiteral("stops.txt"),
                 {{"stop_id", false}, {"stop_name", false}, {"zone_id", false}}, &error))
        return;
    for (size_t r = 0; r < t.rows(); ++r)
        for (int c = 0; c < 3; ++c)
            if (gtfs::toQString(t.at(r, c)).size() > bytes.size()) std::abort();
    // Keeping rows by a column's value gives exactly the rows of the whole table that have such a value,
    // with the same values and line numbers, however the lines are passed over and wherever the pieces
    // the text is read in end (passes 6 and 7 keep every row, read in pieces).
    // Every scan of plain lines the processor has is held to the same.
    static const int scans = int(gtfs::scansForTest().size());
    const size_t piece = 1 + (bytes.isEmpty() ? 0 : size_t(uint8_t(bytes.back())) % 200);
    for (int pass = 0; pass < 10; ++pass) {
        const int key = pass % 2;
        const auto keep = [pass](std::string_view v) {
            return pass == 6 || pass == 7 || (!v.empty() && (v.front() & 1) == 0);
        };
        gtfs::Table kept;
        // Each kind of reading with each scan, over the inputs.
        gtfs::setScanForTest(int((size_t(pass / 2) + bytes.size()) % size_t(scans)));
        const std::initializer_list<gtfs::Table::Column> columns = {
            {"stop_id", false}, {"stop_name", false}, {"zone_id", false}};
        // The last two read the text where it lies for the call only, as a mapped file is: it is
        // overwritten before the rows are looked at.
        QByteArray borrowed;
        bool parsed = false;
        if (pass < 4) {
            parsed = kept.parse(bytes, QStringLiteral("stops.txt"), columns, &error, {key, keep});
        } else if (pass < 8) {
            parsed =
                kept.parseInPieces(bytes, QStringLiteral("stops.txt"), columns, &error, {key, keep}, piece);
        } else {
            borrowed = QByteArray(bytes.constData(), bytes.size());
            parsed = kept.parseBorrowed(borrowed.constData(), borrowed.constData() + borrowed.size(),
                                        QStringLiteral("stops.txt"), columns, &error, {key, keep});
            borrowed.fill('\xFF');
        }
        gtfs::setScanForTest(-1);
        if (!parsed) std::abort();
        sameKeptRows(t, kept, key, keep);
    }
    // The same with the kept keys listed (lines passed over by what the listed keys start with): keys
    // of the text's first rows, with and without an empty one, and pieces of them.
    for (int pass = 0; pass < 8; ++pass) {
        const int key = pass % 2;
        std::vector<std::string> owned;
        for (size_t r = 0; r < t.rows() && owned.size() < 3; ++r)
            owned.emplace_back(t.at(r, key).substr(0, pass % 4 < 2 ? std::string_view::npos : 2));
        if (pass >= 4) owned.emplace_back();
        const std::vector<std::string_view> list(owned.begin(), owned.end());
        const auto keep = [&](std::string_view v) {
            return std::find(list.begin(), list.end(), v) != list.end();
        };
        gtfs::Table kept;
        if (!kept.parse(bytes, QStringLiteral("stops.txt"),
                        {{"stop_id", false}, {"stop_name", false}, {"zone_id", false}}, &error,
                        {key, keep, list}))
            std::abort();
        sameKeptRows(t, kept, key, keep);
    }
}

void asZip(const QByteArray& bytes) {
    gtfs::Feed feed;
    gtfs::Error error;
    if (!feed.openZipBytes(bytes, &error)) return;
    const gtfs::RouteList list = gtfs::listRoutes(feed);
    if (list.error.isSet()) return;
    for (const gtfs::Route& route : list.routes) {
        if (route.patterns.empty()) continue;
        const gtfs::Import im = gtfs::importRoute(feed, {route.id, 1, {}}, QStringLiteral("1"));
        if (im.error.isSet()) return;
        const FareFileResult back = readFareFile(im.fareFile);
        if (back.code != FareFileCode::Ok || back.records != im.rows) std::abort();
        const tapefile::TapeFile tape = tapefile::parseTape(im.tapeFile);
        if (!tape.ok() || size_t(tape.entries.size()) != im.rows.size()) std::abort();
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    asCsv(bytes);
    asZip(bytes);
    return 0;
}
