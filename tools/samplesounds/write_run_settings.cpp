// Puts a settings file with the sample sounds beside the program for its first start from the build
// tree: write_run_settings SETTINGS_FILE SOUNDS_DIR. A settings file that already exists is never
// touched: the user's own settings win.
#include "tools/samplesounds/samplesounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: write_run_settings SETTINGS_FILE SOUNDS_DIR\n", stderr);
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QDir sounds(QString::fromLocal8Bit(argv[2]));
    for (const samplesounds::SampleSound& s : samplesounds::all()) {
        if (!QFileInfo(sounds.filePath(s.fileName)).isFile()) {
            std::fprintf(stderr, "write_run_settings: no %s\n", qPrintable(sounds.filePath(s.fileName)));
            return 1;
        }
    }
    QFile file(target);
    // NewOnly: the check that no file is there and the creation are one step.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) return 0;
        std::fprintf(stderr, "write_run_settings: cannot write %s\n", argv[1]);
        return 1;
    }
    const QByteArray bytes = samplesounds::runSettings(sounds.absolutePath());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        std::fprintf(stderr, "write_run_settings: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
