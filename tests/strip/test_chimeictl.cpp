// The stop-name strip as the board holds it: names drawn as dots (checked by their pixels), the
// properties and their storage, and the scroll stepped on a fake clock.
#include "companion/colorref.h"
#include "companion/platform.h"
#include "strip/ChimeiCtl_B.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace chimei;

namespace {

constexpr int32_t kFore = 0x80C0FF;
constexpr int32_t kBack = 0x404040;

QRgb rgb(int32_t ref) {
    return platform::fromColorRef(ref).rgb();
}

// The canvas pixels that are dots.
QList<QPoint> dotsOf(const QImage& canvas, int32_t fore = kFore) {
    QList<QPoint> dots;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) == rgb(fore)) dots.append({x, y});
    return dots;
}

QRect boundsOf(const QList<QPoint>& dots) {
    QRect r;
    for (const QPoint& p : dots)
        r |= QRect(p, QSize(1, 1));
    return r;
}

// The dots of one cell at the top of a fresh strip, in glyph pixels (0..15).
QList<QPoint> glyphDots(const QString& text, int16_t fontMode = 0) {
    ChimeiCtl_B s;
    s.setFontMode(fontMode);
    int32_t x = 0, y = 0;
    QString t = text;
    s.DrawDot16(x, y, t);
    QList<QPoint> out;
    for (const QPoint& p : dotsOf(s.canvasImage()))
        out.append(p / 2);
    return out;
}

// A strip on a clock that only moves when the test says so.
struct ClockedStrip {
    std::unique_ptr<ChimeiCtl_B> strip = std::make_unique<ChimeiCtl_B>();
    qint64 t = 0;
    ClockedStrip() {
        strip->setScrollClock([this] { return t; });
    }
    ChimeiCtl_B* operator->() { return strip.get(); }
    void at(qint64 ms) {
        t = ms;
        strip->advanceScroll();
    }
    // Moves the clock on in frame-sized ticks, as the timer would.
    void run(qint64 ms) {
        for (qint64 end = t + ms; t < end;)
            at(std::min(end, t + 16));
    }
};

const QString kSeven = QStringLiteral("市立中央図書館");        // 7 cells: a 224-pixel canvas
const QString kSix = QStringLiteral("駅前通り一丁");            // 6 cells: fits
const QString kLong = QStringLiteral("県立総合運動公園北口前"); // 11 cells

} // namespace

class TestChimeiCtl : public QObject {
    Q_OBJECT

  private slots:
    void emptyTextLeavesBlankStrip();
    void cellsLandWhereTheLayoutPuts_data();
    void cellsLandWhereTheLayoutPuts();
    void threeHalfWidthDrawnOnThemselves();
    void longNamesScrollAndShortOnesStay();
    void verticalForms();
    void facesChosenByCode();
    void drawDot16HandsBackTheSubstitute();
    void badNamesNeverCrash();
    void colours();
    void newInstanceAndStoredProperties();
    void settersReportChanges();
    void appearanceResizesTheViewport();
    void scrollStepSize_data();
    void scrollStepSize();
    void speedZeroBecomesOne();
    void pauseBeforeEveryPass();
    void newNameDuringScroll();
    void emptyNameLeavesScrollRunning();
    void nameSetWhileDrawingIsKept();
    void appearanceOneStartsPassesLower();
    void blockedProgramHoldsTheScroll();
    void quitWhileScrolling();
};

void TestChimeiCtl::emptyTextLeavesBlankStrip() {
    ChimeiCtl_B s;
    s.SetChimei("停留所");
    QVERIFY(!dotsOf(s.canvasImage()).isEmpty());
    s.SetChimei("");
    QCOMPARE(s.canvasTop(), 0);
    QCOMPARE(s.canvasImage().height(), 192);
    QVERIFY(dotsOf(s.canvasImage()).isEmpty());
    QCOMPARE(s.canvasImage().pixel(10, 10), rgb(kBack));
}

void TestChimeiCtl::cellsLandWhereTheLayoutPuts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("tops");
    QTest::newRow("one full-width") << "┼" << 2 << QList<int>{80};
    QTest::newRow("one half-width") << "|" << 2 << QList<int>{0};
    QTest::newRow("two, Mode 2") << "┼┼" << 2 << QList<int>{48, 112};
    QTest::newRow("two, Mode 0") << "┼┼" << 0 << QList<int>{32, 128};
    QTest::newRow("five") << "┼┼┼┼┼" << 2 << QList<int>{4, 42, 80, 118, 156};
    QTest::newRow("thirteen bytes") << "||||||||||||A" << 2 << QList<int>{0, 32, 64, 96, 128, 160};
}

void TestChimeiCtl::cellsLandWhereTheLayoutPuts() {
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QList<int>, tops);
    ChimeiCtl_B s;
    s.setMode(int16_t(mode));
    s.SetChimei(text);
    QCOMPARE(s.canvasTop(), 0);
    QCOMPARE(s.canvasImage().height(), 192);
    const QList<QPoint> dots = dotsOf(s.canvasImage());
    for (int top : tops) {
        // Every cell's dots stay in its 31 x 31 footprint from column 2, one pixel of ground between them.
        QList<QPoint> cell;
        for (const QPoint& p : dots)
            if (p.y() >= top && p.y() < top + 31) cell.append(p);
        QVERIFY2(!cell.isEmpty(), qPrintable(QString("no dots at %1").arg(top)));
        for (const QPoint& p : cell)
            QVERIFY(p.x() % 2 == 0 && (p.y() - top) % 2 == 0);
        QVERIFY(QRect(2, top, 31, 31).contains(boundsOf(cell)));
    }
    int inFootprints = 0;
    for (const QPoint& p : dots)
        for (int top : tops)
            inFootprints += p.y() >= top && p.y() < top + 31;
    QCOMPARE(inFootprints, dots.size());
    if (text == "┼") QCOMPARE(boundsOf(dots), QRect(QPoint(2, 80), QPoint(32, 110))); // a full cell of dots
}

void TestChimeiCtl::threeHalfWidthDrawnOnThemselves() {
    ChimeiCtl_B abc, expected;
    abc.SetChimei("ABC");
    expected.SetChimei("AB");
    int32_t x = 2, y = 80;
    QString c = "C";
    expected.DrawDot16(x, y, c);
    QCOMPARE(abc.canvasImage(), expected.canvasImage());
}

void TestChimeiCtl::longNamesScrollAndShortOnesStay() {
    ClockedStrip s;
    s->SetChimei(kSix);
    QVERIFY(!s->isScrolling());
    QCOMPARE(s->canvasTop(), 0);

    s->SetChimei(kSeven);
    QVERIFY(s->isScrolling());
    QCOMPARE(s->canvasImage().height(), 224);
    QCOMPARE(s->canvasTop(), s->viewportSize().height()); // waits below the column
    QCOMPARE(boundsOf(dotsOf(s->canvasImage())).bottom() > 192, true);
}

void TestChimeiCtl::verticalForms() {
    // The long vowel mark stands upright: one column of dots down the cell.
    const QRect bar = boundsOf(glyphDots("ー"));
    QVERIFY(bar.width() == 1 && bar.height() >= 12);

    // The opening bracket turns into an arch open at the bottom: dots across the middle at the top,
    // at both sides at the bottom, none in the bottom middle.
    const QList<QPoint> arch = glyphDots("（");
    const QRect a = boundsOf(arch);
    bool topMiddle = false, bottomLeft = false, bottomRight = false, bottomMiddle = false;
    for (const QPoint& p : arch) {
        const bool middle = p.x() > a.left() + a.width() / 4 && p.x() < a.right() - a.width() / 4;
        if (p.y() == a.top() && middle) topMiddle = true;
        if (p.y() >= a.bottom() - 1 && p.x() <= a.left() + 1) bottomLeft = true;
        if (p.y() >= a.bottom() - 1 && p.x() >= a.right() - 1) bottomRight = true;
        if (p.y() > a.center().y() && middle) bottomMiddle = true;
    }
    QVERIFY(topMiddle && bottomLeft && bottomRight && !bottomMiddle);
    QVERIFY(a.width() > a.height());

    // The arrow points down: its widest row (the head) lies below its narrow shaft.
    const QList<QPoint> arrow = glyphDots("→");
    const QRect r = boundsOf(arrow);
    QVERIFY(r.height() > r.width());
    QMap<int, int> widthByRow;
    for (const QPoint& p : arrow)
        widthByRow[p.y()]++;
    int widestRow = r.top();
    for (auto it = widthByRow.begin(); it != widthByRow.end(); ++it)
        if (it.value() > widthByRow[widestRow]) widestRow = it.key();
    QVERIFY(widestRow > r.center().y());
    QCOMPARE(widthByRow[r.top()], 1);

    // The full stop sits in the upper right of its cell.
    const QRect stop = boundsOf(glyphDots("。"));
    QVERIFY2(
        stop.left() >= 8 && stop.bottom() < 8,
        qPrintable(QString("%1,%2 %3x%4").arg(stop.x()).arg(stop.y()).arg(stop.width()).arg(stop.height())));
}

void TestChimeiCtl::facesChosenByCode() {
    // The strip's dots are those of each cell printed in the face its code calls for.
    auto expected = [](const QString& name, const QList<Face>& faces) {
        GlyphPrinter printer;
        QImage canvas(37, 192, QImage::Format_RGB32);
        canvas.fill(rgb(kBack));
        const Layout layout = layoutChimei(name, 2);
        QImage cell;
        for (int i = 0; i < layout.cells.size(); ++i) {
            printer.print(cell, layout.cells[i].text, faces[i], false, 0, 0);
            sampleGlyph(cell, false, canvas, 2, layout.cells[i].y, rgb(kFore));
        }
        return canvas;
    };
    const struct {
        int16_t fontMode;
        QString name;
        QList<Face> faces;
    } cases[] = {
        {2, "バス停", {Face::Mincho, Face::Mincho, Face::Gothic}},
        {3, "バス停", {Face::Gothic, Face::Gothic, Face::Mincho}},
        {4, "Ａバ", {Face::Gothic, Face::Mincho}},
        {1, "Ａバ", {Face::Mincho, Face::Mincho}},
    };
    for (const auto& c : cases) {
        ChimeiCtl_B s;
        s.setFontMode(c.fontMode);
        s.SetChimei(c.name);
        QCOMPARE(s.canvasImage(), expected(c.name, c.faces));
    }
    // The faces really differ for these characters, so the comparison above tells them apart.
    QVERIFY(expected("バス停", {Face::Mincho, Face::Mincho, Face::Gothic}) !=
            expected("バス停", {Face::Gothic, Face::Gothic, Face::Gothic}));
    // (The 16-dot faces share their full-width digits and letters, so Ａ looks alike in both.)
    QVERIFY(expected("Ａバ", {Face::Gothic, Face::Mincho}) != expected("Ａバ", {Face::Gothic, Face::Gothic}));

    // Bold follows FontBold.
    ChimeiCtl_B regular, bold;
    bold.setFontBold(true);
    regular.SetChimei("停");
    bold.SetChimei("停");
    QVERIFY(dotsOf(bold.canvasImage()).size() > dotsOf(regular.canvasImage()).size());
}

void TestChimeiCtl::drawDot16HandsBackTheSubstitute() {
    ChimeiCtl_B s;
    int32_t x = 2, y = 0;
    QString text = "ー";
    s.DrawDot16(x, y, text);
    QCOMPARE(text, QString("丨"));
    QString empty;
    s.SetChimei("");
    s.DrawDot16(x, y, empty);
    QVERIFY(dotsOf(s.canvasImage()).isEmpty());
}

void TestChimeiCtl::badNamesNeverCrash() {
    ClockedStrip s;
    // A half-width letter before full-width ones: the letter is drawn, the split halves give nothing
    // more than their bytes decode to.
    s->SetChimei("Aバス");
    QVERIFY(!dotsOf(s->canvasImage()).isEmpty());

    // Hundreds of characters: the canvas grows with the name, up to its bound.
    s->SetChimei(QString("停").repeated(600));
    QCOMPARE(s->canvasImage().height(), 32 * 600);
    QVERIFY(boundsOf(dotsOf(s->canvasImage())).bottom() > 32 * 599);
    s->SetChimei(QString("停").repeated(20000));
    QCOMPARE(s->canvasImage().height(), 32 * kMaxCanvasCells);
    QVERIFY(s->isScrolling());

    // A character the code page lacks takes a full-width cell and shows the geta mark when no font has it.
    ChimeiCtl_B foreign, geta;
    foreign.SetChimei("𠮷野");
    geta.SetChimei("〓野");
    QCOMPARE(foreign.canvasImage(), geta.canvasImage());
    foreign.SetChimei(QString::fromUtf8("\xF0\x9F\x9A\x8F") + "前"); // bus stop emoji
    QVERIFY(!dotsOf(foreign.canvasImage()).isEmpty());
}

void TestChimeiCtl::colours() {
    ChimeiCtl_B s;
    s.setForeColor(0x0000FF);
    s.setBackColor(0x00FF00);
    s.SetChimei("停");
    QVERIFY(!dotsOf(s.canvasImage(), 0x0000FF).isEmpty());
    QCOMPARE(s.canvasImage().pixel(0, 0), rgb(0x00FF00));

    // New dots take a new ForeColor; the name already drawn keeps its dots until it is drawn again.
    s.setForeColor(0xFF0000);
    QVERIFY(dotsOf(s.canvasImage(), 0xFF0000).isEmpty());
    s.SetChimei("停");
    QVERIFY(!dotsOf(s.canvasImage(), 0xFF0000).isEmpty());

    // BackColor clears the strip until the next name.
    s.setBackColor(0x123456);
    QVERIFY(dotsOf(s.canvasImage(), 0xFF0000).isEmpty());
    QCOMPARE(s.canvasImage().pixel(16, 90), rgb(0x123456));

    // The strip on screen: viewport and canvas in the ground colour, dots on the canvas.
    s.SetChimei("停");
    const QImage shot = s.grab().toImage();
    QCOMPARE(shot.pixel(10, 10), rgb(0x123456));
    QCOMPARE(shot.pixel(30, 180), rgb(0x123456));
    QVERIFY(!dotsOf(shot, 0xFF0000).isEmpty());
}

void TestChimeiCtl::newInstanceAndStoredProperties() {
    ChimeiCtl_B s;
    QCOMPARE(s.BackColor(), 0x404040);
    QCOMPARE(s.ForeColor(), 0x80C0FF);
    QCOMPARE(s.Speed(), int16_t(5));
    QCOMPARE(s.ScrollStartWait(), 1500);
    QCOMPARE(s.Mode(), int16_t(2));
    QCOMPARE(s.Appearance(), int16_t(1));
    QCOMPARE(s.FontMode(), int16_t(0));
    QCOMPARE(s.FontBold(), false);
    QCOMPARE(s.size(), QSize(35, 192));
    QCOMPARE(s.viewportSize(), QSize(36, 192));

    // A new strip stores only its two colours; the rest are the defaults.
    PropertyBag fresh;
    s.WriteProperties(fresh);
    QCOMPARE(fresh.size(), 2);
    QCOMPARE(fresh.ReadProperty("BackColor").toInt(), 0x404040);
    QCOMPARE(fresh.ReadProperty("ForeColor").toInt(), 0x80C0FF);

    // The board's strip is stored with its dot colour and a flat viewport, keys in any case.
    PropertyBag board;
    board.WriteProperty("forecolor", 0x80C0FF);
    board.WriteProperty("appearance", 0);
    ChimeiCtl_B onBoard;
    onBoard.ReadProperties(board);
    QCOMPARE(onBoard.BackColor(), 0x808080);
    QCOMPARE(onBoard.ForeColor(), 0x80C0FF);
    QCOMPARE(onBoard.Appearance(), int16_t(0));
    QCOMPARE(onBoard.Speed(), int16_t(5));
    QCOMPARE(onBoard.ScrollStartWait(), 1500);
    QCOMPARE(onBoard.viewportSize(), QSize(36, 192)); // loading sets the border only
    QCOMPARE(onBoard.canvasImage().pixel(0, 0), rgb(0x808080));

    // Every value survives a round trip; values at their defaults are left out.
    ChimeiCtl_B custom;
    custom.setBackColor(0x010203);
    custom.setForeColor(0x040506);
    custom.setSpeed(2000);
    custom.setScrollStartWait(0);
    custom.setMode(0);
    custom.setAppearance(0);
    custom.setFontMode(4);
    custom.setFontBold(true);
    PropertyBag bag;
    custom.WriteProperties(bag);
    QCOMPARE(bag.size(), 8);
    ChimeiCtl_B copy;
    copy.ReadProperties(bag);
    QCOMPARE(copy.BackColor(), 0x010203);
    QCOMPARE(copy.ForeColor(), 0x040506);
    QCOMPARE(copy.Speed(), int16_t(2000));
    QCOMPARE(copy.ScrollStartWait(), 0);
    QCOMPARE(copy.Mode(), int16_t(0));
    QCOMPARE(copy.Appearance(), int16_t(0));
    QCOMPARE(copy.FontMode(), int16_t(4));
    QCOMPARE(copy.FontBold(), true);
    PropertyBag defaults;
    ChimeiCtl_B atDefaults;
    atDefaults.ReadProperties(PropertyBag{});
    atDefaults.WriteProperties(defaults);
    QCOMPARE(defaults.size(), 0);
}

void TestChimeiCtl::settersReportChanges() {
    ChimeiCtl_B s;
    QSignalSpy spy(&s, &ChimeiCtl_B::propertyChanged);
    s.setBackColor(1);
    s.setForeColor(2);
    s.setSpeed(3);
    s.setScrollStartWait(4);
    s.setMode(5);
    s.setAppearance(0);
    s.setFontMode(6);
    s.setFontBold(true);
    QStringList keys;
    for (const QList<QVariant>& args : spy)
        keys << args.at(0).toString();
    QCOMPARE(keys, (QStringList{"BackColor", "ForeColor", "Speed", "ScrollStartWait", "Mode", "Appearance",
                                "FontMode", "FontBold"}));
    // Setting a value a property already has changes nothing and reports nothing.
    s.SetChimei("停");
    spy.clear();
    s.setBackColor(1);
    s.setAppearance(0);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!dotsOf(s.canvasImage(), 2).isEmpty());
}

void TestChimeiCtl::appearanceResizesTheViewport() {
    ChimeiCtl_B s;
    s.SetChimei("停");
    s.setAppearance(0);
    QCOMPARE(s.viewportSize(), QSize(35, 185));
    QVERIFY(dotsOf(s.canvasImage()).isEmpty()); // the canvas took its ground again
    s.setAppearance(1);
    QCOMPARE(s.viewportSize(), QSize(37, 195));
    s.setAppearance(3);
    QCOMPARE(s.viewportSize(), QSize(37, 195));
}

void TestChimeiCtl::scrollStepSize_data() {
    QTest::addColumn<int>("speed");
    QTest::addColumn<double>("perStep");
    QTest::newRow("Speed 1") << 1 << 0.005;
    QTest::newRow("Speed 5") << 5 << 0.025;
    QTest::newRow("Speed 2000") << 2000 << 10.0;
}

void TestChimeiCtl::scrollStepSize() {
    QFETCH(int, speed);
    QFETCH(double, perStep);
    ClockedStrip s;
    s->setSpeed(int16_t(speed));
    s->SetChimei(kSeven);
    s.at(1500); // the pause ends: the canvas starts at the viewport's height
    QCOMPARE(s->scrollPosition(), 192.0);
    s.at(1501);
    QCOMPARE(s->scrollPosition(), 192.0 - perStep);
    s.at(1530); // 30 steps in one frame
    QVERIFY(qAbs(s->scrollPosition() - (192.0 - 30 * perStep)) < 1e-9);
    QCOMPARE(s->canvasTop(), int(std::lround(192.0 - 30 * perStep)));
    // Fractions of a pixel add up rather than being lost.
    if (speed == 1) {
        s.run(1000);
        QCOMPARE(s->canvasTop(), 192 - 5);
    }
}

void TestChimeiCtl::speedZeroBecomesOne() {
    ClockedStrip s;
    s->setSpeed(0);
    s->SetChimei(kSeven);
    QSignalSpy spy(s.strip.get(), &ChimeiCtl_B::propertyChanged);
    s.at(1000);
    QCOMPARE(s->Speed(), int16_t(0)); // still pausing
    s.at(1500);
    QCOMPARE(s->Speed(), int16_t(1));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("Speed"));
    s.at(1700);
    QVERIFY(s->scrollPosition() < 192.0);
}

void TestChimeiCtl::pauseBeforeEveryPass() {
    ClockedStrip s;
    s->setSpeed(2000);    // 10 pixels a step
    s->SetChimei(kSeven); // a pass ends when top + 224 <= -192: after 61 steps
    s.at(1499);
    QCOMPARE(s->canvasTop(), 192);
    s.at(1500);
    s.at(1560);
    QCOMPARE(s->canvasTop(), 192 - 600);
    s.at(1561); // the pass ends: back below the column, pausing again
    QCOMPARE(s->canvasTop(), 192);
    s->setScrollStartWait(3000); // read at the next pause; this one keeps its 1500
    s.at(1561 + 1499);
    QCOMPARE(s->canvasTop(), 192);
    s.at(1561 + 1501);
    QCOMPARE(s->canvasTop(), 182);
    s.run(60);
    QCOMPARE(s->canvasTop(), 192); // second pass over, third pause of 3000 ms
    const qint64 pauseStart = 1561 + 1500 + 61;
    s.at(pauseStart + 2999);
    QCOMPARE(s->canvasTop(), 192);
    s.at(pauseStart + 3001);
    QCOMPARE(s->canvasTop(), 182);

    // No pause at all with ScrollStartWait 0; a negative wait counts as none.
    for (int32_t wait : {0, -5}) {
        ClockedStrip z;
        z->setSpeed(2000);
        z->setScrollStartWait(wait);
        z->SetChimei(kSeven);
        z.at(1);
        QCOMPARE(z->canvasTop(), 182);
        z.at(62);
        QCOMPARE(z->canvasTop(), 182); // passed the end at step 61 and moved on at once
    }
}

void TestChimeiCtl::newNameDuringScroll() {
    ClockedStrip s;
    s->setScrollStartWait(0);
    s->setSpeed(200);
    s->SetChimei(kLong);
    s.run(100);
    QVERIFY(s->canvasTop() < 192);

    // A six-character name ends the scroll and stays at the top.
    s->SetChimei(kSix);
    QVERIFY(!s->isScrolling());
    QCOMPARE(s->canvasTop(), 0);
    s.run(500);
    QCOMPARE(s->canvasTop(), 0);
    ChimeiCtl_B still;
    still.SetChimei(kSix);
    QCOMPARE(s->canvasImage(), still.canvasImage());

    // A long name during a scroll starts its own from the bottom, after its pause.
    s->setScrollStartWait(500);
    s->SetChimei(kLong);
    s.run(300);
    s->SetChimei(kSeven);
    QVERIFY(s->isScrolling());
    QCOMPARE(s->canvasImage().height(), 224);
    s.run(400);
    QCOMPARE(s->canvasTop(), 192); // still pausing: the old name's progress is gone
    s.run(200);
    QVERIFY(s->canvasTop() < 192);

    // Stopping for shut-down puts the canvas back at the top.
    s->stopScroll();
    QVERIFY(!s->isScrolling());
    QCOMPARE(s->canvasTop(), 0);
    s.run(100);
    QCOMPARE(s->canvasTop(), 0);
}

void TestChimeiCtl::emptyNameLeavesScrollRunning() {
    ClockedStrip s;
    s->setScrollStartWait(0);
    s->setSpeed(200);
    s->SetChimei(kLong);
    s.run(50);
    s->SetChimei("");
    QCOMPARE(s->canvasTop(), 0);
    QVERIFY(s->isScrolling());
    s.run(20);
    QCOMPARE(s->canvasTop(), 192 - 70); // the blank canvas goes on moving
    QVERIFY(dotsOf(s->canvasImage()).isEmpty());
}

void TestChimeiCtl::nameSetWhileDrawingIsKept() {
    // SetChimei lets pending events run before and after it draws. A short name set by such an event
    // after the long one was drawn is what stays, and the long one does not start scrolling over it.
    ClockedStrip s;
    int fired = 0;
    std::function<void()> tick = [&] {
        if (++fired == 1)
            QTimer::singleShot(0, s.strip.get(), tick); // runs when the strip processes events again
        else
            s->SetChimei(kSix);
    };
    QTimer::singleShot(0, s.strip.get(), tick);
    s->SetChimei(kLong);
    QCOMPARE(fired, 2);
    QVERIFY(!s->isScrolling());
    QCOMPARE(s->canvasTop(), 0);
    QCOMPARE(s->text(), kSix);
    QCOMPARE(s->canvasImage().height(), 192);
}

void TestChimeiCtl::appearanceOneStartsPassesLower() {
    ClockedStrip s;
    PropertyBag board;
    board.WriteProperty("Appearance", 0);
    s->ReadProperties(board); // as on the board: a flat border and the 192-pixel viewport
    s->setSpeed(2000);
    s->setScrollStartWait(0);
    s->SetChimei(kSeven);
    s.at(1);
    QCOMPARE(s->canvasTop(), 182);

    s->setAppearance(1);
    QCOMPARE(s->viewportSize().height(), 195);
    // This pass now ends at top + 224 <= -195: after 62 steps (a 192 viewport needed 61), then the next
    // starts 195 down.
    s.at(61);
    QCOMPARE(s->canvasTop(), 192 - 610);
    s.at(62);
    QCOMPARE(s->canvasTop(), 195);
    s.at(63);
    QCOMPARE(s->canvasTop(), 185);
}

void TestChimeiCtl::blockedProgramHoldsTheScroll() {
    // While the program is busy elsewhere the name stands still; it does not jump on afterwards.
    ClockedStrip s;
    s->setScrollStartWait(0);
    s->setSpeed(200); // one pixel a step
    s->SetChimei(kLong);
    s.at(10);
    QCOMPARE(s->canvasTop(), 182);
    s.at(10 + 3000);
    QCOMPARE(s->canvasTop(), 182 - ChimeiCtl_B::kMaxCatchUpMs);
}

void TestChimeiCtl::quitWhileScrolling() {
    // On the real clock and timer: the name moves while the event loop runs, and the program can end
    // (the strip destroyed, the loop left) in the middle of a pass.
    auto* s = new ChimeiCtl_B;
    s->show();
    s->setScrollStartWait(0);
    s->setSpeed(2000);
    s->SetChimei(kLong);
    QTRY_VERIFY_WITH_TIMEOUT(s->canvasTop() < 0, 5000);
    QVERIFY(s->isScrolling());
    QEventLoop loop;
    QTimer::singleShot(50, s, [&] {
        s->SetChimei("");
        s->deleteLater();
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
    });
    QPointer<ChimeiCtl_B> watch(s);
    loop.exec();
    QVERIFY(watch.isNull());
}

QTEST_MAIN(TestChimeiCtl)
#include "test_chimeictl.moc"
