#pragma once
// Small GTFS feeds built in the tests from bytes, written as a folder or as a zip archive (libzip).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <zip.h>

namespace gtfsfixture {

using Files = QMap<QString, QByteArray>;

// A route R1 of four stops A, B, C, D (zones Z1, Z1, Z2, Z2), one trip, and fares by zone pair. Tests
// replace or add files to show what they are about.
inline Files base() {
    return {
        {"agency.txt",
         "agency_id,agency_name,agency_url,agency_timezone\nX,交通,http://x.invalid,Asia/Tokyo\n"},
        {"routes.txt", "route_id,route_short_name,route_long_name,route_type\nR1,1,駅前線,3\nR2,2,,3\n"},
        {"trips.txt", "route_id,service_id,trip_id,direction_id,trip_headsign\nR1,平日,T1,0,中央病院\n"},
        {"stop_times.txt", "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                           "T1,08:00:00,08:00:00,A,1\nT1,08:05:00,08:05:00,B,2\n"
                           "T1,08:10:00,08:10:00,C,3\nT1,08:15:00,08:15:00,D,4\n"},
        {"stops.txt", "stop_id,stop_name,stop_lat,stop_lon,zone_id\n"
                      "A,駅前,36.0,140.0,Z1\nB,市役所前,36.0,140.0,Z1\n"
                      "C,中央町,36.0,140.0,Z2\nD,中央病院,36.0,140.0,Z2\n"},
        {"fare_attributes.txt", "fare_id,price,currency_type,payment_method,transfers\n"
                                "F150,150,JPY,0,0\nF200,200,JPY,0,0\n"},
        {"fare_rules.txt", "fare_id,route_id,origin_id,destination_id\n"
                           "F150,R1,Z1,Z1\nF200,R1,Z1,Z2\nF150,R1,Z2,Z2\n"},
    };
}

inline bool writeFolder(const QString& dir, const Files& files) {
    if (!QDir().mkpath(dir)) return false;
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(QDir(dir).filePath(it.key()));
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size()) return false;
    }
    return true;
}

// The files as a zip archive at `path`; `folder` puts them in a folder inside the archive, as some
// publishers zip them.
inline bool writeZip(const QString& path, const Files& files, const QString& folder = QString()) {
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) return false;
    for (auto it = files.begin(); it != files.end(); ++it) {
        // libzip reads the buffer when the archive is closed; it copies nothing before.
        const QByteArray& bytes = it.value();
        zip_source_t* src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const QByteArray name = (folder.isEmpty() ? it.key() : folder + u'/' + it.key()).toUtf8();
        if (!src || zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src) zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString realFeed() {
    return QStringLiteral(FB_SOURCE_DIR "/tests/data/gtfs/utsunomiya-lrt");
}

} // namespace gtfsfixture
