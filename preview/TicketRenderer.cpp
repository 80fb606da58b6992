/*
 * Paints one ticket from a parsed plug-in and the data of one boarding. drawTicket walks the
 * layout items in order, skips the kinds whose print flag is not 1 and carries the current ink
 * from item to item. Text goes through itemText, which fills the template, and then drawText,
 * which fits the result to the ticket's width. A barcode goes from barcodeWord, which packs route
 * and stop into a number, through barcodeBars to drawBarcode, which takes its colour from the pen
 * drawTicket has set.
 */
#include "preview/TicketRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cmath>

namespace ticket {

namespace {

// Replaces every "{name}" of `tmpl` whose name `fields` knows; other braces stay as written.
QString fillFields(const QString& tmpl, const QHash<QString, QString>& fields) {
    // The name may be empty, so "{}" matches too and is looked up under the empty key, the whole
    // value.
    static const QRegularExpression field(QStringLiteral("\\{([a-z]*)\\}"));
    QString out;
    qsizetype from = 0;
    for (auto it = field.globalMatch(tmpl); it.hasNext();) {
        const auto m = it.next();
        const auto value = fields.constFind(m.captured(1));
        // An unknown name leaves `from` where it was, so its braces are copied along with the next
        // stretch of plain text. Values already put in are not searched again: a stop name holding
        // "{}" prints as it is.
        if (value == fields.cend()) continue;
        out += QStringView(tmpl).mid(from, m.capturedStart() - from);
        out += *value;
        from = m.capturedEnd();
    }
    out += QStringView(tmpl).mid(from);
    return out;
}

// True when the template asks for more than the whole value "{}".
bool usesParts(const QString& tmpl, const QStringList& parts) {
    return std::any_of(parts.cbegin(), parts.cend(),
                       [&](const QString& p) { return tmpl.contains(u'{' + p + u'}'); });
}

QString dateText(const QString& tmpl, const QString& date) {
    static const QRegularExpression mdy(QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{4})$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})/(\\d{2})/(\\d{2})$"));
    static const QStringList parts{QStringLiteral("yyyy"), QStringLiteral("yy"), QStringLiteral("mm"),
                                   QStringLiteral("m"),    QStringLiteral("dd"), QStringLiteral("d")};
    QString y, m, d;
    if (const auto a = mdy.match(date); a.hasMatch()) {
        m = a.captured(1), d = a.captured(2), y = a.captured(3);
    } else if (const auto b = ymd.match(date); b.hasMatch()) {
        y = b.captured(1), m = b.captured(2), d = b.captured(3);
    } else if (usesParts(tmpl, parts)) {
        return date; // a date of another form is printed as it came, never half-filled
    }
    // With "07-04-2025", the template "{yy}.{m}.{d}" gives "25.7.4": the one-letter fields go
    // through a number to lose their leading zero. When neither pattern matched, y, m and d are
    // empty, but the template then uses none of them.
    return fillFields(tmpl, {{QString(), date},
                             {QStringLiteral("yyyy"), y},
                             {QStringLiteral("yy"), y.right(2)},
                             {QStringLiteral("mm"), m},
                             {QStringLiteral("m"), QString::number(m.toInt())},
                             {QStringLiteral("dd"), d},
                             {QStringLiteral("d"), QString::number(d.toInt())}});
}

QString timeText(const QString& tmpl, const QString& time) {
    static const QRegularExpression hms(QStringLiteral("^(\\d{2}):(\\d{2}):(\\d{2})$"));
    static const QStringList parts{QStringLiteral("hh"), QStringLiteral("mm"), QStringLiteral("ss")};
    const auto t = hms.match(time);
    // A time of another form is printed whole if the template wants its parts; past this line the
    // captures are empty only when no part is used.
    if (!t.hasMatch() && usesParts(tmpl, parts)) return time;
    return fillFields(tmpl, {{QString(), time},
                             {QStringLiteral("hh"), t.captured(1)},
                             {QStringLiteral("mm"), t.captured(2)},
                             {QStringLiteral("ss"), t.captured(3)}});
}

// Whether the plug-in prints this kind of item at all.
bool printed(const PlgInfo& info, ItemKind kind) {
    // Flags count only when exactly 1. Kinds without a flag, Ink among them, pass through the
    // default, so a colour change takes effect whatever is printed around it.
    switch (kind) {
    case ItemKind::Date:
        return info.DatePrint == 1;
    case ItemKind::Time:
        return info.TimePrint == 1;
    case ItemKind::Route:
        return info.RoutePrint == 1;
    case ItemKind::Stop:
        return info.StopPrint == 1;
    case ItemKind::Barcode:
        return info.BarcodePrint == 1;
    default:
        return true;
    }
}

// Draws one line of text with its top at item.y, shrunk when it is wider than the room its
// alignment leaves. Centred text can grow equally both ways, so its room is twice the distance to
// the nearer edge: at x 80 on a ticket 200 wide, 160.
void drawText(QPainter& p, const Item& item, const QString& text, int ticketWidth) {
    if (text.isEmpty()) return;
    QFont font(fontFamily(item.font));
    font.setPixelSize(item.size);
    font.setBold(item.bold);
    font.setKerning(false);
    const QFontMetricsF fm(font);
    const qreal width = fm.horizontalAdvance(text);
    // A long stop name is narrowed to stay on the ticket, as a printer condenses it, never cut off.
    qreal room = 0;
    switch (item.align) {
    case Align::Left:
        room = ticketWidth - item.x;
        break;
    case Align::Right:
        room = item.x;
        break;
    case Align::Center:
        room = 2.0 * std::min(item.x, ticketWidth - item.x);
        break;
    }
    // Up to half width the letters are condensed; a name longer still is set smaller as well.
    const qreal scaleX = (room > 0 && width > room) ? room / width : 1.0;
    // With room 100, a text 150 wide gets scaleX 0.67 and keeps its full height; one 300 wide gets
    // scaleX 0.33 and scaleY 0.67. Either way the drawn width equals the room.
    const qreal scaleY = std::min(1.0, scaleX / 0.5);
    const qreal drawn = width * scaleX;
    qreal left = item.x;
    if (item.align == Align::Right)
        left = item.x - drawn;
    else if (item.align == Align::Center)
        left = item.x - drawn / 2;
    p.save();
    p.setFont(font);
    // drawText places the baseline, so the scaled ascent is added to the top. The translation has
    // to come before the scaling, or the position would be scaled as well.
    p.translate(left, item.y + fm.ascent() * scaleY);
    p.scale(scaleX, scaleY);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

void drawBarcode(QPainter& p, const Item& item, const PlgInfo& info, const Boarding& b) {
    const QList<bool> bars = barcodeBars(info, barcodeWord(info, item.returnFrom, b.route, b.stopIndex));
    if (bars.isEmpty()) return;
    // Each bar starts one pitch after the last. For 16 bars in a width of 96 the pitch is 6,
    // narrow is 2 and wide is 4. The lower limits keep a narrow bar at least 1 pixel and a wide
    // one at least a pixel wider, however small the pitch.
    const double pitch = double(item.x2) / bars.size();
    const int narrow = std::max(1, int(std::lround(pitch * 0.25)));
    const int wide = std::max(narrow + 1, int(std::lround(pitch * 0.6)));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        // Rounding i * pitch afresh for each bar keeps rounding errors from adding up across the
        // barcode.
        const int left = item.x + int(std::lround(i * pitch));
        p.fillRect(QRect(left, item.y, bars[i] ? wide : narrow, item.y2), p.pen().color());
    }
    p.restore();
}

} // namespace

QString companyName(const Plugin& plugin, int company) {
    if (plugin.companies.isEmpty()) return {};
    if (company >= 0 && company < plugin.companies.size()) return plugin.companies[company];
    return plugin.companies.first();
}

QString itemText(const Item& item, const Plugin& plugin, const Boarding& b) {
    switch (item.kind) {
    case ItemKind::Number:
        return fillFields(item.text, {{QString(), QString::number(b.ticket)}});
    case ItemKind::Stop:
        return fillFields(item.text, {{QString(), b.stopName}});
    case ItemKind::Route:
        return fillFields(item.text, {{QString(), QString::number(b.route)}});
    case ItemKind::Company:
        return fillFields(item.text, {{QString(), companyName(plugin, b.company)}});
    case ItemKind::Date:
        return dateText(item.text, b.dateText);
    case ItemKind::Time:
        return timeText(item.text, b.timeText);
    default:
        return item.text;
    }
}

uint64_t barcodeWord(const PlgInfo& info, int returnFrom, int32_t route, int16_t stopIndex) {
    if (route < 1 || route > info.RouteMax || stopIndex < info.StopFrom || stopIndex > info.StopTo) return 0;
    const bool flagged = info.BarcodeMode != 1;
    // The stop field is just wide enough for the number of stops in the range. With stops 1 to 30
    // it takes 5 bits; route 12, stop 20 and returnFrom 16 give place 5 and the word ((12 << 1 |
    // 1) << 5) | 5 = 805. In mode 1 the same stop gives (12 << 5) | 20 = 404.
    const int stopBits = int(std::bit_width(unsigned(info.StopTo - info.StopFrom + 1)));
    bool returning = false;
    int place = stopIndex - info.StopFrom + 1;
    if (flagged && returnFrom > 0 && stopIndex >= returnFrom) {
        returning = true;
        place = stopIndex - returnFrom + 1;
    }
    uint64_t word = uint64_t(route);
    if (flagged) word = (word << 1) | (returning ? 1 : 0);
    return (word << stopBits) | uint64_t(place);
}

QList<bool> barcodeBars(const PlgInfo& info, uint64_t word) {
    QList<bool> bars;
    // The clamp to 64 bars keeps the shift below within the width of the word. Bits above the bar
    // count are dropped, and spare leading bars are narrow: word 5 in 4 bars is narrow, wide,
    // narrow, wide.
    const int n = std::clamp(info.BarcodeCount, 0, kMaxBars);
    bars.reserve(n);
    for (int i = n - 1; i >= 0; --i)
        bars.append(i < 64 && ((word >> i) & 1u));
    return bars;
}

void drawTicket(const Plugin& plugin, QPainter& p, const Boarding& b) {
    const PlgInfo& info = plugin.info;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(QRect(0, 0, info.PrevWidth, info.PrevHeight), plugin.paper);
    QColor ink = plugin.ink;
    for (const Item& item : plugin.items) {
        if (!printed(info, item.kind)) continue;
        // A pen of width 0 would be Qt's cosmetic pen, one pixel wide at any scale, hence the
        // minimum of 1.
        p.setPen(QPen(ink, std::max(1, item.size)));
        p.setBrush(Qt::NoBrush);
        switch (item.kind) {
        case ItemKind::Ink:
            ink = item.color;
            break;
        case ItemKind::Line:
            p.drawLine(QPointF(item.x, item.y), QPointF(item.x2, item.y2));
            break;
        case ItemKind::Rect: {
            const QRectF r(item.x, item.y, item.x2, item.y2);
            if (item.size == 0) {
                p.fillRect(r, ink);
            } else {
                const qreal half = item.size / 2.0; // the pen stays inside the box
                // A stroke is centred on its path, so the path moves in by half the pen: a box 10
                // wide with pen 2 is traced 8 wide and inked exactly 10 wide.
                p.drawRect(r.adjusted(half, half, -half, -half));
            }
            break;
        }
        case ItemKind::Barcode:
            drawBarcode(p, item, info, b);
            break;
        default:
            // For text, size is the height of the font and not a pen width, so a plain pen in the
            // current ink replaces the one set above.
            p.setPen(ink);
            drawText(p, item, itemText(item, plugin, b), info.PrevWidth);
            break;
        }
    }
    p.restore();
}

} // namespace ticket
