/*
 * Passes single parts of a ticket plug-in on to the user interface: its info record, comment,
 * company names or drawing. The four KX4_ functions follow one pattern: check the target, load
 * with ticket::loadPlugin(), and touch the target only if the load succeeded. The line and reason
 * of a failed load are dropped here, so a caller that must show them has to call loadPlugin()
 * itself. plgInfoLines() reads no file and works on a record already filled.
 */
#include "preview/SeirikenBridge.h"

#include "preview/TicketRenderer.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>

int32_t KX4_GetPlgInfo(const QString& path, PlgInfo& info) {
    const ticket::ReadResult r = ticket::loadPlugin(path);
    if (!r.ok) return 0;
    info = r.plugin.info;
    return 1;
}

void KX4_SetPlgComment(const QString& path, QPlainTextEdit* box) {
    if (!box) return;
    const ticket::ReadResult r = ticket::loadPlugin(path);
    if (r.ok) box->setPlainText(r.plugin.comment);
}

void KX4_SetCorpAddList(const QString& path, QComboBox* list) {
    if (!list) return;
    const ticket::ReadResult r = ticket::loadPlugin(path);
    if (r.ok) list->addItems(r.plugin.companies);
}

void KX4_DrawSeiriken(const QString& path, QImage& image, const QString& stopName, const QString& dateText,
                      const QString& timeText, int32_t route, int16_t ticket, int16_t stopIndex,
                      int16_t company) {
    // A painter cannot be opened on a null image. The plug-in is also loaded before the painter is
    // opened, so a failed load leaves the image's pixels alone.
    if (image.isNull()) return;
    const ticket::ReadResult r = ticket::loadPlugin(path);
    if (!r.ok) return;
    QPainter painter(&image);
    ticket::drawTicket(r.plugin, painter, {stopName, dateText, timeText, route, ticket, stopIndex, company});
}

QStringList plgInfoLines(const PlgInfo& info) {
    const QString yes = QStringLiteral("---> 可能");
    const QString no = QStringLiteral("---> 不可");
    // Only exactly 1 counts as possible; the company switch at the end accepts 1 or more instead.
    const auto can = [&](int32_t flag) { return flag == 1 ? yes : no; };
    QStringList lines{QStringLiteral("日付の印字 ") + can(info.DatePrint),
                      QStringLiteral("時刻の印字 ") + can(info.TimePrint),
                      QStringLiteral("系統番号の印字 ") + can(info.RoutePrint),
                      QStringLiteral("停名の印字 ") + can(info.StopPrint),
                      QStringLiteral("バーコード印字 ") + can(info.BarcodePrint)};
    // The barcode fields are required in a plug-in only when barcodeprint is 1, so otherwise they
    // may hold nothing the file gave. The list has ten lines with a barcode and six without.
    if (info.BarcodePrint == 1) {
        lines << QStringLiteral("バーコード本数 ---> ") + QString::number(info.BarcodeCount)
              << QStringLiteral("バーコード系統方式 ") + (info.BarcodeMode == 1
                                                              ? QStringLiteral("---> 連番式")
                                                              : QStringLiteral("---> 系統番号＋往復フラグ"))
              << QStringLiteral("設定可能な系統範囲 ---> 1 ～ ") + QString::number(info.RouteMax)
              << QStringLiteral("停留所認識範囲 ---> ") + QString::number(info.StopFrom) +
                     QStringLiteral(" ～ ") + QString::number(info.StopTo);
    }
    lines << QStringLiteral("社名切り替え:") + (info.CorpSwitch >= 1 ? yes : no);
    return lines;
}
