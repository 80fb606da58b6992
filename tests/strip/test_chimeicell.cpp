// The strip's rules without a window: cutting a name into cells, placing them, the substitution table,
// the face rule, the JIS conversion, the glyph printer and the sampling into dots.
#include "companion/companion.h"
#include "strip/chimeicell.h"
#include "strip/glyphprinter.h"

#include <QtTest>

using namespace chimei;

Q_DECLARE_METATYPE(chimei::CellForm)
Q_DECLARE_METATYPE(chimei::PlacedCell)
Q_DECLARE_METATYPE(chimei::Face)

namespace chimei {
char* toString(const PlacedCell& c) {
    return QTest::toString(QStringLiteral("%1 at %2").arg(c.text).arg(c.y));
}
char* toString(const CellForm& f) {
    return QTest::toString(QStringLiteral("%1 (%2, %3)%4")
                               .arg(f.printed)
                               .arg(f.ox)
                               .arg(f.oy)
                               .arg(f.transposed ? " turned" : ""));
}
} // namespace chimei

namespace {

using Cells = QList<PlacedCell>;

QString repeated(const QString& s, int n) {
    return s.repeated(n);
}

int inkCount(const QImage& cell) {
    int n = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            n += (cell.pixel(x, y) & 0xFFFFFF) == 0;
    return n;
}

QRect inkBounds(const QImage& cell) {
    QRect r;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if ((cell.pixel(x, y) & 0xFFFFFF) == 0) r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

class TestChimeiCell : public QObject {
    Q_OBJECT

  private slots:
    void layout_data();
    void layout();
    void cutMatchesCompanionByteFunctions();
    void longNamesGrowTheCanvasUpToItsBound();
    void cellForms_data();
    void cellForms();
    void faceRule_data();
    void faceRule();
    void shiftJisToJis_data();
    void shiftJisToJis();
    void samplingTakesOnlyPureBlack();
    void samplingTransposesAndClips();
    void printerFallsBackForMissingGlyphs();
    void printerFacesAndBold();
    void printerWithoutFonts();
};

void TestChimeiCell::layout_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("canvas");
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<Cells>("cells");

    QTest::newRow("empty") << "" << 2 << 0 << 192 << false << Cells{};
    QTest::newRow("one half-width") << "A" << 2 << 1 << 192 << false << Cells{{"A", 0}};
    QTest::newRow("one full-width") << "停" << 2 << 2 << 192 << false << Cells{{"停", 80}};
    QTest::newRow("ABC on itself") << "ABC" << 2 << 3 << 192 << false << Cells{{"AB", 80}, {"C", 80}};
    QTest::newRow("two, Mode 2") << "中央" << 2 << 4 << 192 << false << Cells{{"中", 48}, {"央", 112}};
    QTest::newRow("two, Mode 0") << "中央" << 0 << 4 << 192 << false << Cells{{"中", 32}, {"央", 128}};
    QTest::newRow("two, Mode 1") << "中央" << 1 << 4 << 192 << false << Cells{{"中", 32}, {"央", 128}};
    QTest::newRow("three") << "三丁目" << 2 << 6 << 192 << false
                           << Cells{{"三", 16}, {"丁", 80}, {"目", 144}};
    QTest::newRow("four") << "市役所前" << 2 << 8 << 192 << false
                          << Cells{{"市", 8}, {"役", 56}, {"所", 104}, {"前", 152}};
    QTest::newRow("five") << "中央図書館" << 2 << 10 << 192 << false
                          << Cells{{"中", 4}, {"央", 42}, {"図", 80}, {"書", 118}, {"館", 156}};
    QTest::newRow("six, not scrolled")
        << "駅前通り一丁" << 2 << 12 << 192 << false
        << Cells{{"駅", 0}, {"前", 32}, {"通", 64}, {"り", 96}, {"一", 128}, {"丁", 160}};
    // Thirteen bytes: the seventh cell would start at 192, below the canvas, and is never seen.
    QTest::newRow("thirteen bytes") << "ABCDEFGHIJKLM" << 2 << 13 << 192 << false
                                    << Cells{{"AB", 0},  {"CD", 32},  {"EF", 64},
                                             {"GH", 96}, {"IJ", 128}, {"KL", 160}};
    QTest::newRow("seven, scrolled") << "市立中央図書館" << 2 << 14 << 224 << true
                                     << Cells{{"市", 0},   {"立", 32},  {"中", 64}, {"央", 96},
                                              {"図", 128}, {"書", 160}, {"館", 192}};
    // A half-width character before full-width ones splits them between cells; each cell is passed on
    // as its two bytes decode, and the odd byte at the end is a cell of its own.
    QTest::newRow("split double-byte")
        << "Aバス" << 2 << 5 << 192 << false
        << Cells{{QString("A") + QChar(0xFFFD), 48}, {QString("o") + QChar(0xFFFD), 112}, {"X", 176}};
    // Characters the code page lacks take a whole cell each and keep their own text.
    QTest::newRow("outside code page") << "𠮷野" << 2 << 4 << 192 << false << Cells{{"𠮷", 48}, {"野", 112}};
    QTest::newRow("outside code page, split")
        << "A𠮷B" << 2 << 4 << 192 << false
        << Cells{{QString("A") + QChar(0xFFFD), 48}, {QString(QChar(0xFFFD)) + "B", 112}};
}

void TestChimeiCell::layout() {
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(int, bytes);
    QFETCH(int, canvas);
    QFETCH(bool, scrolls);
    QFETCH(Cells, cells);
    const Layout l = layoutChimei(text, int16_t(mode));
    QCOMPARE(l.byteLength, bytes);
    QCOMPARE(l.canvasHeight, canvas);
    QCOMPARE(l.scrolls, scrolls);
    QCOMPARE(l.cells, cells);
}

void TestChimeiCell::cutMatchesCompanionByteFunctions() {
    // For text the code page can write, the cells are exactly what the byte-wise string functions give.
    for (const QString& text :
         {QStringLiteral("Aバス停ｱｲ"), QStringLiteral("～ー①髙"), QStringLiteral("xyz")}) {
        QCOMPARE(byteLength(text), LenB_ASCII(text));
        const QStringList cells = cutCells(text);
        QCOMPARE(cells.size(), (LenB_ASCII(text) + 1) / 2);
        for (int k = 1; k <= cells.size(); ++k)
            QCOMPARE(cells[k - 1], MidB_ASCII(text, 2 * k - 1, 2));
    }
}

void TestChimeiCell::longNamesGrowTheCanvasUpToItsBound() {
    const Layout hundreds = layoutChimei(repeated("停", 300) + "A", 2);
    QCOMPARE(hundreds.canvasHeight, 32 * 300);
    QCOMPARE(hundreds.cells.size(), 300); // the odd byte would start at the canvas's bottom edge
    QCOMPARE(hundreds.cells.last().y, 32 * 299);

    const Layout huge = layoutChimei(repeated("停", 5000), 2);
    QCOMPARE(huge.canvasHeight, 32 * kMaxCanvasCells);
    QCOMPARE(huge.cells.size(), kMaxCanvasCells);
    QVERIFY(huge.scrolls);
}

void TestChimeiCell::cellForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontMode");
    QTest::addColumn<CellForm>("form");

    QTest::newRow("long vowel") << "ー" << 0 << CellForm{"丨", 0, 0, false};
    for (int mode : {0, 1, 2, 3, 4}) {
        const int ox = (mode == 0 || mode == 2) ? 1 : 0;
        QTest::addRow("申 FontMode %d", mode) << "申" << mode << CellForm{"申", ox, 0, false};
        QTest::addRow("山 FontMode %d", mode) << "山" << mode << CellForm{"山", ox, 0, false};
    }
    for (QChar c : QStringLiteral("（）『』〔〕「」［］＜＞｛｝〈〉《》【】～＝→←⇒⇔"))
        QTest::addRow("turned U+%04X", c.unicode()) << QString(c) << 0 << CellForm{QString(c), 0, 0, true};
    QTest::newRow("full stop") << "。" << 0 << CellForm{"。", 10, -10, false};
    QTest::newRow("comma") << "、" << 3 << CellForm{"、", 10, -10, false};
    QTest::newRow("half-width pair") << "()" << 0 << CellForm{"()", 0, 0, false};
    QTest::newRow("half-width bracket") << "(" << 0 << CellForm{"(", 0, 0, false};
    QTest::newRow("wave dash as the codec gives it") << "～" << 1 << CellForm{"～", 0, 0, true};
    QTest::newRow("plain kanji") << "停" << 0 << CellForm{"停", 0, 0, false};
}

void TestChimeiCell::cellForms() {
    QFETCH(QString, text);
    QFETCH(int, fontMode);
    QFETCH(CellForm, form);
    QCOMPARE(cellForm(text, int16_t(fontMode)), form);
}

void TestChimeiCell::faceRule_data() {
    QTest::addColumn<int>("fontMode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Face>("face");
    const Face G = Face::Gothic, M = Face::Mincho;
    const struct {
        const char* text;
        Face byMode[5];
    } rows[] = {
        {"停", {G, M, G, M, M}}, // kanji
        {"亜", {G, M, G, M, M}}, // 0x889F, the first kanji
        {"ゑ", {G, M, M, G, M}}, // kana, below the kanji
        {"A", {G, M, G, M, M}},  // a single-byte character counts with the kanji
        {"ｱ", {G, M, G, M, M}},  // half-width katakana too
        {"０", {G, M, M, G, G}}, // 0x824F, first full-width digit
        {"Ａ", {G, M, M, G, G}}, // full-width Latin letter
        {"ｚ", {G, M, M, G, G}}, // 0x829A, last full-width letter
        {"ぁ", {G, M, M, G, M}}, // 0x829F, just past them
        {"丨", {G, M, G, M, M}}, // the long vowel mark's substitute lies in the vendor rows
        {"𠮷", {G, M, G, M, M}}, // outside the code page: counted with the kanji
    };
    for (const auto& r : rows)
        for (int mode = 0; mode < 5; ++mode)
            QTest::addRow("%s FontMode %d", r.text, mode)
                << mode << QString::fromUtf8(r.text) << r.byMode[mode];
    QTest::newRow("FontMode 7") << 7 << "あ" << G;
    QTest::newRow("FontMode -1") << -1 << "あ" << G;
}

void TestChimeiCell::faceRule() {
    QFETCH(int, fontMode);
    QFETCH(QString, text);
    QFETCH(Face, face);
    QCOMPARE(faceFor(int16_t(fontMode), cellCode(text)), face);
}

void TestChimeiCell::shiftJisToJis_data() {
    QTest::addColumn<int>("sjis");
    QTest::addColumn<int>("jis");
    QTest::newRow("ideographic space") << 0x8140 << 0x2121;
    QTest::newRow("before the gap at 7F") << 0x817E << 0x215F;
    QTest::newRow("after the gap at 7F") << 0x8180 << 0x2160;
    QTest::newRow("last of an odd row") << 0x819E << 0x217E;
    QTest::newRow("first of an even row") << 0x819F << 0x2221;
    QTest::newRow("first kanji") << 0x889F << 0x3021;
    QTest::newRow("last of lead 9F") << 0x9FFC << 0x5E7E;
    QTest::newRow("lead E0") << 0xE040 << 0x5F21;
    QTest::newRow("last of the table") << 0xEAA4 << 0x7426;
    QTest::newRow("vendor rows") << 0xFA68 << 0;
    QTest::newRow("not a lead byte") << 0xA0A0 << 0;
    QTest::newRow("bad trail") << 0x887F << 0;
}

void TestChimeiCell::shiftJisToJis() {
    QFETCH(int, sjis);
    QFETCH(int, jis);
    QCOMPARE(int(chimei::shiftJisToJis(uint16_t(sjis))), jis);
}

void TestChimeiCell::samplingTakesOnlyPureBlack() {
    QImage glyph = GlyphPrinter::blankCell();
    glyph.setPixel(0, 0, qRgb(0, 0, 0));
    glyph.setPixel(15, 15, qRgb(0, 0, 0));
    glyph.setPixel(5, 5, qRgb(0x40, 0x40, 0x40)); // dark grey: no dot
    glyph.setPixel(6, 6, qRgb(1, 0, 0));          // all but black: no dot
    QImage canvas(37, 192, QImage::Format_RGB32);
    canvas.fill(qRgb(0x80, 0x80, 0x80));
    const QImage before = canvas;
    sampleGlyph(glyph, false, canvas, 2, 80, qRgb(255, 192, 128));
    QList<QPoint> dots;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != before.pixel(x, y)) dots.append({x, y});
    QCOMPARE(dots, (QList<QPoint>{{2, 80}, {32, 110}}));
    QCOMPARE(canvas.pixel(2, 80), qRgb(255, 192, 128));
}

void TestChimeiCell::samplingTransposesAndClips() {
    QImage glyph = GlyphPrinter::blankCell();
    glyph.setPixel(3, 1, qRgb(0, 0, 0));
    glyph.setPixel(15, 0, qRgb(0, 0, 0));
    QImage canvas(37, 192, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    sampleGlyph(glyph, true, canvas, 2, 0, qRgb(0, 0, 0));
    QCOMPARE(inkCount(canvas), 2);
    QCOMPARE(canvas.pixel(2 + 2, 6) & 0xFFFFFF, 0u); // (3, 1) turned to (1, 3)
    QCOMPARE(canvas.pixel(2, 30) & 0xFFFFFF, 0u);    // (15, 0) turned to (0, 15)
    // Dots beyond the canvas's edges are dropped, never written.
    canvas.fill(Qt::white);
    sampleGlyph(glyph, false, canvas, 2, 191, qRgb(0, 0, 0));
    QCOMPARE(inkCount(canvas), 1); // (15, 0) lands on the last row; (3, 1) would be below it
    canvas.fill(Qt::white);
    sampleGlyph(glyph, false, canvas, -28, 0, qRgb(0, 0, 0));
    QCOMPARE(inkCount(canvas), 1); // (15, 0) lands at (2, 0); (3, 1) would be left of the canvas
    QCOMPARE(canvas.pixel(2, 0) & 0xFFFFFF, 0u);
}

void TestChimeiCell::printerFallsBackForMissingGlyphs() {
    GlyphPrinter printer;
    QVERIFY(printer.hasBitmapFonts());
    QImage cell;

    // 丨 is not in the 16-dot faces: it comes from the outline font, as one upright stroke.
    printer.print(cell, "丨", Face::Gothic, false, 0, 0);
    const QRect bar = inkBounds(cell);
    QVERIFY2(bar.width() <= 2 && bar.height() >= 12,
             qPrintable(QString("bar %1x%2").arg(bar.width()).arg(bar.height())));

    // A character that no font has shows as the geta mark.
    QImage geta;
    printer.print(geta, "〓", Face::Gothic, false, 0, 0);
    printer.print(cell, "𠮷", Face::Gothic, false, 0, 0);
    QVERIFY(inkCount(geta) > 0);
    QCOMPARE(cell, geta);

    // The undecodable half of a split character draws nothing; the half-width letter beside it is kept.
    QImage a;
    printer.print(a, "A", Face::Gothic, false, 0, 0);
    printer.print(cell, QString("A") + QChar(0xFFFD), Face::Gothic, false, 0, 0);
    QCOMPARE(cell, a);
    QVERIFY(inkBounds(a).right() < 8);

    // The tilde is a tilde, not the overline that JIS X 0201 has at that code.
    printer.print(cell, "~", Face::Gothic, false, 0, 0);
    QVERIFY(inkBounds(cell).top() >= 2);

    // Every pixel is pure black or pure white, outline fallback included, so sampling sees clean pixels.
    for (const QString& t : {QStringLiteral("丨"), QStringLiteral("①"), QStringLiteral("停")}) {
        printer.print(cell, t, Face::Mincho, true, 0, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb p = cell.pixel(x, y) & 0xFFFFFF;
                QVERIFY(p == 0 || p == 0xFFFFFF);
            }
    }
}

void TestChimeiCell::printerFacesAndBold() {
    GlyphPrinter printer;
    QImage gothic, mincho, bold, shifted;
    printer.print(gothic, "バ", Face::Gothic, false, 0, 0);
    printer.print(mincho, "バ", Face::Mincho, false, 0, 0);
    printer.print(bold, "バ", Face::Gothic, true, 0, 0);
    QVERIFY(gothic != mincho);
    QVERIFY(inkCount(bold) > inkCount(gothic));
    // What is printed past the cell's edge is lost.
    printer.print(shifted, "バ", Face::Gothic, false, 10, -10);
    QCOMPARE(inkBounds(shifted).left(), inkBounds(gothic).left() + 10);
    QVERIFY(inkCount(shifted) < inkCount(gothic));
}

void TestChimeiCell::printerWithoutFonts() {
    // Without the bitmap fonts every character still prints from the outline fonts.
    FontFiles outlineOnly = FontFiles::system();
    outlineOnly.kanjiGothic = outlineOnly.halfWidth = outlineOnly.halfWidthLatin = "/nonexistent/x.pcf.gz";
    GlyphPrinter fallback(outlineOnly);
    QVERIFY(!fallback.hasBitmapFonts());
    QImage cell;
    fallback.print(cell, "停", Face::Gothic, false, 0, 0);
    QVERIFY(inkCount(cell) > 20);

    // Without any font the cell stays blank.
    GlyphPrinter none(FontFiles{});
    none.print(cell, "停A", Face::Mincho, true, 0, 0);
    QCOMPARE(inkCount(cell), 0);
}

QTEST_GUILESS_MAIN(TestChimeiCell)
#include "test_chimeicell.moc"
