#pragma once
// Ticket plug-ins: a ".4SP" file is a small UTF-8 text that describes one numbered-ticket design (its
// size, what it prints, a comment, the companies it can name and where everything goes). A plug-in is
// data only; nothing in it is ever run. docs/ticket-plugins.md is the designer's guide to the format.
//
// The reader is strict and bounded: a file that is not a plug-in, is cut short, holds a value of the
// wrong kind or out of range, or is larger than any ticket needs, is refused with the line and reason.

#include <QByteArrayView>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// What a plug-in reports about itself: fourteen 32-bit integers in this order.
struct PlgInfo {
    int32_t Reserved = 0;
    int32_t PrevWidth = 0;    // ticket image width in pixels
    int32_t PrevHeight = 0;   // ticket image height in pixels
    int32_t DatePrint = 0;    // 1: prints a date
    int32_t TimePrint = 0;    // 1: prints a time
    int32_t RoutePrint = 0;   // 1: prints the route number
    int32_t StopPrint = 0;    // 1: prints the boarding stop's name
    int32_t BarcodePrint = 0; // 1: prints a barcode
    int32_t BarcodeCount = 0; // number of bars
    int32_t RouteMax = 0;     // highest route number the barcode can hold (the lowest is 1)
    int32_t BarcodeMode = 0;  // 1: stops numbered straight through; otherwise route + outward/return flag
    int32_t StopFrom = 0;     // first stop index the barcode recognises
    int32_t StopTo = 0;       // last stop index the barcode recognises
    int32_t CorpSwitch = 0;   // 1 or more: offers several company names to choose from
};
static_assert(sizeof(PlgInfo) == 56);

namespace ticket {

// Bounds of what a plug-in may hold. A real ticket slip is far inside all of them.
constexpr qsizetype kMaxFileBytes = 64 * 1024;
constexpr int kMaxLineChars = 1000;
constexpr int kMaxSide = 2000; // PrevWidth and PrevHeight are 1..kMaxSide
constexpr int kMaxItems = 256;
constexpr int kMaxCompanies = 64;
constexpr int kMaxNameChars = 64;
constexpr int kMaxCommentChars = 4000;
constexpr int kMaxTemplateChars = 200;
constexpr int kMaxBars = 64;
constexpr int kMaxRoute = 99999; // five route digits
constexpr int kMaxStop = 301;    // rows of the fare table
constexpr int kMaxTextSize = 1000;
constexpr int kMaxPenWidth = 100;

enum class Font { Gothic, Mincho, PGothic };
enum class Align { Left, Center, Right };

// The font family that stands for each face of the format.
QString fontFamily(Font font);

enum class ItemKind { Number, Stop, Date, Time, Route, Company, Text, Line, Rect, Barcode, Ink };

// One line of the [layout] section.
struct Item {
    ItemKind kind = ItemKind::Text;
    // Text items: x, y is the anchor (left, centre or right of the line's top, by align). Line: from x, y
    // to x2, y2. Rect and barcode: left x, top y, width x2, height y2.
    int x = 0;
    int y = 0;
    int x2 = 0;
    int y2 = 0;
    int size = 0; // text: pixel size of the font; line and rect: pen width (rect 0 = filled)
    Font font = Font::Gothic;
    bool bold = false;
    Align align = Align::Left;
    QString text;       // text items: the template ("{}" stands for the value); text: the literal
    QColor color;       // ink: the colour of the items that follow
    int returnFrom = 0; // barcode: first stop of the return leg, 0 when the route has none
};

struct Plugin {
    PlgInfo info;
    QString name;
    QColor paper = Qt::white;
    QColor ink = Qt::black;
    QString comment;
    QStringList companies;
    QList<Item> items;
};

struct ReadResult {
    bool ok = false;
    int line = 0;  // 1-based line of the fault, 0 when it concerns the whole file
    QString error; // why the file was refused
    Plugin plugin;
};

// Reads a plug-in from its bytes.
ReadResult readPlugin(QByteArrayView bytes);

// Reads the plug-in file at `path`: only a plain file of at most kMaxFileBytes is read.
ReadResult loadPlugin(const QString& path);

} // namespace ticket
