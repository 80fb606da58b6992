#pragma once
// The run-time error numbers that the program's messages show, with their descriptions, in one place.
// Numbers follow the long-standing numbering that the program's users know from its messages.

#include <QFileDevice>
#include <QString>

namespace rterr {

constexpr int kNone = 0;
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kIndexOutOfRange = 9;
constexpr int kTypeMismatch = 13;
constexpr int kOutOfStack = 28;
constexpr int kInternal = 51;
constexpr int kBadFileNameOrNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kDeviceIo = 57;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kDeviceUnavailable = 68;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccess = 75;
constexpr int kPathNotFound = 76;
constexpr int kInvalidPropertyValue = 380;
constexpr int kInvalidPicture = 481;

// The description shown after "内容:" in the program's messages.
QString description(int number);

// The number of a failed file operation, from what Qt says of it and of the path.
int fromFileError(QFileDevice::FileError error, const QString& path);

} // namespace rterr
