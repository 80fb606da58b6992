// The ticket plug-in reader on arbitrary bytes: it must refuse or accept without crashing or hanging,
// and whatever it accepts must draw, within the bounds it promises.
#include "preview/TicketPlugin.h"
#include "preview/TicketRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_plugin";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ticket::ReadResult r = ticket::readPlugin(bytes);
    if (!r.ok) return 0;
    const PlgInfo& i = r.plugin.info;
    if (i.PrevWidth < 1 || i.PrevWidth > ticket::kMaxSide || i.PrevHeight < 1 ||
        i.PrevHeight > ticket::kMaxSide)
        abort();
    // A small image is enough to run every item; drawing outside it is clipped.
    QImage image(64, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    ticket::drawTicket(r.plugin, painter,
                       {QStringLiteral("停留所"), QStringLiteral("04-01-2009"), QStringLiteral("12:34:56"),
                        123, int16_t(size % 100), int16_t(size % 310), int16_t(int(size % 5) - 1)});
    return 0;
}
