// Loading a route into the fare table (open, read, check, take the records as the table's rows, empty
// the rows the route before used and this one does not) and reading the name of the stop it starts at,
// as the board then shows it, against opening the same file and reading its bytes, measured side by
// side in the same run. Names are decoded, and values copied out of the file's bytes, only when they
// are read or written. The ratio is what the reader adds to the bare file read; the goal is at most 2.
// Two routes: the longest the table takes (301 stops, every row filled), and one of ordinary length
// (40 stops) set again and again, as a driver sets a route, where emptying all 301 rows every time
// would be most of the reader's work.

#include "app/faretable.h"
#include "companion/cp932.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

void putInt16(QByteArray& b, int v) {
    char le[2];
    qToLittleEndian<qint16>(qint16(v), le);
    b.append(le, 2);
}

// `stops` stops with names of ordinary length and a fare in every one of the 150 columns.
QByteArray route(int stops) {
    QByteArray b;
    putInt16(b, stops);
    for (int r = 1; r <= stops; ++r) {
        const QByteArray name = cp932::encode(QStringLiteral("若葉台%1丁目北口").arg(r));
        putInt16(b, int(name.size()));
        b += name;
        putInt16(b, r);
        for (int k = 1; k <= kDataColumns; ++k)
            putInt16(b, 170 + 10 * ((r + k) % 30));
    }
    return b;
}

// Microseconds per call of the fastest batch: the least disturbed by the rest of a shared machine.
template <typename F> double fastestBatch(int rounds, F&& work) {
    const auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / rounds;
}

// The ratio of loading the route in `path` (of `stops` stops) to reading its bytes.
void compare(const QString& path, int stops) {
    auto io = std::make_unique<DataIo>();
    const auto raw = [&] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) std::abort();
        if (f.readAll().size() < 2) std::abort();
    };
    const auto load = [&] {
        if (!io->loadFareFile(path, 1).isEmpty() || io->StopCount != stops) std::abort();
        if (io->row(io->CurrentStop).Chimei.text().isEmpty()) std::abort();
    };
    // Warm the file cache and the code page tables first.
    raw();
    load();
    // Batches alternate, so that both see the same machine.
    double rawUs = 1e9, loadUs = 1e9;
    for (int batch = 0; batch < 60; ++batch) {
        rawUs = std::min(rawUs, fastestBatch(40, raw));
        loadUs = std::min(loadUs, fastestBatch(40, load));
    }
    std::printf("read %3d-record file raw:   %8.1f us\n", stops, rawUs);
    std::printf("loadFareFile (%3d records): %8.1f us\n", stops, loadUs);
    std::printf("ratio load/raw, %3d stops: %.2f (goal <= 2)\n", stops, loadUs / rawUs);
}

} // namespace

int main() {
    QTemporaryDir dir;
    for (const int stops : {kFareRows, 40}) {
        const QString path = dir.filePath(QStringLiteral("%1.hy3").arg(stops));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(route(stops)) < 0) return 1;
        f.close();
        compare(path, stops);
    }
    return 0;
}
