// The ticket bridge and drawing: the options page's list of what a plug-in prints, the comment and the
// companies, where the drawing puts things, the bar pattern, and the preview panel with its copy menu.
#include "preview/SeirikenBridge.h"
#include "preview/SeirikenPreview.h"
#include "preview/TicketRenderer.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace ticket;

namespace {

// Exercises reading a ticket plug-in, turning its fields into text and bars, and painting them
// into an image. Plug-ins come from the sample folder, from a temporary file written by
// PluginFile, or straight from bytes handed to readPlugin. The drawing tests paint on a white
// image from blank through KX4_DrawSeiriken, often by way of draw, and then measure the pixels
// with inkBox, so they depend on positions and not on exact glyph shapes. The text, company and
// bar word tests call the functions of the ticket namespace directly. The last tests cover the
// preview panel, its clipboard copy and the pictures for the documentation.
const QString kSamples = QStringLiteral(FB_SOURCE_DIR "/samples/plugins/");
// Objects in one source file are initialised from top to bottom, so kSamples must stay above the
// two paths built from it.
const QString kStandard = kSamples + QStringLiteral("standard.4SP");
const QString kSimple = kSamples + QStringLiteral("simple.4SP");

// Writes a plug-in of `width` x `height` with all printing flags on and the given [layout] lines.
class PluginFile {
  public:
    // Barcode and company switching are written as 0 in either case. A non-empty `flags` replaces
    // the four printing lines as a block, so it has to end with a line break or the BarcodePrint
    // line would be joined to it.
    PluginFile(const QByteArray& layout, int width = 200, int height = 100, const QByteArray& flags = {}) {
        m_path = m_dir.filePath(QStringLiteral("t.4SP"));
        // The file is local to the constructor: its destructor flushes and closes it, so the text
        // is on disk before path() is handed to a reader.
        QFile f(m_path);
        // A constructor cannot fail a test with the QtTest macros, so a file that does not open
        // ends the whole run.
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the plug-in");
        f.write("[ticket]\nformat = 1\n[info]\nPrevWidth = " + QByteArray::number(width) +
                "\nPrevHeight = " + QByteArray::number(height) + "\n" +
                (flags.isEmpty() ? QByteArray("DatePrint = 1\nTimePrint = 1\nRoutePrint = 1\nStopPrint = 1\n")
                                 : flags) +
                "BarcodePrint = 0\nCorpSwitch = 0\n[layout]\n" + layout);
    }
    const QString& path() const { return m_path; }

  private:
    // Deletes the folder when the object goes, so a PluginFile has to outlive the drawing calls
    // that use its path.
    QTemporaryDir m_dir;
    QString m_path;
};

// A new QImage has undefined pixels, so the fill is needed before ink can be told from background.
QImage blank(int w, int h, QColor c = Qt::white) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The box round every pixel that is not white.
QRect inkBox(const QImage& img) {
    // Starts as a null rectangle, and uniting with one gives the other operand. An image without
    // ink therefore returns QRect(), which isEmpty() reports and which can be compared directly.
    // Faint grey edges of smoothed glyphs count as ink too.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
}

// Holds stop name, date, time, route 123, stop 5 and company -1 (none chosen) fixed, so that
// results differ only by plug-in, image and ticket number.
void draw(const QString& path, QImage& img, int16_t ticket = 7) {
    KX4_DrawSeiriken(path, img, QStringLiteral("中央郵便局前"), QStringLiteral("04-01-2009"),
                     QStringLiteral("09:05:30"), 123, ticket, 5, -1);
}

PlgInfo info(int32_t date, int32_t time, int32_t route, int32_t stop, int32_t barcode, int32_t corp) {
    PlgInfo i;
    i.DatePrint = date;
    i.TimePrint = time;
    i.RoutePrint = route;
    i.StopPrint = stop;
    i.BarcodePrint = barcode;
    i.CorpSwitch = corp;
    // Barcode fields that must not show while BarcodePrint is not 1.
    i.BarcodeCount = 24;
    // RouteMax 999 and stops 1 to 99 are also the limits for the barcodeWord rows, where route
    // 1000 and stop 100 fall just outside.
    i.RouteMax = 999;
    i.BarcodeMode = 1;
    i.StopFrom = 1;
    i.StopTo = 99;
    return i;
}

} // namespace

class TestSeiriken : public QObject {
    Q_OBJECT
  private slots:
    void propertyLines_data() {
        QTest::addColumn<PlgInfo>("plg");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("date, time and stop, no barcode, one company")
            << info(1, 1, 0, 1, 0, 0)
            << QStringList{"日付の印字 ---> 可能", "時刻の印字 ---> 可能",     "系統番号の印字 ---> 不可",
                           "停名の印字 ---> 可能", "バーコード印字 ---> 不可", "社名切り替え:---> 不可"};
        // CorpSwitch 3 still reads as possible, while the printing flags have to be exactly 1, as
        // the next row shows.
        QTest::newRow("barcode 0 hides its lines whatever they hold")
            << info(0, 0, 1, 0, 0, 3)
            << QStringList{"日付の印字 ---> 不可", "時刻の印字 ---> 不可",     "系統番号の印字 ---> 可能",
                           "停名の印字 ---> 不可", "バーコード印字 ---> 不可", "社名切り替え:---> 可能"};
        // BarcodePrint follows the same rule: 2 gives the "not possible" line and leaves out the
        // four detail lines.
        QTest::newRow("a flag of 2 is not 1")
            << info(2, 2, 2, 2, 2, 0)
            << QStringList{"日付の印字 ---> 不可", "時刻の印字 ---> 不可",     "系統番号の印字 ---> 不可",
                           "停名の印字 ---> 不可", "バーコード印字 ---> 不可", "社名切り替え:---> 不可"};
        PlgInfo sequential = info(1, 1, 1, 1, 1, 1);
        // Moves the stop range away from the 1 to 99 set by info, so the expected "3 ～ 120" can
        // only come from these members.
        sequential.StopFrom = 3;
        sequential.StopTo = 120;
        QTest::newRow("barcode, sequential")
            << sequential << QStringList{"日付の印字 ---> 可能",           "時刻の印字 ---> 可能",
                                         "系統番号の印字 ---> 可能",       "停名の印字 ---> 可能",
                                         "バーコード印字 ---> 可能",       "バーコード本数 ---> 24",
                                         "バーコード系統方式 ---> 連番式", "設定可能な系統範囲 ---> 1 ～ 999",
                                         "停留所認識範囲 ---> 3 ～ 120",   "社名切り替え:---> 可能"};
        PlgInfo flagged = sequential;
        // Mode 7 gets the route and direction wording; the sequential wording belongs to mode 1,
        // which this copy had before.
        flagged.BarcodeMode = 7;
        flagged.CorpSwitch = 0;
        QTest::newRow("barcode, route and direction flag")
            << flagged
            << QStringList{"日付の印字 ---> 可能",
                           "時刻の印字 ---> 可能",
                           "系統番号の印字 ---> 可能",
                           "停名の印字 ---> 可能",
                           "バーコード印字 ---> 可能",
                           "バーコード本数 ---> 24",
                           "バーコード系統方式 ---> 系統番号＋往復フラグ",
                           "設定可能な系統範囲 ---> 1 ～ 999",
                           "停留所認識範囲 ---> 3 ～ 120",
                           "社名切り替え:---> 不可"};
    }

    void propertyLines() {
        QFETCH(PlgInfo, plg);
        QFETCH(QStringList, lines);
        QCOMPARE(plgInfoLines(plg), lines);
    }

    void bridgeReadsThePlugin() {
        PlgInfo i;
        // The return value is 1 when the plug-in was read and 0 when it was not.
        QCOMPARE(KX4_GetPlgInfo(kSimple, i), 1);
        QCOMPARE(plgInfoLines(i).size(), 6);
        QCOMPARE(i.PrevWidth, 150);

        PlgInfo untouched;
        // 77 is a marker: a failed read must leave the caller's structure as it was, both for an
        // empty path and for a file that is not a plug-in.
        untouched.PrevWidth = 77;
        QCOMPARE(KX4_GetPlgInfo(QString(), untouched), 0);
        QCOMPARE(KX4_GetPlgInfo(QStringLiteral(FB_SOURCE_DIR "/README.md"), untouched), 0);
        QCOMPARE(untouched.PrevWidth, 77);

        QPlainTextEdit box;
        KX4_SetPlgComment(kStandard, &box);
        QVERIFY(box.toPlainText().startsWith(QStringLiteral("ポルカノ交通の標準的な整理券です。\n")));
        // Text already in the box must survive a plug-in that does not load, so the box is not
        // cleared beforehand.
        box.setPlainText(QStringLiteral("前の説明"));
        KX4_SetPlgComment(QStringLiteral("/nonexistent.4SP"), &box);
        QCOMPARE(box.toPlainText(), QStringLiteral("前の説明"));

        QComboBox list;
        // An entry put in beforehand shows that the companies are appended: 1 + 3 = 4, with the
        // first new name at index 1. A caller that wants a fresh list has to clear it itself.
        list.addItem(QStringLiteral("既存"));
        KX4_SetCorpAddList(kStandard, &list);
        QCOMPARE(list.count(), 4);
        QCOMPARE(list.itemText(1), QStringLiteral("ポルカノ交通"));
        KX4_SetCorpAddList(QString(), &list);
        QCOMPARE(list.count(), 4);
    }

    // The number lands where its line puts it, for each alignment, and nothing else is drawn.
    void numberIsDrawnWhereTheLayoutSays_data() {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<int>("anchorX");
        QTest::addColumn<int>("align"); // -1 left, 0 centre, 1 right
        // A layout line gives the kind, anchor x, top y, size, font and alignment. The anchorX
        // column repeats the second word and has to be changed together with it.
        QTest::newRow("centre") << QByteArray("number 100 20 40 gothic center\n") << 100 << 0;
        QTest::newRow("left") << QByteArray("number 12 50 30 mincho left\n") << 12 << -1;
        QTest::newRow("right") << QByteArray("number 190 5 24 pgothic-bold right\n") << 190 << 1;
    }

    void numberIsDrawnWhereTheLayoutSays() {
        QFETCH(QByteArray, layout);
        QFETCH(int, anchorX);
        QFETCH(int, align);
        const PluginFile plugin(layout);
        // Reads top and size back from the layout line, at positions 2 and 3, so the limits below
        // follow the row's own numbers.
        const auto f = fields(layout);
        const int top = f[2].toInt();
        const int size = f[3].toInt();
        QImage img = blank(200, 100);
        draw(plugin.path(), img, 47);
        const QRect box = inkBox(img);
        QVERIFY(!box.isEmpty());
        // QRect::bottom() is the last inked row itself, hence the strict comparison. For the
        // centred row, top 20 and size 40 allow rows 20 to 59.
        QVERIFY2(box.top() >= top && box.bottom() < top + size,
                 qPrintable(QStringLiteral("%1..%2").arg(box.top()).arg(box.bottom())));
        QVERIFY(box.height() > size / 2); // the number is printed at its size
        // Glyphs carry a little blank space at their sides, so the ink may start up to a sixth of
        // the size from the anchor: for x 12 and size 30, columns 12 to 17.
        if (align < 0) QVERIFY(box.left() >= anchorX && box.left() <= anchorX + size / 6);
        // The anchor is the edge just after the text. With 190 and size 24 the last inked column
        // must lie between 186 and 189.
        if (align > 0) QVERIFY(box.right() < anchorX && box.right() >= anchorX - size / 6);
        // Two pixels allow for uneven side spacing and for the whole-number centre of the box.
        if (align == 0) QVERIFY(qAbs(box.center().x() - anchorX) <= 2);
    }

    // A field the plug-in says it does not print stays off the ticket even when the layout has it.
    void fieldsFollowTheirFlags() {
        const PluginFile off("date 10 10 20 gothic left\ntime 10 40 20 gothic left\n", 200, 100,
                             "DatePrint = 0\nTimePrint = 0\nRoutePrint = 0\nStopPrint = 0\n");
        QImage img = blank(200, 100);
        draw(off.path(), img);
        QVERIFY(inkBox(img).isEmpty());
        const PluginFile on("date 10 10 20 gothic left\n");
        // Uses the same image again, which the check above has just shown to be blank, so the ink
        // found now comes from this plug-in.
        draw(on.path(), img);
        QVERIFY(!inkBox(img).isEmpty());
    }

    // A long stop name is narrowed to the ticket's edge, not cut off.
    void longNameStaysOnTheTicket() {
        // Nineteen full-width characters at size 20 would need about 380 pixels, but only 110
        // remain between x 10 and the ticket's edge at 120.
        const PluginFile plugin("stop 10 10 20 gothic left\n", 120, 40);
        QImage img = blank(160, 40); // wider than the ticket, to see any overrun
        KX4_DrawSeiriken(plugin.path(), img, QStringLiteral("市立総合医療センター東口バスターミナル"), {}, {},
                         1, 1, 1, -1);
        QImage paperOnly = img.copy(0, 0, 120, 40);
        const QRect box = inkBox(paperOnly);
        // More than 80 of those 110 pixels must be used, which rules out a name that was dropped
        // or cut to a few characters.
        QVERIFY(box.width() > 80);
        QCOMPARE(inkBox(img.copy(120, 0, 40, 40)), QRect());
    }

    void nothingIsDrawnWithoutAPlugin_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << QStringLiteral("/nonexistent/ticket.4SP");
        QTest::newRow("a folder") << QStringLiteral(FB_SOURCE_DIR);
        QTest::newRow("not a plug-in") << QStringLiteral(FB_SOURCE_DIR "/CMakeLists.txt");
    }

    void nothingIsDrawnWithoutAPlugin() {
        QFETCH(QString, path);
        // Red instead of white, so that even clearing the background would be noticed.
        QImage img = blank(50, 30, Qt::red);
        draw(path, img);
        QCOMPARE(img, blank(50, 30, Qt::red));
        QImage none;
        draw(kStandard, none); // an image not yet made is left alone
        QVERIFY(none.isNull());
    }

    void texts_data() {
        QTest::addColumn<QString>("kind");
        // The template is what follows the alignment word in a layout line. `{}` stands for the
        // whole value, and names such as {yyyy} or {mm} for parts of it.
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("printed");
        QTest::newRow("date as given") << "date"
                                       << "{}"
                                       << "04-01-2009"
                                       << "04-01-2009";
        // Month-day-year with dashes is taken apart here, and year/month/day with slashes in the
        // next row. A single letter drops the leading zero, so 04 prints as 4.
        QTest::newRow("system date in parts") << "date"
                                              << "{yyyy}年{m}月{d}日"
                                              << "04-01-2009"
                                              << "2009年4月1日";
        QTest::newRow("fixed date in parts") << "date"
                                             << "{yy}.{mm}.{dd}"
                                             << "2009/04/01"
                                             << "09.04.01";
        // When the date cannot be split into parts, the template is given up as a whole and the
        // value is printed alone, without the template's own 年 and 月.
        QTest::newRow("date of another form") << "date"
                                              << "{yyyy}年{m}月"
                                              << "平成21年"
                                              << "平成21年";
        QTest::newRow("unknown field kept") << "date"
                                            << "{x}{}"
                                            << "2009/04/01"
                                            << "{x}2009/04/01";
        QTest::newRow("time in parts") << "time"
                                       << "{hh}時{mm}分{ss}"
                                       << "09:05:30"
                                       << "09時05分30";
        // The value is empty because number, route and stop name come from the fixed Boarding in
        // the test body.
        QTest::newRow("number") << "number"
                                << "No.{}"
                                << ""
                                << "No.47";
        // The blank inside the template is kept, although blanks also separate the words before
        // it.
        QTest::newRow("route") << "route"
                               << "系統 {}"
                               << ""
                               << "系統 123";
        QTest::newRow("stop") << "stop"
                              << "{}から"
                              << ""
                              << "中央郵便局前から";
    }

    void texts() {
        QFETCH(QString, kind);
        QFETCH(QString, tmpl);
        QFETCH(QString, value);
        QFETCH(QString, printed);
        const ReadResult r =
            readPlugin(QByteArray("[ticket]\nformat = 1\n[info]\nPrevWidth = 9\nPrevHeight = 9\n"
                                  "DatePrint = 1\nTimePrint = 1\nRoutePrint = 1\nStopPrint = 1\n"
                                  "BarcodePrint = 0\nCorpSwitch = 0\n[layout]\n") +
                       kind.toUtf8() + " 0 0 10 gothic left " + tmpl.toUtf8() + "\n");
        // Has to come before items[0] is used, since a layout that was refused may hold no item.
        QVERIFY2(r.ok, qPrintable(r.error));
        // The value fills both the date and the time, so one column serves both kinds of row.
        const Boarding b{QStringLiteral("中央郵便局前"), value, value, 123, 47, 5, -1};
        QCOMPARE(itemText(r.plugin.items[0], r.plugin, b), printed);
    }

    void companyName_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("none chosen: the first") << -1 << "ポルカノ交通";
        QTest::newRow("second") << 1 << "ポルカノ観光バス";
        // The standard plug-in has three companies, indexes 0 to 2; an index outside them falls
        // back to the first and does not give an empty name.
        QTest::newRow("past the end: the first") << 9 << "ポルカノ交通";
    }

    void companyName() {
        QFETCH(int, index);
        QFETCH(QString, name);
        // The namespace has to be written out because the test method of the same name hides the
        // function inside this class. The barcodeWord test needs it for the same reason.
        QCOMPARE(ticket::companyName(loadPlugin(kStandard).plugin, index), name);
    }

    void barcodeWord_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("returnFrom");
        QTest::addColumn<int>("route");
        QTest::addColumn<int>("stop");
        QTest::addColumn<quint64>("word");
        // Stops 1..99 take 7 bits.
        QTest::newRow("outward") << 0 << 0 << 123 << 5 << quint64((123u << 8) | 5u);
        QTest::newRow("before the return leg") << 0 << 51 << 123 << 50 << quint64((123u << 8) | 50u);
        // On the return leg stops are counted again from 1: 60 - 51 + 1 = 10. With the flag the
        // word is 31488 + 128 + 10 = 31626.
        QTest::newRow("return leg") << 0 << 51 << 123 << 60 << quint64((123u << 8) | (1u << 7) | 10u);
        // Mode 1 has no flag bit, so the route moves down to bit 7 and the stop keeps its own
        // number: 15744 + 60 = 15804.
        QTest::newRow("sequential ignores the leg") << 1 << 51 << 123 << 60 << quint64((123u << 7) | 60u);
        // A route or stop outside its range yields 0 for the whole word, not a shortened or
        // clamped number.
        QTest::newRow("route beyond its range") << 0 << 0 << 1000 << 5 << quint64(0);
        QTest::newRow("route 0") << 0 << 0 << 0 << 5 << quint64(0);
        QTest::newRow("stop beyond its range") << 0 << 0 << 123 << 100 << quint64(0);
    }

    void barcodeWord() {
        QFETCH(int, mode);
        QFETCH(int, returnFrom);
        QFETCH(int, route);
        QFETCH(int, stop);
        QFETCH(quint64, word);
        PlgInfo i = info(0, 0, 0, 0, 1, 0);
        // info sets mode 1, so the row's mode has to be put in before the call.
        i.BarcodeMode = mode;
        QCOMPARE(ticket::barcodeWord(i, returnFrom, route, int16_t(stop)), word);
    }

    // The drawn bars read back as the word: wide for 1, narrow for 0, most significant first.
    void barcodeIsDrawnAsItsBars() {
        const ReadResult r = loadPlugin(kStandard);
        QVERIFY(r.ok);
        const PlgInfo& i = r.plugin.info;
        // The place of the bars is taken from the plug-in itself, so moving them in the sample
        // does not break the scan.
        const auto bar = std::find_if(r.plugin.items.cbegin(), r.plugin.items.cend(),
                                      [](const Item& it) { return it.kind == ItemKind::Barcode; });
        QVERIFY(bar != r.plugin.items.cend());
        QImage img = blank(i.PrevWidth, i.PrevHeight);
        KX4_DrawSeiriken(kStandard, img, QStringLiteral("港"), {}, {}, 123, 4, 60, 0);
        // y2 and x2 are used as height and width from the item's corner, which puts this scan line
        // halfway down the bars.
        const int y = bar->y + bar->y2 / 2;
        QList<int> widths;
        int run = 0;
        // Goes one column past the width on purpose: a run is stored only when a light pixel
        // follows it, so a bar touching the right edge would otherwise be lost.
        for (int x = bar->x; x <= bar->x + bar->x2; ++x) {
            if (qGray(img.pixel(x, y)) < 128) {
                ++run;
            } else if (run) {
                widths.append(run);
                run = 0;
            }
        }
        // A failed comparison leaves the test here, so the minimum below is not taken from an
        // empty list when bars are expected.
        QCOMPARE(widths.size(), i.BarcodeCount);
        // Takes the thinnest bar as a 0, which needs at least one 0 among the bars; if they were
        // all wide, each would read as 0.
        const int narrow = *std::min_element(widths.cbegin(), widths.cend());
        QList<bool> read;
        for (int w : widths)
            read.append(w > narrow);
        QCOMPARE(read, barcodeBars(i, ticket::barcodeWord(i, bar->returnFrom, 123, 60)));
        // Without a wide bar the pattern would be that of the word 0, and the comparison above
        // would prove little.
        QVERIFY(read.contains(true));
    }

    void previewPanel() {
        SeirikenPreview panel;
        panel.setPreviewSize(150, 112);
        QCOMPARE(panel.size(), QSize(150, 112));
        QCOMPARE(panel.image().size(), QSize(150, 112));
        // Converts the expected image to the panel's own format, so that a difference in pixel
        // format alone does not fail the comparison.
        QCOMPARE(panel.image(), blank(150, 112).convertToFormat(panel.image().format()));
        // Draws straight into the panel's own image, which image() gives access to; the ink is
        // then seen through the panel.
        draw(kSimple, panel.image());
        QVERIFY(!inkBox(panel.image()).isEmpty());
        panel.clear();
        QVERIFY(inkBox(panel.image()).isEmpty());
        QCOMPARE(panel.MnuHideCopy()->text(), QStringLiteral("コピー(&C)"));
    }

    void copyPutsTheTicketOnTheClipboard() {
        SeirikenPreview panel;
        panel.setPreviewSize(224, 118);
        draw(kStandard, panel.image());
        // Marks the clipboard with text first. Finding no text at the end shows that the copy
        // replaced the old content and did not merely add to it.
        QApplication::clipboard()->setText(QStringLiteral("前の内容"));
        panel.show();
        // The menu has to open without blocking, because the next lines check and use it while it
        // is still on screen.
        QTest::mouseClick(&panel, Qt::RightButton, {}, QPoint(10, 10));
        QVERIFY(panel.MnuHide()->isVisible());
        panel.MnuHideCopy()->trigger();
        // Triggering the action from code does not close the menu, and an open popup would keep
        // catching input in later tests.
        panel.MnuHide()->hide();
        const QImage copied = QApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(224, 118));
        // The clipboard may hand the picture back in another pixel format, so both sides are
        // brought to RGB32 before comparing.
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32),
                 panel.image().convertToFormat(QImage::Format_RGB32));
        QVERIFY(QApplication::clipboard()->text().isEmpty());
    }

    // The two sample tickets as the preview shows them, at twice the size, for the documentation.
    void screenshots() {
        const QString dir = QStringLiteral(FB_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        const struct {
            QString path, file, stop;
            int16_t ticket, stopIndex, company;
        } shots[] = {
            {kStandard, QStringLiteral("ticket-standard.png"), QStringLiteral("市役所前"), 12, 12, 0},
            {kSimple, QStringLiteral("ticket-simple.png"), QStringLiteral("みなと公園"), 3, 3, -1}};
        for (const auto& s : shots) {
            PlgInfo i;
            QCOMPARE(KX4_GetPlgInfo(s.path, i), 1);
            QImage img(i.PrevWidth * 2, i.PrevHeight * 2, QImage::Format_RGB32);
            // With a ratio of 2 the painter still works in ticket coordinates while each unit
            // covers two pixels: the 224 x 118 ticket becomes a sharp 448 x 236 picture. It has to
            // be set before drawing.
            img.setDevicePixelRatio(2);
            img.fill(Qt::white);
            KX4_DrawSeiriken(s.path, img, s.stop, QStringLiteral("04-01-2009"), QStringLiteral("08:42:17"),
                             123, s.ticket, s.stopIndex, s.company);
            // The .png ending selects the file format, and a picture from an earlier run is
            // replaced.
            QVERIFY(img.save(dir + u'/' + s.file));
        }
    }

  private:
    // simplified() removes the line break at the end and joins repeated blanks, so the last word
    // is clean and no empty entries shift the positions.
    static QStringList fields(const QByteArray& line) {
        return QString::fromUtf8(line).simplified().split(u' ');
    }
};

// Widgets, fonts and the clipboard need a full QApplication, which this macro creates.
QTEST_MAIN(TestSeiriken)
#include "test_seiriken.moc"
