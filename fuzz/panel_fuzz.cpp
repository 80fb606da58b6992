// Reads arbitrary bytes as a user panel picture. A picture must come back within the size the board
// accepts, or an error number with no picture; nothing may crash, hang or allocate without bound.
#include "board/Backlight.h"

#include <QBuffer>
#include <QGuiApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const PanelPicture loaded = readPanelPicture(buffer);
    if (loaded.error == 0) {
        if (loaded.picture.isNull() || loaded.picture.width() > kMaxPanelSide ||
            loaded.picture.height() > kMaxPanelSide)
            std::abort();
    } else if (!loaded.picture.isNull()) {
        std::abort();
    }
    return 0;
}
