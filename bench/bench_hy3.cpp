// Loading a route of 301 stops into the fare table (open, read, check, decode the names, fill the table),
// against opening the same file and reading its bytes, measured side by side in the same run. The ratio
// is what the reader adds to the bare file read; the goal is at most 2.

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

// 301 stops with names of ordinary length and a fare in every one of the 150 columns.
QByteArray route301() {
    QByteArray b;
    putInt16(b, kFareRows);
    for (int r = 1; r <= kFareRows; ++r) {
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

} // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath("301.hy3");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(route301()) < 0) return 1;
    }
    auto io = std::make_unique<DataIo>();
    const auto raw = [&] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) std::abort();
        if (f.readAll().size() < 2) std::abort();
    };
    const auto load = [&] {
        if (!io->loadFareFile(path, 1).isEmpty() || io->StopCount != kFareRows) std::abort();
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
    std::printf("read 301-record file raw:   %8.1f us\n", rawUs);
    std::printf("loadFareFile (301 records): %8.1f us\n", loadUs);
    std::printf("ratio load/raw: %.2f (goal <= 2)\n", loadUs / rawUs);
    return 0;
}
