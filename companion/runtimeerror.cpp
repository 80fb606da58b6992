/*
 * Gives the message text for an error number, and chooses the number for a failed Qt file
 * operation. Each failure number that fromFileError returns has its own text in description; kNone
 * has not, so check for success before asking for a text.
 */
#include "companion/runtimeerror.h"

#include <QDir>
#include <QFileInfo>

namespace rterr {

QString description(int number) {
    switch (number) {
    case kOverflow:
        return QStringLiteral("オーバーフローしました。");
    case kOutOfMemory:
        return QStringLiteral("メモリが不足しています。");
    case kIndexOutOfRange:
        return QStringLiteral("インデックスが有効範囲にありません。");
    case kTypeMismatch:
        return QStringLiteral("型が一致しません。");
    case kOutOfStack:
        return QStringLiteral("スタック領域が不足しています。");
    case kInternal:
        return QStringLiteral("内部エラーです。");
    case kBadFileNameOrNumber:
        return QStringLiteral("ファイル名または番号が不正です。");
    case kFileNotFound:
        return QStringLiteral("ファイルが見つかりません。");
    case kDeviceIo:
        return QStringLiteral("デバイス I/O エラーです。");
    case kDiskFull:
        return QStringLiteral("ディスクの空き容量が不足しています。");
    case kInputPastEnd:
        return QStringLiteral("ファイルにこれ以上データがありません。");
    case kDeviceUnavailable:
        return QStringLiteral("デバイスが準備されていません。");
    case kPermissionDenied:
        return QStringLiteral("書き込みできません。");
    case kPathFileAccess:
        return QStringLiteral("パス名が無効です。");
    case kPathNotFound:
        return QStringLiteral("パスが見つかりません。");
    case kInvalidPropertyValue:
        return QStringLiteral("プロパティの値が不正です。");
    case kInvalidPicture:
        return QStringLiteral("ピクチャが不正です。");
    // Also takes 0 and any number without a case above.
    default:
        return QStringLiteral("アプリケーション定義またはオブジェクト定義のエラーです。");
    }
}

int fromFileError(QFileDevice::FileError error, const QString& path) {
    const QFileInfo info(path);
    switch (error) {
    case QFileDevice::NoError:
        return kNone;
    // These codes do not tell the cause, so any failed write or resize counts as a full disk.
    case QFileDevice::ResizeError:
    case QFileDevice::WriteError:
        return kDiskFull;
    case QFileDevice::ReadError:
        return kDeviceIo;
    case QFileDevice::PermissionsError:
        return kPermissionDenied;
    default:
        break;
    }
    // Other codes, such as OpenError, are settled by looking at the path. The folder is tested
    // first because a file in a missing folder does not exist either: it must give 76, not 53.
    if (!info.absoluteDir().exists()) return kPathNotFound;
    if (info.isDir()) return kPathFileAccess;
    if (!info.exists()) return kFileNotFound;
    // The file is there, yet the operation failed for a reason not told.
    return kPathFileAccess;
}

} // namespace rterr
