// Importing one 40-stop route from a feed the size of a small city's (75 routes, about 1.7 MB of
// fare_rules.txt and 1 MB of stop_times.txt, made here), against reading the same files' bytes, measured
// side by side in the same run. The import is everything hy3tool does but writing the three files:
// open the feed, read and parse the files, find the patterns, match the fares, make the files' bytes.
// The goal is a ratio of at most 3.

#include "tools/gtfsimport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRoutes = 75;
constexpr int kStops = 40;
constexpr int kTripsPerRoute = 9;

QByteArray id(const char* prefix, int route, int n = -1) {
    QByteArray s = prefix + QByteArray::number(route).rightJustified(3, '0');
    if (n >= 0) s += '_' + QByteArray::number(n).rightJustified(2, '0');
    return s;
}

// Every route has stops of its own, a zone per stop, and a fare for every pair in running order.
QMap<QString, QByteArray> cityFeed() {
    QByteArray routes = "route_id,agency_id,route_short_name,route_long_name,route_type\n";
    QByteArray stops = "stop_id,stop_name,stop_lat,stop_lon,zone_id\n";
    QByteArray trips = "route_id,service_id,trip_id,direction_id,trip_headsign\n";
    QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
    QByteArray attributes = "fare_id,price,currency_type,payment_method,transfers\n";
    QByteArray rules = "fare_id,route_id,origin_id,destination_id\n";
    for (int f = 0; f < 40; ++f)
        attributes +=
            "F_" + QByteArray::number(170 + 10 * f) + ',' + QByteArray::number(170 + 10 * f) + ",JPY,0,0\n";
    for (int r = 1; r <= kRoutes; ++r) {
        routes += id("R", r) + ",A," + QByteArray::number(r) + ",市内線" + QByteArray::number(r) + ",3\n";
        for (int s = 1; s <= kStops; ++s)
            stops += id("Z", r, s) + ",若葉台" + QByteArray::number(r) + "丁目" + QByteArray::number(s) +
                     ",36.5,139.9," + id("Z", r, s) + '\n';
        for (int t = 1; t <= kTripsPerRoute; ++t) {
            const QByteArray trip = id("R", r) + "_T" + QByteArray::number(t);
            trips += id("R", r) + ",平日," + trip + ",0,若葉台" + QByteArray::number(r) + "丁目40\n";
            for (int s = 1; s <= kStops; ++s) {
                const QByteArray time = QByteArray::number(6 + t).rightJustified(2, '0') + ':' +
                                        QByteArray::number(s).rightJustified(2, '0') + ":00";
                times +=
                    trip + ',' + time + ',' + time + ',' + id("Z", r, s) + ',' + QByteArray::number(s) + '\n';
            }
        }
        for (int o = 1; o <= kStops; ++o)
            for (int d = o + 1; d <= kStops; ++d)
                rules += "F_" + QByteArray::number(170 + 10 * std::min(39, d - o)) + ',' + id("R", r) + ',' +
                         id("Z", r, o) + ',' + id("Z", r, d) + '\n';
    }
    return {{"routes.txt", routes},
            {"stops.txt", stops},
            {"trips.txt", trips},
            {"stop_times.txt", times},
            {"fare_attributes.txt", attributes},
            {"fare_rules.txt", rules},
            {"agency.txt",
             "agency_id,agency_name,agency_url,agency_timezone\nA,市営,http://x.invalid,Asia/Tokyo\n"}};
}

// This thread's processor time in microseconds: on a shared machine, time spent waiting for a processor
// would otherwise count against whichever side happened to wait.
double cpuUs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct Cost {
    double wall = 1e12;
    double cpu = 1e12;
};

// Microseconds per call of the batch, wall clock and processor time; the least of several batches is
// the least disturbed.
template <typename F> void perCall(int rounds, F&& work, Cost* best) {
    const auto t0 = Clock::now();
    const double c0 = cpuUs();
    for (int i = 0; i < rounds; ++i)
        work();
    best->cpu = std::min(best->cpu, (cpuUs() - c0) / rounds);
    best->wall =
        std::min(best->wall, std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / rounds);
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QMap<QString, QByteArray> files = cityFeed();
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(dir.filePath(it.key()));
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size()) return 1;
    }
    std::printf("feed: fare_rules.txt %lld bytes, stop_times.txt %lld bytes, %d routes\n",
                qint64(files["fare_rules.txt"].size()), qint64(files["stop_times.txt"].size()), kRoutes);

    // The files the import reads (agency.txt it has no need of).
    const QStringList needed = {"routes.txt",     "stops.txt",           "trips.txt",
                                "stop_times.txt", "fare_attributes.txt", "fare_rules.txt"};
    const auto raw = [&] {
        qint64 total = 0;
        for (const QString& name : needed) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) std::abort();
            total += f.readAll().size();
        }
        if (total == 0) std::abort();
    };
    const auto import = [&] {
        gtfs::Feed feed;
        gtfs::Error error;
        if (!feed.open(dir.path(), &error)) std::abort();
        const gtfs::Import im =
            gtfs::importRoute(feed, {QStringLiteral("R040"), 1, {}}, QStringLiteral("40"));
        if (im.error.isSet() || im.rows.size() != size_t(kStops) || im.missingFares != 0) std::abort();
    };
    raw();
    import();
    Cost rawCost, importCost;
    for (int batch = 0; batch < 30; ++batch) {
        perCall(5, raw, &rawCost);
        perCall(5, import, &importCost);
    }
    std::printf("read the feed's files raw:      %9.1f us (processor %9.1f us)\n", rawCost.wall, rawCost.cpu);
    std::printf("import-gtfs of a 40-stop route: %9.1f us (processor %9.1f us)\n", importCost.wall,
                importCost.cpu);
    std::printf("ratio import/raw: %.2f, processor time %.2f (goal <= 3)\n", importCost.wall / rawCost.wall,
                importCost.cpu / rawCost.cpu);
    return 0;
}
