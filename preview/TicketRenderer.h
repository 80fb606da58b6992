#pragma once
// Draws the ticket that a plug-in describes for one boarding: the layout's items in their order, each
// printed only when the plug-in says it prints that field.

#include "preview/TicketPlugin.h"

#include <QList>
#include <QString>
#include <cstdint>

class QImage;
class QPainter;

namespace ticket {

// What a ticket is printed with.
struct Boarding {
    QString stopName;
    QString dateText; // mm-dd-yyyy or yyyy/mm/dd
    QString timeText; // hh:mm:ss
    int32_t route = 0;
    int16_t ticket = 0;    // the ticket number of the stop
    int16_t stopIndex = 0; // 1-based
    int16_t company = -1;  // index into the plug-in's companies, -1 when none is chosen
};

// The text an item prints: its template with "{}" (and the date and time fields) filled in.
QString itemText(const Item& item, const Plugin& plugin, const Boarding& boarding);

// The company name printed: the chosen one, or the plug-in's first when none or no valid one is chosen.
QString companyName(const Plugin& plugin, int company);

// The number the barcode carries, 0 when the plug-in cannot encode this route or stop.
// Route in the high bits; then, unless the mode is 1, a bit that is 1 on the return leg (from
// `returnFrom` on); then the stop's place on its leg counted from 1.
uint64_t barcodeWord(const PlgInfo& info, int returnFrom, int32_t route, int16_t stopIndex);

// The BarcodeCount bars of `word`, most significant first: true for a wide bar (1), false for a narrow one.
QList<bool> barcodeBars(const PlgInfo& info, uint64_t word);

// Draws the ticket into `painter`, whose device is PrevWidth x PrevHeight.
void drawTicket(const Plugin& plugin, QPainter& painter, const Boarding& boarding);

} // namespace ticket
