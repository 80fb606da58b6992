#pragma once
// Conversions between fare data files (".hy3") and the CSV forms people prepare them in. Plain
// functions over bytes, so that the command-line tool only reads and writes files.
//
// Stops form (import, export): one row per stop, in running order:
//   name, ticket number, Data(1), Data(2), ... (up to 150 values; missing or empty values are 0)
//   An optional first row of headings is recognised by a heading where a number belongs.
// Triangle form (import-triangle): the staircase in which fares are usually published. Row r holds
//   the fares from stops 1 .. r-1 to stop r, followed by the name of stop r (row 1 is the name alone):
//     駅前
//     170,市役所前
//     180,170,中央町

#include "app/faretable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace hy3 {

enum class CsvEncoding { Utf8, Utf8Bom, ShiftJis };

// CSV text decoded from a file: UTF-8 (with or without a byte order mark) or Shift-JIS, whichever the
// bytes are. `error` is set when they are neither.
struct CsvText {
    QString text;
    CsvEncoding encoding = CsvEncoding::Utf8;
    QString error;
};
CsvText decodeCsvBytes(const QByteArray& bytes);

struct CsvRow {
    int line = 0; // the line the row starts on, from 1
    QStringList fields;
};
// Splits CSV text into rows: fields separated by commas, optionally in double quotes (a doubled quote
// inside stands for one; a quoted field may hold commas and line breaks); lines end in CR LF, LF or CR.
// Returns false with `error` set for an unterminated quote or text after a closing quote.
bool parseCsv(const QString& text, std::vector<CsvRow>* rows, QString* error);

// One field as CSV writes it: quoted when it holds a comma, a quote, a line break, or starts or ends
// with a blank.
QString csvField(const QString& value);

// The outcome of one conversion: the stops or the bytes made, or an error; warnings do not stop it.
struct Stops {
    std::vector<StopRow> rows;
    QString error;
    QStringList warnings;
};
struct Bytes {
    QByteArray bytes;
    QString error;
    QStringList warnings;
};

Stops stopsFromCsv(const QByteArray& csv);
Stops stopsFromTriangle(const QByteArray& csv);

// The fare data file of the stops. Fails for more than 301 stops, no stops, or a name that code page
// 932 cannot hold.
Bytes fareFileFromStops(const std::vector<StopRow>& stops);

// The stops form of the stops: a heading row, then one row per stop with the data columns up to the
// last one that is not 0 in any row. Lines end in CR LF.
QByteArray csvFromStops(const std::vector<StopRow>& stops, CsvEncoding encoding);

// The stops form of a fare data file. Fails for a file the program would not read whole (short,
// empty, more than 301 records) and for names whose bytes would not come back the same.
Bytes csvFromFareFile(const QByteArray& hy3, CsvEncoding encoding);

// What the program makes of a fare data file, as a report for people. `problems` is set when the
// program refuses the file or reads it other than it was meant (a short file, a name that is not valid
// code page 932).
QString checkFareFile(const QByteArray& hy3, bool* problems);

} // namespace hy3
