#pragma once
// The announcement file of a route ("123tp.csv"): one announcement per line, three fields each (the
// text, the data flag, the sound flag), code page 932 text. The fields are read as one continuous list,
// three per entry, in which a line end separates fields just as a comma does; the number of entries is
// the number of lines. Plain code, no window: the tape module and the tests call it directly.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

// One announcement of the tape.
struct TapeEntry {
    QString Text;         // what the speech engine speaks
    int16_t DataFlag = 0; // 1: reaching this entry with a tape button also steps the fare display
    int16_t SndFlag = 0;  // 1, 2, 3: the pre-announcement sound chosen by flag; other values: none

    friend bool operator==(const TapeEntry&, const TapeEntry&) = default;
};

namespace tapefile {

enum class TapeError {
    None,
    Missing,     // the file does not exist or cannot be opened
    NoLines,     // the file holds no line at all
    BadFlag,     // a flag field that is not a number or does not fit 16 bits
    ExtraFields, // more fields than three per line: the entries would not fit the tape
    TooLarge,    // the file or one of its lines is far longer than any announcement file
};

// The files are Shift-JIS as they always were; one saved as UTF-8 by a present-day editor is read as
// such (see detectEncoding).
enum class TapeEncoding { ShiftJis, Utf8 };

inline const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// UTF-8 when the bytes start with its byte order mark, or are valid UTF-8 holding non-ASCII text that is
// not plausible Shift-JIS; Shift-JIS otherwise.
TapeEncoding detectEncoding(const QByteArray& bytes);

struct TapeFile {
    TapeError error = TapeError::None;
    TapeEncoding encoding = TapeEncoding::ShiftJis;
    QString message;          // what went wrong, with the line; empty on success
    int line = 0;             // 1-based line of the failure, 0 when not tied to a line
    QList<TapeEntry> entries; // one per line of the file
    bool ok() const { return error == TapeError::None; }
};

// Announcement files are a few kilobytes; these bounds keep a wrong file from eating memory or time.
constexpr qsizetype kMaxFileBytes = 8 * 1024 * 1024;
constexpr qsizetype kMaxLineBytes = 64 * 1024;

// Reads the entries out of the bytes of an announcement file.
TapeFile parseTape(const QByteArray& bytes);

// Reads the file at `path`.
TapeFile readTape(const QString& path);

// The announcement file of `route` in `folder` ("" is the current folder; a folder may end in "/" or
// "\"), its name "<route>tp.csv" matched without regard to case.
QString tapePath(const QString& folder, const QString& route);

} // namespace tapefile
