// hy3tool: makes, exports and checks fare data files (".hy3") for the fare board.
//
//   hy3tool import          STOPS.csv    OUT.hy3
//   hy3tool import-triangle TRIANGLE.csv OUT.hy3
//   hy3tool export [--encoding utf8|utf8-bom|sjis] IN.hy3 OUT.csv
//   hy3tool check  IN.hy3
//   hy3tool --help | --version
//
// Exit status: 0 done (check: the program reads the file as it is meant), 1 the input is unsuitable,
// 2 wrong usage or a file that cannot be read or written. An output file is either written whole or
// left as it was.

#include "companion/runtimeerror.h"
#include "companion/safefile.h"
#include "tools/gtfsimport.h"
#include "tools/hy3csv.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <csignal>
#include <cstdio>

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(hy3tool)
};

constexpr int kDone = 0;
constexpr int kBadInput = 1;
constexpr int kUsageOrIo = 2;

// Inputs are small (a full fare data file is a few hundred kilobytes); anything far larger is not one.
constexpr qint64 kMaxInputBytes = 64 * 1024 * 1024;

// Each command's lines of the usage are translated on their own, so a command added later shows in
// English until its translation is written, while the rest stays translated.
QString usageText() {
    return Text::tr("usage:\n") +
           Text::tr("  hy3tool import STOPS.csv OUT.hy3\n"
                    "      one row per stop: name, ticket number, Data(1) .. Data(150); a heading row is "
                    "allowed\n") +
           Text::tr("  hy3tool import-triangle TRIANGLE.csv OUT.hy3\n"
                    "      row r: the fares from stops 1 .. r-1 to stop r, then the name of stop r\n") +
           Text::tr("  hy3tool export [--encoding utf8|utf8-bom|sjis] IN.hy3 OUT.csv\n"
                    "      the stops form of a fare data file (UTF-8 unless told otherwise)\n") +
           Text::tr("  hy3tool check IN.hy3\n"
                    "      what the fare board makes of a fare data file\n") +
           Text::tr(
               "  hy3tool gtfs-routes FEED\n"
               "      the routes of a GTFS feed (.zip or folder) and their stop patterns\n"
               "  hy3tool import-gtfs FEED --route ROUTE_ID [--pattern N | --trip TRIP_ID] --number NNN "
               "--out DIR\n"
               "      NNN.hy3, NNNtp.csv and NNNtp-readings.txt in DIR for one stop pattern of a route\n") +
           Text::tr("  hy3tool --help | --version\n"
                    "      this usage, or the version\n") +
           Text::tr("CSV files are read as UTF-8 (with or without a byte order mark) or Shift-JIS, whichever "
                    "they are.\n");
}

// Every byte of the text, a NUL of a quoted input value too, where fputs would stop at it.
void print(const QString& s, FILE* to) {
    const QByteArray bytes = s.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}
void printOut(const QString& s) {
    print(s, stdout);
}
void printErr(const QString& s) {
    print(s, stderr);
}

int usage(const QString& problem = QString()) {
    if (!problem.isEmpty()) printErr(QStringLiteral("hy3tool: %1\n").arg(problem));
    printErr(usageText());
    return kUsageOrIo;
}

QString failureText(int code) {
    switch (code) {
    case rterr::kFileNotFound:
        return Text::tr("no such file");
    case rterr::kPathNotFound:
        return Text::tr("no such folder");
    case rterr::kDiskFull:
        return Text::tr("the disk is full");
    case rterr::kPermissionDenied:
        return Text::tr("not allowed to write there (read-only file, folder or file system)");
    case rterr::kDeviceIo:
        return Text::tr("input/output error");
    default:
        return Text::tr("not a regular file");
    }
}

// Only regular files: a pipe or a device named as the input is refused rather than waited on.
bool readInput(const QString& path, QByteArray* bytes) {
    if (QFileInfo(path).isDir()) {
        printErr(Text::tr("hy3tool: %1: is a folder, not a file\n").arg(path));
        return false;
    }
    if (const int code = safefile::readBounded(path, kMaxInputBytes + 1, bytes)) {
        printErr(Text::tr("hy3tool: %1: cannot be read: %2\n").arg(path, failureText(code)));
        return false;
    }
    if (bytes->size() > kMaxInputBytes) {
        printErr(Text::tr("hy3tool: %1: far too large for fare data\n").arg(path));
        return false;
    }
    return true;
}

// Every byte on the disk before the new file replaces the old one; on failure the old file stays.
bool writeOutput(const QString& path, const QByteArray& bytes) {
    if (const int code = safefile::writeWhole(path, bytes)) {
        printErr(Text::tr("hy3tool: %1: cannot be written: %2\n").arg(path, failureText(code)));
        return false;
    }
    return true;
}

void printWarnings(const QString& input, const QStringList& warnings) {
    for (const QString& w : warnings)
        printErr(Text::tr("hy3tool: %1: warning: %2\n").arg(input, w));
}

int runImport(const QStringList& args, bool triangle) {
    if (args.size() != 2) return usage(Text::tr("import needs an input CSV file and an output .hy3 file"));
    QByteArray csv;
    if (!readInput(args[0], &csv)) return kUsageOrIo;
    const hy3::Stops stops = triangle ? hy3::stopsFromTriangle(csv) : hy3::stopsFromCsv(csv);
    if (!stops.error.isEmpty()) {
        printErr(QStringLiteral("hy3tool: %1: %2\n").arg(args[0], stops.error));
        return kBadInput;
    }
    printWarnings(args[0], stops.warnings);
    const hy3::Bytes file = hy3::fareFileFromStops(stops.rows);
    if (!file.error.isEmpty()) {
        printErr(QStringLiteral("hy3tool: %1: %2\n").arg(args[0], file.error));
        return kBadInput;
    }
    if (!writeOutput(args[1], file.bytes)) return kUsageOrIo;
    printOut(stops.rows.size() == 1
                 ? Text::tr("%1: 1 stop\n").arg(args[1])
                 : Text::tr("%1: %2 stops\n").arg(args[1], QString::number(stops.rows.size())));
    return kDone;
}

int runExport(QStringList args) {
    hy3::CsvEncoding encoding = hy3::CsvEncoding::Utf8;
    if (!args.isEmpty() &&
        (args[0] == QLatin1String("--encoding") || args[0].startsWith(QLatin1String("--encoding=")))) {
        QString name;
        if (args[0].contains(u'=')) {
            name = args.takeFirst().section(u'=', 1);
        } else {
            args.removeFirst();
            if (args.isEmpty()) return usage(Text::tr("--encoding needs utf8, utf8-bom or sjis"));
            name = args.takeFirst();
        }
        if (name == QLatin1String("utf8"))
            encoding = hy3::CsvEncoding::Utf8;
        else if (name == QLatin1String("utf8-bom"))
            encoding = hy3::CsvEncoding::Utf8Bom;
        else if (name == QLatin1String("sjis") ||
                 name.compare(QLatin1String("shift-jis"), Qt::CaseInsensitive) == 0)
            encoding = hy3::CsvEncoding::ShiftJis;
        else
            return usage(Text::tr("unknown encoding \"%1\" (utf8, utf8-bom or sjis)").arg(name));
    }
    if (args.size() != 2) return usage(Text::tr("export needs an input .hy3 file and an output CSV file"));
    QByteArray hy3;
    if (!readInput(args[0], &hy3)) return kUsageOrIo;
    const hy3::Bytes csv = hy3::csvFromFareFile(hy3, encoding);
    if (!csv.error.isEmpty()) {
        printErr(QStringLiteral("hy3tool: %1: %2\n").arg(args[0], csv.error));
        return kBadInput;
    }
    printWarnings(args[0], csv.warnings);
    return writeOutput(args[1], csv.bytes) ? kDone : kUsageOrIo;
}

int runCheck(const QStringList& args) {
    if (args.size() != 1) return usage(Text::tr("check needs one .hy3 file"));
    QByteArray hy3;
    if (!readInput(args[0], &hy3)) return kUsageOrIo;
    bool problems = false;
    const QString report = hy3::checkFareFile(hy3, &problems);
    printOut(QStringLiteral("%1\n%2").arg(args[0], report));
    return problems ? kBadInput : kDone;
}

// The messages in the user's language: Japanese under a Japanese locale, else the English they are
// written in. The translation sits beside the program in the build tree and under the data folder once
// installed.
// The GTFS commands follow the same choice, so that no message mixes the two languages.
void loadTranslation(QTranslator* translator) {
    gtfs::setJapanese(false);
    if (QLocale::system().language() != QLocale::Japanese) return;
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString& dir : {bin, bin + QStringLiteral("/" FB_TRANSLATIONS_FROM_BIN)}) {
        if (translator->load(QStringLiteral("hy3tool_ja"), dir)) {
            QCoreApplication::installTranslator(translator);
            gtfs::setJapanese(true);
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // A write beyond the file size limit (prlimit --fsize, a quota-like limit of the shell) fails with
    // EFBIG like one to a full disk, and is answered the same way: a message, the old file kept, exit
    // status 2. By default the signal it raises would end the tool with no word and a temporary left.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QTranslator translator;
    loadTranslation(&translator);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("-h") || command == QLatin1String("--help") ||
        command == QLatin1String("help")) {
        printOut(usageText());
        return kDone;
    }
    if (command == QLatin1String("-v") || command == QLatin1String("--version")) {
        printOut(QStringLiteral("hy3tool %1\n").arg(QStringLiteral(FB_VERSION)));
        return kDone;
    }
    if (command == QLatin1String("import")) return runImport(args, false);
    if (command == QLatin1String("import-triangle")) return runImport(args, true);
    if (command == QLatin1String("export")) return runExport(args);
    if (command == QLatin1String("check")) return runCheck(args);
    if (command == QLatin1String("gtfs-routes")) return gtfs::runGtfsRoutes(args);
    if (command == QLatin1String("import-gtfs")) return gtfs::runImportGtfs(args);
    if (command.startsWith(u'-')) return usage(Text::tr("unknown option \"%1\"").arg(command));
    return usage(Text::tr("unknown command \"%1\"").arg(command));
}
