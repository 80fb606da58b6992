// The digit cell as a widget: what its face lights, its setter limits, stored properties, the lamp test
// and the settings dialog.
#include "companion/colorref.h"
#include "companion/dialogscript.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Colours carry red in the low byte, so 0x0000C0 is red where a QRgb would read it as blue. The
// three must differ from each other, because the helpers tell background, unlit and lit pixels
// apart by exact match.
constexpr int32_t kBack = 0x202020;
constexpr int32_t kUnlit = 0x0000C0; // red
constexpr int32_t kLit = 0x00C000;   // green

QVariant s16(int v) {
    return QVariant::fromValue<int16_t>(int16_t(v));
}

// A 4-digit class-0 cell in colours that are easy to tell apart.
struct Cell {
    M_Degit d;
    Cell() {
        d.setBackColor(kBack);
        d.setBaseForeColor(kUnlit);
        d.setDegitForeColor(kLit);
    }
};

// Draws the cell into an image without showing a window. The image is sized in device pixels, so a
// 52 x 20 cell at ratio 1.25 gives 65 x 25. Magenta is no colour of the cell: a pixel the cell
// leaves unpainted stays magenta and fails onlyColours.
QImage faceOf(M_Degit& d, qreal dpr = 1) {
    QImage img(QSize(d.width(), d.height()) * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::magenta);
    d.render(&img);
    return img;
}

// Brings a colour into the form QImage::pixel returns, so that the two can be compared directly.
QRgb rgb(int32_t ref) {
    return platform::fromColorRef(ref).rgb();
}

// Pixels of `color` in each glyph position of the face (device pixels, positions of `advance` dips).
QList<int> countPerPosition(const QImage& img, int32_t color, int positions, int advance = 13) {
    QList<int> counts(positions, 0);
    const qreal dpr = img.devicePixelRatio();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == rgb(color)) {
                // The centre of the device pixel is turned back into logical pixels and then
                // divided by the advance. At ratio 2, x = 25 gives 12.75, cut to 12, position 0; x
                // = 26 gives 13.25, position 1.
                const int k = int((x + 0.5) / dpr) / advance;
                // Pixels to the right of the last wanted position are left out of the counts.
                if (k < positions) ++counts[k];
            }
    return counts;
}

int countOf(const QImage& img, int32_t color) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == rgb(color);
    return n;
}

// A blended edge pixel also counts as unknown, so this holds only for a face drawn without
// smoothing.
bool onlyColours(const QImage& img, std::initializer_list<int32_t> colors) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            bool known = false;
            for (int32_t c : colors)
                known = known || img.pixel(x, y) == rgb(c);
            if (!known) return false;
        }
    return true;
}

} // namespace

class TestMDegit : public QObject {
    Q_OBJECT
  private slots:
    void litPositions_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("zeroMode");
        QTest::addColumn<int>("fillZero");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QList<bool>>("lit"); // per position, left to right
        QTest::newRow("123 shift 1") << s16(123) << 0 << 0 << 1 << QList<bool>{true, true, true, false};
        // The shown text is "234 ", so the same positions light up as for 123.
        QTest::newRow("1234 shift 1") << s16(1234) << 0 << 0 << 1 << QList<bool>{true, true, true, false};
        QTest::newRow("0 mode 0") << s16(0) << 0 << 0 << 0 << QList<bool>{false, false, false, false};
        // The three zeros stand at the right end and leave position 0 dark.
        QTest::newRow("0 mode 1 fill 3") << s16(0) << 1 << 3 << 0 << QList<bool>{false, true, true, true};
        // The minus takes a position of its own and lights a segment there.
        QTest::newRow("-1") << s16(-1) << 0 << 0 << 0 << QList<bool>{false, false, true, true};
        QTest::newRow("blank") << QVariant(QStringLiteral(" ")) << 3 << 0 << 0
                               << QList<bool>{false, false, false, false};
        // The three characters fill positions 1 to 3, and only the digit in the middle, position
        // 2, lights up.
        QTest::newRow("letters take a position, light nothing")
            << QVariant(QStringLiteral("A1B")) << 0 << 0 << 0 << QList<bool>{false, false, true, false};
    }
    void litPositions() {
        QFETCH(QVariant, value);
        QFETCH(int, zeroMode);
        QFETCH(int, fillZero);
        QFETCH(int, shift);
        QFETCH(QList<bool>, lit);
        Cell c;
        // The value goes in last, because mode, fill and shift take effect when a value is set.
        c.d.setZeroMode(int16_t(zeroMode));
        c.d.setFillZero(int16_t(fillZero));
        c.d.setShift(int16_t(shift));
        c.d.setValue(value);
        const QImage img = faceOf(c.d);
        QVERIFY(onlyColours(img, {kBack, kUnlit, kLit}));
        const QList<int> litCounts = countPerPosition(img, kLit, 4);
        const QList<int> unlitCounts = countPerPosition(img, kUnlit, 4);
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(litCounts[k] > 0, lit[k]);
            // A dark position must still show its unlit pattern. A lit one need not, since an 8
            // covers the pattern completely.
            QVERIFY2(unlitCounts[k] > 0 || lit[k],
                     qPrintable(QString("position %1 has no unlit pattern").arg(k)));
        }
    }

    // Every glyph is one advance wide: a lit "8888" covers exactly the unlit pattern, in every style and
    // size and at fractional pixel ratios.
    void litEightsCoverThePattern_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("dpr");
        // Three styles, four sizes and three ratios make 36 rows.
        for (int style = 0; style < 3; ++style)
            for (int size = 0; size < 4; ++size)
                for (qreal dpr : {1.0, 1.25, 2.0})
                    QTest::addRow("style %d size %d dpr %g", style, size, dpr) << style << size << dpr;
    }
    void litEightsCoverThePattern() {
        QFETCH(int, style);
        QFETCH(int, size);
        QFETCH(qreal, dpr);
        Cell c;
        c.d.setDegitStyle(int16_t(style));
        c.d.setDegitSize(int16_t(size));
        // An empty value leaves every position dark, so this face shows the bare pattern to
        // compare with.
        c.d.setValue(QStringLiteral(""));
        const QImage blank = faceOf(c.d, dpr);
        c.d.setValue(QStringLiteral("8888"));
        const QImage eights = faceOf(c.d, dpr);
        // Without this check two faces with no pattern at all would pass the comparison below.
        QVERIFY(countOf(blank, kUnlit) > 0);
        QCOMPARE(countOf(eights, kUnlit), 0);
        // Compares in both directions: each pattern pixel must turn lit, and no pixel outside the
        // pattern may.
        for (int y = 0; y < blank.height(); ++y)
            for (int x = 0; x < blank.width(); ++x)
                QCOMPARE(eights.pixel(x, y) == rgb(kLit), blank.pixel(x, y) == rgb(kUnlit));
    }

    void overflowShowsTheEnd() {
        Cell a, b;
        a.d.setValue(s16(12345));
        b.d.setValue(s16(2345));
        // Both cells show 2345, so the whole images must be equal, with no extra mark on the one
        // that was cut.
        QCOMPARE(faceOf(a.d), faceOf(b.d));
    }

    void sizeClasses_data() {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QSize>("size");
        // The width is the default Keta of 4 times the advance of the class: 4 x 13 = 52, then 4 x
        // 17 = 68, 4 x 19 = 76 and 4 x 11 = 44.
        QTest::newRow("0") << 0 << 0 << QSize(52, 20);
        QTest::newRow("1") << 1 << 1 << QSize(68, 26);
        QTest::newRow("2") << 2 << 2 << QSize(76, 29);
        QTest::newRow("3") << 3 << 3 << QSize(44, 15);
        QTest::newRow("7 is class 0") << 7 << 0 << QSize(52, 20);
        QTest::newRow("-1 is class 0") << -1 << 0 << QSize(52, 20);
    }
    void sizeClasses() {
        QFETCH(int, set);
        QFETCH(int, stored);
        QFETCH(QSize, size);
        M_Degit d;
        // A new cell is already class 0 and 52 x 20. Starting from class 2 shows that an
        // out-of-range size really sets class 0 and resizes, instead of being ignored.
        d.setDegitSize(2);
        d.setDegitSize(int16_t(set));
        QCOMPARE(int(d.DegitSize()), stored);
        QCOMPARE(d.size(), size);
    }

    void setterLimits_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("stored");
        // Keta outside its range falls back to the default 4 and is not moved to the nearest
        // limit: 16 gives 4, while 15 is kept.
        QTest::newRow("Keta 0") << "Keta" << 0 << 4;
        QTest::newRow("Keta 16") << "Keta" << 16 << 4;
        QTest::newRow("Keta -3") << "Keta" << -3 << 4;
        QTest::newRow("Keta 15") << "Keta" << 15 << 15;
        QTest::newRow("FillZero 9") << "FillZero" << 9 << 4;
        // Only the upper side is limited here. A negative fill is stored as it is and counts as no
        // fill when the text is made.
        QTest::newRow("FillZero -2 kept") << "FillZero" << -2 << -2;
        // On a 4-digit cell the shift stops at 3, which leaves one position for the value. Unlike
        // the fill, a negative shift is raised to 0.
        QTest::newRow("Shift 9") << "Shift" << 9 << 3;
        QTest::newRow("Shift -2") << "Shift" << -2 << 0;
        QTest::newRow("ZeroMode 4") << "ZeroMode" << 4 << 0;
        // A mode above 3 becomes 0, but a negative one is kept and means that no zero rule
        // applies.
        QTest::newRow("ZeroMode -1 kept") << "ZeroMode" << -1 << -1;
        QTest::newRow("ZeroMode 3") << "ZeroMode" << 3 << 3;
    }
    void setterLimits() {
        QFETCH(QString, property);
        QFETCH(int, set);
        QFETCH(int, stored);
        M_Degit d;
        const auto v = int16_t(set);
        int16_t got = 0;
        if (property == "Keta") d.setKeta(v), got = d.Keta();
        if (property == "FillZero") d.setFillZero(v), got = d.FillZero();
        if (property == "Shift") d.setShift(v), got = d.Shift();
        if (property == "ZeroMode") d.setZeroMode(v), got = d.ZeroMode();
        QCOMPARE(int(got), stored);
    }

    void ketaResizesAndKeepsFill() {
        M_Degit d;
        d.setFillZero(4);
        d.setKeta(2);
        // Two positions of 13 pixels; the height belongs to the size class and stays.
        QCOMPARE(d.size(), QSize(26, 20));
        QCOMPARE(int(d.FillZero()), 4); // not reduced
        d.setValue(s16(123));
        // The fill of 4 makes 0123, and the narrower cell keeps the last two characters.
        QCOMPARE(d.shownText(), QStringLiteral("23"));
    }

    void changesAreMarkedOnce() {
        M_Degit d;
        QSignalSpy spy(&d, &M_Degit::propertyChanged);
        d.setKeta(4);       // unchanged
        // The signal goes by the stored value, type included. A new cell holds a 16-bit 0, so this
        // is no change, whereas the 32-bit 0 further down is one.
        d.setValue(s16(0)); // unchanged
        d.setBaseForeColor(M_Degit::kDefaultBaseForeColor);
        QCOMPARE(spy.count(), 0);
        d.setValue(QVariant(0)); // a 32-bit 0 is another stored value
        d.setShift(2);
        d.setUserSet(false);
        QCOMPARE(spy.count(), 3);
        // The first signal argument is the property name, and the signals come in the order of the
        // calls.
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Value"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("Shift"));
        QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("UserSet"));
    }

    // The fill, shift and zero rule show once the value is set again, even to the same value.
    void settingsShowWhenTheValueIsSetAgain() {
        Cell c;
        c.d.setValue(s16(5));
        c.d.setFillZero(3);
        c.d.setShift(1);
        // The shown text is made when the value is set, so the two setters above leave it as it
        // was.
        QCOMPARE(c.d.shownText(), QStringLiteral("5"));
        // Setting an equal value must therefore not return early: it sends no change signal but
        // still has to rebuild the text.
        c.d.setValue(s16(5));
        QCOMPARE(c.d.shownText(), QStringLiteral("005 "));
        const QList<int> lit = countPerPosition(faceOf(c.d), kLit, 4);
        QVERIFY(lit[0] > 0 && lit[1] > 0 && lit[2] > 0);
        QCOMPARE(lit[3], 0);
    }

    void freshCellShowsOnlyBackground() {
        // Until a property that repaints is set, not even the unlit pattern is drawn.
        M_Degit fresh;
        QVERIFY(onlyColours(faceOf(fresh), {M_Degit::kDefaultBackColor}));

        PropertyBag bag;
        bag.WriteProperty("backcolor", 0x112233);
        bag.WriteProperty("value", 1234);
        M_Degit loaded;
        // Loading fills in the stored settings but does not draw the value: the face has the
        // loaded background and nothing else, although the value is 1234.
        loaded.ReadProperties(bag);
        QVERIFY(onlyColours(faceOf(loaded), {0x112233}));
        loaded.setDegitStyle(1); // the first repainting property draws the value
        QCOMPARE(loaded.shownText(), QStringLiteral("1234"));
    }

    void persistenceRoundTrip() {
        M_Degit d;
        PropertyBag empty;
        d.WriteProperties(empty);
        QCOMPARE(empty.size(), 0); // every default omitted

        d.setBaseForeColor(0x010203);
        d.setDegitForeColor(0x040506);
        // Keta comes before the fill, since a 4-digit cell cuts a fill of 9 down to 4, while at 6
        // digits the 5 is kept.
        d.setKeta(6);
        d.setFillZero(5);
        d.setZeroMode(3);
        d.setShift(2);
        d.setDegitSize(1);
        d.setDegitStyle(2);
        d.setValue(QStringLiteral("12"));
        d.setUserSet(false);
        d.setBackColor(0x070809);
        PropertyBag bag;
        d.WriteProperties(bag);
        // Each of the eleven properties now differs from its default, so none may be left out. A
        // new stored property needs a line here and a higher count.
        QCOMPARE(bag.size(), 11);
        // The first and last names pin down the order in which properties are written.
        QCOMPARE(bag.items().first().first, QStringLiteral("BaseForeColor"));
        QCOMPARE(bag.items().last().first, QStringLiteral("BackColor"));

        // Stored layout data holds lower-case keys.
        PropertyBag lower;
        // The cell writes mixed-case names, so reading them back in lower case proves that the
        // lookup ignores case.
        for (const auto& [key, value] : bag.items())
            lower.WriteProperty(key.toLower(), value);
        M_Degit r;
        r.ReadProperties(lower);
        QCOMPARE(r.BaseForeColor(), 0x010203);
        QCOMPARE(r.DegitForeColor(), 0x040506);
        QCOMPARE(int(r.Keta()), 6);
        QCOMPARE(int(r.FillZero()), 5);
        QCOMPARE(int(r.ZeroMode()), 3);
        QCOMPARE(int(r.Shift()), 2);
        QCOMPARE(int(r.DegitSize()), 1);
        QCOMPARE(int(r.DegitStyle()), 2);
        QCOMPARE(r.Value(), QVariant(QStringLiteral("12")));
        QCOMPARE(r.UserSet(), false);
        QCOMPARE(r.BackColor(), 0x070809);
    }

    // Stored values are taken as they are; drawing them must neither crash nor hang.
    void loadStoresUncheckedAndDrawsSafely() {
        // None of these would get past the setters: Keta 20 would become 4, and mode 9 or size 7
        // would become 0. Loading bypasses those limits, so the code that makes and draws the text
        // has to cope with such values itself.
        PropertyBag bag;
        bag.WriteProperty("keta", 20);
        bag.WriteProperty("fillzero", 32767);
        bag.WriteProperty("shift", 300);
        bag.WriteProperty("zeromode", 9);
        bag.WriteProperty("degitsize", 7);
        bag.WriteProperty("value", -5);
        M_Degit d;
        d.ReadProperties(bag);
        QCOMPARE(int(d.Keta()), 20);
        QCOMPARE(int(d.FillZero()), 32767);
        QCOMPARE(int(d.Shift()), 300);
        QCOMPARE(int(d.ZeroMode()), 9);
        QCOMPARE(int(d.DegitSize()), 7);
        // Loading draws nothing, so a style is set to make the cell build its text from the loaded
        // settings.
        d.setDegitStyle(1);
        // The shift puts 300 blanks behind the digits, and the last 20 characters are all blank.
        QCOMPARE(d.shownText(), QString(20, u' ')); // shifted past every position
        faceOf(d);

        // The same bag is used again with new values for three keys; the value -5 and size 7 stay
        // in it.
        bag.WriteProperty("shift", -4);
        bag.WriteProperty("fillzero", -3);
        bag.WriteProperty("keta", 32767);
        d.ReadProperties(bag);
        d.setDegitStyle(2);
        // Negative shift and fill both count as none, so the plain number is left.
        QCOMPARE(d.shownText(), QStringLiteral("-5"));
        // Size 7 is drawn with the 13-pixel advance of class 0, and the huge Keta has not widened
        // the face. Its four visible positions therefore end with the minus in position 2 and the
        // 5 in position 3.
        const QList<int> lit = countPerPosition(faceOf(d), M_Degit::kDefaultDegitForeColor, 4);
        QVERIFY(lit[0] == 0 && lit[1] == 0 && lit[2] > 0 && lit[3] > 0); // right-aligned on the 52-pixel face
    }

    void lampTestKeepsSettings() {
        Cell c;
        c.d.setFillZero(3);
        c.d.setShift(1);
        c.d.setZeroMode(1);
        c.d.ResetDegit(-1);
        // The lamp test must ignore the shift while it keeps it stored; with a shift of 1 applied,
        // the text would be "888 ".
        QCOMPARE(c.d.shownText(), QStringLiteral("8888"));
        QCOMPARE(c.d.Value(), QVariant(QStringLiteral("8888")));
        // Eights cover the whole pattern, so any unlit pixel left means a position was missed.
        QCOMPARE(countOf(faceOf(c.d), kUnlit), 0);
        QCOMPARE(int(c.d.FillZero()), 3);
        QCOMPARE(int(c.d.Shift()), 1);
        QCOMPARE(int(c.d.ZeroMode()), 1);

        // Under zero mode 1 an empty value would normally show a zero, here filled to 000.
        // Switching the lamp test off must leave the cell dark all the same, without changing the
        // stored mode.
        c.d.ResetDegit(0);
        QCOMPARE(c.d.Value(), QVariant(QStringLiteral("")));
        const QImage blank = faceOf(c.d);
        QCOMPARE(countOf(blank, kLit), 0);
        QVERIFY(countOf(blank, kUnlit) > 0);
        QCOMPARE(int(c.d.Shift()), 1);
    }

    void settingsDialog() {
        Cell c;
        c.d.setValue(s16(7));
        int16_t ketaSeen = 0;
        DialogScript accept;
        // Keta is passed by value and is only for information. The other three are references
        // through which the dialog hands back its results.
        accept.dlg100 = [&](int16_t keta, int16_t& zeroMode, int16_t& shift, int16_t& fillZero) {
            ketaSeen = keta;
            zeroMode = 7; // out of range, as a dialog might leave them
            shift = -2;
            fillZero = 3;
            return 1;
        };
        setDialogScript(&accept);
        QSignalSpy spy(&c.d, &M_Degit::propertyChanged);
        QCOMPARE(c.d.ShowSetDlg(), 1);
        QCOMPARE(ketaSeen, int16_t(4));
        // The setters would have turned both 7 and -2 into 0. Results of the dialog are stored
        // unchecked, so the drawing code must accept them, just as it does loaded values.
        QCOMPARE(int(c.d.ZeroMode()), 7);
        QCOMPARE(int(c.d.Shift()), -2);
        QCOMPARE(int(c.d.FillZero()), 3);
        // Accepting the dialog changes three settings but sends no propertyChanged; a caller
        // learns of it from the return value 1.
        QCOMPARE(spy.count(), 0);
        // Unlike the setters, the dialog applies its settings at once. Mode 7 rewrites nothing,
        // the shift of -2 counts as none, and the fill of 3 gives 007.
        QCOMPARE(c.d.shownText(), QStringLiteral("007")); // repainted with the new settings

        DialogScript cancel;
        // A return of 0 stands for cancel, after which the settings from the first dialog must
        // still be there.
        cancel.dlg100 = [](int16_t, int16_t&, int16_t&, int16_t&) { return 0; };
        setDialogScript(&cancel);
        QCOMPARE(c.d.ShowSetDlg(), 0);
        QCOMPARE(int(c.d.ZeroMode()), 7);
        QCOMPARE(int(c.d.FillZero()), 3);
        // The script is installed by pointer and lives on this function's stack, so it is taken
        // out before it goes away.
        setDialogScript(nullptr);
    }

    void doubleClick() {
        M_Degit d;
        QSignalSpy spy(&d, &M_Degit::DblClick);
        // The simulated double click also sends ordinary presses and releases; together they may
        // give only one DblClick.
        QTest::mouseDClick(&d, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
    }
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestMDegit)
#include "test_mdegit.moc"
