// Writes the sample sounds into a folder: make_sample_sounds OUT_DIR (samples/sounds in the tree).
#include "tools/samplesounds/samplesounds.h"

#include <QDir>
#include <QSaveFile>
#include <cstdio>

// Builds every sound in memory first, then writes them one by one, stopping at the first failure
// with status 1; a wrong argument count gives 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_sample_sounds OUT_DIR\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "make_sample_sounds: cannot make %s\n", argv[1]);
        return 1;
    }
    for (const samplesounds::SampleSound& s : samplesounds::all()) {
        QSaveFile file(out.filePath(s.fileName));
        // Data goes to a temporary file that commit() renames into place, so a failed write leaves
        // an earlier file intact.
        if (!file.open(QIODevice::WriteOnly) || file.write(s.bytes) != s.bytes.size() || !file.commit()) {
            std::fprintf(stderr, "make_sample_sounds: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
