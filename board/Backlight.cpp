#include "board/Backlight.h"

#include "board/Form1.h"
#include "companion/colorref.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "companion/runtimeerror.h"
#include "companion/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>

namespace {

// What the image reader may allocate for one user panel: a picture of the largest accepted size at
// 32 bits per pixel. A corrupt header that claims more is refused instead of exhausting memory.
constexpr int kPanelAllocationLimitMb = int(qint64(kMaxPanelSide) * kMaxPanelSide * 4 / (1024 * 1024));

// The reader's allocation limit is process-wide: raise it for one panel and put it back afterwards.
class AllocationLimit {
  public:
    explicit AllocationLimit(int mb) : m_saved(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(mb);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_saved); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

  private:
    int m_saved;
};

bool isPanelFormat(const QByteArray& format) {
    return format == "bmp" || format == "gif" || format == "jpeg" || format == "jpg" || format == "png";
}

int fromReaderError(QImageReader::ImageReaderError error) {
    switch (error) {
    case QImageReader::FileNotFoundError:
        return rterr::kFileNotFound;
    case QImageReader::DeviceError:
        return rterr::kDeviceIo;
    default:
        return rterr::kInvalidPicture;
    }
}

PanelPicture failed(int error) {
    return PanelPicture{QPixmap(), error};
}

} // namespace

bool FileExists(const QString& path) {
    if (path.isEmpty()) return false;
    for (QChar c : path)
        if (c == u'*' || c == u'?' || c == u'[') return false;
    const QFileInfo info(path);
    // A name starting with "." is this platform's hidden file. isFile() holds only for regular files
    // (and links to them), not for folders, devices, sockets or pipes.
    return !info.fileName().startsWith(u'.') && info.isFile();
}

PanelPicture loadPanelPicture(const QString& path) {
    QFile file(path);
    if (const int code = safefile::openForReading(path, file)) return failed(code);
    return readPanelPicture(file);
}

PanelPicture readPanelPicture(QIODevice& device) {
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!isPanelFormat(reader.format())) return failed(rterr::kInvalidPicture);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxPanelSide || size.height() > kMaxPanelSide))
        return failed(rterr::kInvalidPicture);

    QImage image;
    {
        const AllocationLimit limit(kPanelAllocationLimitMb);
        image = reader.read();
    }
    if (image.isNull()) return failed(fromReaderError(reader.error()));
    if (image.width() > kMaxPanelSide || image.height() > kMaxPanelSide)
        return failed(rterr::kInvalidPicture);

    QPixmap picture = QPixmap::fromImage(std::move(image));
    if (picture.isNull()) return failed(rterr::kOutOfMemory);
    return PanelPicture{picture, rterr::kNone};
}

QString backlightErrorText(int code) {
    QString text = QStringLiteral("エラーです。\r\n\r\nエラーコード：%1").arg(code);
    switch (code) {
    case rterr::kOutOfMemory:
    case rterr::kOutOfStack:
    case rterr::kInternal:
        text += QStringLiteral(
            "　内部的なエラーです。ソラネコへ報告してください。エラー場所：frmCtl.Option4_Click()");
        break;
    case rterr::kFileNotFound:
    case rterr::kPathFileAccess:
    case rterr::kPathNotFound:
        text += QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
        break;
    case rterr::kDeviceIo:
    case rterr::kDeviceUnavailable:
        text += QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
        break;
    case rterr::kInvalidPicture:
        text += QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。");
        break;
    default:
        break;
    }
    return text;
}

void setSeirikenLabelColor(Form1& board, int32_t color) {
    const QColor textColor = platform::fromColorRef(color);
    for (int i = 1; i <= Form1::kCellCount; ++i) {
        QLabel* label = board.lblSeiriNum(i);
        const QPalette& now = label->palette();
        QPalette pal = now;
        pal.setColor(QPalette::WindowText, textColor);
        // Start-up gives the labels their colour several times over (the defaults, the options, the
        // backlight mode): a label already in it is left alone, sparing the palette's propagation.
        if (pal == now && pal.resolveMask() == now.resolveMask()) continue;
        label->setPalette(pal);
    }
}

void Option4_Click(Form1& board, const BacklightSettings& settings, int16_t mode, QWidget* owner) {
    if (!owner) owner = &board;
    auto report = [owner](int error) {
        MsgBox(owner, {backlightErrorText(error), QStringLiteral("エラー"), MsgIcon::Critical, MsgButtons::Ok,
                       MsgResult::Ok});
    };
    if (mode < 0 || mode >= kBacklightModeCount) {
        // There is no such mode, hence no colour to give the labels either.
        report(rterr::kIndexOutOfRange);
        return;
    }
    const auto m = size_t(mode);
    const int32_t labelColor = settings.labelColor[m];

    int error = rterr::kNone;
    if (settings.individual && settings.userPanel[m]) {
        // A user panel whose file is not there is skipped quietly; the board keeps its picture.
        const QString& path = settings.panelFile[m];
        if (FileExists(path)) {
            const PanelPicture loaded = loadPanelPicture(path);
            if (loaded.error == rterr::kNone)
                board.setPicture(loaded.picture);
            else
                error = loaded.error;
        }
    } else {
        board.showBuiltInPicture(mode);
    }
    if (error != rterr::kNone) report(error);

    setSeirikenLabelColor(board, labelColor);
}
