#pragma once
// A route of a GTFS feed made into the board's files: the fare data file (one row per stop of one stop
// sequence of the route, Data(i) of stop r the fare from stop i to stop r), the announcement file and a
// list of the stop names' readings. Plain functions over a Feed; hy3tool's two commands sit on top.

#include "app/faretable.h"
#include "tools/gtfsfeed.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace gtfs {

// A stop sequence that trips of a route run: its number is its place in the order the listing shows
// (direction, then the most trips, the most stops, the earliest trip in trips.txt).
struct Pattern {
    int number = 0;
    QString directionId;
    int trips = 0;
    QString firstTrip; // the earliest of its trips in trips.txt
    QStringList stopIds;
    QString firstName;
    QString lastName;
};

struct Route {
    QString id;
    QString shortName;
    QString longName;
    std::vector<Pattern> patterns;
};

struct RouteList {
    std::vector<Route> routes; // in the order of routes.txt
    Error error;
};

// Every route of the feed with its stop patterns.
RouteList listRoutes(const Feed& feed);

struct ImportRequest {
    QString routeId;
    int pattern = 0; // 1-based; 0 with an empty trip: pattern 1
    QString tripId;  // the stop sequence of this trip, when given
};

struct Import {
    Error error;          // set when nothing is to be written
    QStringList warnings; // the import still stands
    std::vector<StopRow> rows;
    QByteArray fareFile;     // NNN.hy3
    QByteArray tapeFile;     // NNNtp.csv, code page 932, CR LF
    QByteArray readingsFile; // NNNtp-readings.txt, UTF-8: "name<TAB>reading" per line
    int readings = 0;        // names with a reading
    int fares = 0;           // pairs with a fare
    int missingFares = 0;    // pairs without a rule (their Data is 0)
    QString headsign;
    Pattern pattern;
};

// The most stops a fare data file can hold for one sequence: stop n needs Data(1) .. Data(n - 1).
constexpr int kMaxImportStops = kDataColumns + 1;
constexpr int kMaxFare = 32767;

// Reads the route's stops, fares and readings and makes the three files' bytes. `routeNumber` names the
// readings file's heading only.
Import importRoute(const Feed& feed, const ImportRequest& request, const QString& routeNumber);

// Writes a set of files that belong together (a route's fare data and announcements) so that they
// replace the old ones all or not at all, as far as the file system allows: each goes to a temporary file
// beside its target through the safe writer first, and only when every one is whole on the disk are they
// renamed over the targets; a failure on the way removes the temporaries and puts back the old files
// renamed over already. Returns 0, or the run-time error number of the failure with `failedPath` the
// file it was on.
struct OutputFile {
    QString path;
    QByteArray bytes;
};
int writeFileSet(const std::vector<OutputFile>& files, QString* failedPath);

// Tests replace the rename that puts a written file in its place, to fail where they choose; nullptr
// puts back the system's rename(2).
using RenameCall = int (*)(const char* from, const char* to);
void setRenameCallForTest(RenameCall call);

// The commands as hy3tool runs them: arguments after the command name; the exit status.
int runGtfsRoutes(const QStringList& args);
int runImportGtfs(const QStringList& args);

} // namespace gtfs
