// The strip window: the hidden strip's picture shown at a scale of its own, pixel for pixel at scale 1,
// every dot a sharp square at the larger scales, following names, colours, border and scroll, and the
// scroll waking the program only while the window is shown.
#include "companion/colorref.h"
#include "companion/platform.h"
#include "imagediff.h"
#include "strip/ChimeiCtl_B.h"
#include "strip/stripwindow.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

const QString kShort = QStringLiteral("駅前");                  // two cells, placed by Mode
const QString kOne = QStringLiteral("県庁");                    // likewise
const QString kSix = QStringLiteral("駅前通り一丁");            // six cells: stays
const QString kLong = QStringLiteral("県立総合運動公園北口前"); // eleven cells: scrolls

// The strip as the board keeps it (grey ground, orange dots, flat 36 x 192 viewport), on a clock that
// only moves when the test says so, and the strip window over it.
struct Fixture {
    std::unique_ptr<ChimeiCtl_B> strip = std::make_unique<ChimeiCtl_B>();
    std::unique_ptr<StripWindow> window;
    qint64 t = 0;
    Fixture() {
        PropertyBag bag;
        bag.WriteProperty(QStringLiteral("ForeColor"), 0x80C0FF);
        bag.WriteProperty(QStringLiteral("Appearance"), 0);
        strip->ReadProperties(bag);
        strip->setScrollClock([this] { return t; });
        window = std::make_unique<StripWindow>(strip.get());
    }
    ~Fixture() { window.reset(); }
    void run(qint64 ms) {
        for (qint64 end = t + ms; t < end;) {
            t = std::min(end, t + 16);
            strip->advanceScroll();
        }
    }
    QImage stripPixels() const { return strip->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QImage windowPixels() const { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The strip's own picture with each pixel drawn as the square between its edges at `scale`: what the
// window must show while the canvas stands at a whole pixel.
QImage expectedAt(const QImage& strip, double scale) {
    const auto edge = [scale](int v) { return int(std::lround(v * scale)); };
    QImage out(edge(strip.width()), edge(strip.height()), QImage::Format_RGB32);
    QPainter p(&out);
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            p.fillRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)),
                       QColor(strip.pixel(x, y)));
    return out;
}

// Counts the timer events the whole program receives: each is a wake-up of the event loop.
struct WakeCounter : QObject {
    int count = 0;
    WakeCounter() { qApp->installEventFilter(this); }
    ~WakeCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer) ++count;
        return false;
    }
    // Timer events during `ms` of real time with the event loop running.
    int during(int ms) {
        count = 0;
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit); // this one is counted: subtract it
        loop.exec();
        return count - 1;
    }
};

} // namespace

class TestStripWindow : public QObject {
    Q_OBJECT

  private slots:
    void scaleOneIsTheStripsOwnPicture_data();
    void scaleOneIsTheStripsOwnPicture();
    void largerScalesDrawEverySquare_data();
    void largerScalesDrawEverySquare();
    void scrollShowsTheFractionAtLargeScales();
    void followsEveryChange();
    void scrollStepsRepaintOnlyWhenTheyShow();
    void sizeByScaleOnly();
    void closingIsTold();
    void scrollWakesOnlyWhileShown();
    void veryLongNameDrawnRowByRow();
};

void TestStripWindow::scaleOneIsTheStripsOwnPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("appearance"); // -1: as the board keeps it
    QTest::addColumn<int>("scrollMs");   // time scrolled before the comparison
    QTest::newRow("empty") << QString() << -1 << 0;
    QTest::newRow("two cells") << kShort << -1 << 0;
    QTest::newRow("six cells") << kSix << -1 << 0;
    QTest::newRow("long, pausing below") << kLong << -1 << 100;
    QTest::newRow("long, rising in") << kLong << -1 << 1600;
    QTest::newRow("long, mid-column") << kLong << -1 << 5000;
    QTest::newRow("long, leaving the top") << kLong << -1 << 12000;
    QTest::newRow("sunken border, two cells") << kShort << 1 << 0;
    QTest::newRow("sunken border, long mid-column") << kLong << 1 << 5000;
    QTest::newRow("flat 35 x 185, six cells") << kSix << 0 << 0;
}

void TestStripWindow::scaleOneIsTheStripsOwnPicture() {
    QFETCH(QString, name);
    QFETCH(int, appearance);
    QFETCH(int, scrollMs);
    Fixture f;
    if (appearance >= 0) {
        f.strip->setAppearance(int16_t(appearance == 0 ? 1 : 0)); // a real change, so the viewport resizes
        f.strip->setAppearance(int16_t(appearance));
    }
    f.strip->setSpeed(50);
    f.strip->SetChimei(name);
    f.run(scrollMs);
    const QImage strip = f.stripPixels();
    QCOMPARE(strip.size(), QSize(35, 192));
    const QString diff = firstDifference(f.windowPixels(), strip);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestStripWindow::largerScalesDrawEverySquare_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("appearance");
    for (double scale : {1.5, 2.0, 3.0, 4.0}) {
        const QByteArray s = QByteArray::number(scale);
        QTest::newRow(s + " two cells") << scale << kShort << -1;
        QTest::newRow(s + " six cells, sunken border") << scale << kSix << 1;
    }
}

void TestStripWindow::largerScalesDrawEverySquare() {
    // Each strip pixel becomes a square of one colour, with no colour in between: the window is drawn at
    // its scale, not a small picture stretched.
    QFETCH(double, scale);
    QFETCH(QString, name);
    QFETCH(int, appearance);
    Fixture f;
    if (appearance >= 0) f.strip->setAppearance(int16_t(appearance));
    f.strip->SetChimei(name);
    f.window->setScale(scale);
    const QImage strip = f.stripPixels();
    const QString diff = firstDifference(f.windowPixels(), expectedAt(strip, scale));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestStripWindow::scrollShowsTheFractionAtLargeScales() {
    // At 3 x a scroll that has gone 0.4 strip pixel on shows the name one window pixel higher, while the
    // strip itself, and the window at 1 x, still show it at the same whole pixel.
    Fixture f;
    f.strip->setScrollStartWait(0);
    f.strip->setSpeed(200); // a pixel a step
    f.strip->SetChimei(kLong);
    f.run(50);
    QCOMPARE(f.strip->exactCanvasTop(), 142.0);
    f.window->setScale(3);
    const QImage before = f.windowPixels();
    f.strip->setSpeed(2); // 0.01 pixel a step
    f.run(40);
    QCOMPARE(f.strip->canvasTop(), 142);
    f.window->setScale(1);
    QCOMPARE(f.windowPixels(), f.stripPixels());
    f.window->setScale(3);
    const QImage after = f.windowPixels();
    QVERIFY(after != before);
    const int h = after.height() - 1;
    QCOMPARE(after.copy(0, 0, after.width(), h), before.copy(0, 1, before.width(), h));
}

void TestStripWindow::followsEveryChange() {
    // Shown at 2 x, the window shows after each change what the strip shows, drawn at 2 x.
    Fixture f;
    f.window->setScale(2);
    f.window->show();
    const auto check = [&](const char* what) {
        const QString diff = firstDifference(f.windowPixels(), expectedAt(f.stripPixels(), 2));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), diff)));
    };
    f.strip->SetChimei(kShort);
    check("a name");
    f.strip->SetChimei(kOne);
    check("the next name");
    f.strip->setMode(1);
    f.strip->SetChimei(kShort);
    check("Mode 1");
    f.strip->setForeColor(0x00FF00);
    f.strip->SetChimei(kSix);
    check("new dot colour");
    f.strip->setBackColor(0x000080);
    check("new ground: the strip is blank");
    QCOMPARE(f.windowPixels().pixel(30, 100), platform::fromColorRef(0x000080).rgb());
    f.strip->setAppearance(1);
    f.strip->SetChimei(kShort);
    check("sunken border");
    f.strip->setFontBold(true);
    f.strip->SetChimei(kShort);
    check("bold");
    f.strip->SetChimei(QString());
    check("cleared");
}

void TestStripWindow::scrollStepsRepaintOnlyWhenTheyShow() {
    // Every scroll step that moves the picture by a window pixel reaches the screen; steps that move it
    // by less paint nothing.
    Fixture f;
    f.strip->setScrollStartWait(0);
    f.strip->setSpeed(20); // 0.1 pixel a step, 1.6 a frame
    f.strip->SetChimei(kLong);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    f.window->installEventFilter(&paints);
    QCoreApplication::processEvents();
    paints.count = 0;
    f.run(16);
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 1);
    QCOMPARE(f.windowPixels(), f.stripPixels());
    // One step more: 0.1 pixel, the same whole pixel on screen.
    paints.count = 0;
    f.t += 1;
    f.strip->advanceScroll();
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);
    // A pass ending moves the canvas back below the column at once.
    f.run(20000);
    QCoreApplication::processEvents();
    QVERIFY(paints.count > 0);
    QCOMPARE(f.windowPixels(), f.stripPixels());
}

void TestStripWindow::sizeByScaleOnly() {
    Fixture f;
    const struct {
        double factor;
        QSize size;
    } cases[] = {
        {1, {35, 192}},    {1.5, {53, 288}}, {2, {70, 384}},  {3, {105, 576}},           {4, {140, 768}},
        {2.53, {89, 486}}, {0, {35, 192}},   {-2, {35, 192}}, {std::nan(""), {35, 192}}, {100, {560, 3072}}};
    for (const auto& c : cases) {
        f.window->setScale(c.factor);
        QCOMPARE(f.window->size(), c.size);
        // Not resizable otherwise.
        QCOMPARE(f.window->minimumSize(), c.size);
        QCOMPARE(f.window->maximumSize(), c.size);
    }
    QCOMPARE(f.window->windowTitle(), QStringLiteral("停名表示器"));
    QVERIFY(f.window->isWindow());
    QVERIFY(!(f.window->windowFlags() & Qt::FramelessWindowHint));
}

void TestStripWindow::closingIsTold() {
    Fixture f;
    QSignalSpy closed(f.window.get(), &StripWindow::closedByUser);
    f.window->show();
    f.window->hide(); // the program hiding it is not the user closing it
    QCOMPARE(closed.count(), 0);
    f.window->show();
    QVERIFY(f.window->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!f.window->isVisible());
    QVERIFY(!f.strip->isShownElsewhere());
}

void TestStripWindow::scrollWakesOnlyWhileShown() {
    // On the real clock and timer, a long name current: the hidden strip wakes the program not once;
    // with the window shown the scroll runs as it would on screen; hidden again, not once more.
    ChimeiCtl_B strip;
    strip.setScrollStartWait(0);
    strip.setSpeed(2000); // 10 pixels a step
    StripWindow window(&strip);
    WakeCounter wakes;
    strip.SetChimei(kLong);
    QVERIFY(strip.isScrolling());
    QCOMPARE(wakes.during(300), 0);
    QCOMPARE(strip.canvasTop(), 192);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int shown = wakes.during(300);
    QVERIFY2(shown >= 5, qPrintable(QString::number(shown))); // about 18 frames
    QVERIFY(strip.canvasTop() != 192);

    window.hide();
    const int top = strip.canvasTop();
    QCOMPARE(wakes.during(300), 0);
    QCOMPARE(strip.canvasTop(), top);

    // Shown with a short name current: nothing to move, nothing wakes.
    window.show();
    strip.SetChimei(kSix);
    QCOMPARE(wakes.during(300), 0);
    // A long one again, then the window closed by the user.
    strip.SetChimei(kLong);
    QVERIFY(wakes.during(100) > 0);
    window.close();
    QCOMPARE(wakes.during(300), 0);
}

void TestStripWindow::veryLongNameDrawnRowByRow() {
    // A name far longer than any stop's is too tall to keep as one picture at 4 x: the window draws the
    // rows it shows at each paint, the same squares as the picture would hold.
    Fixture f;
    f.strip->setScrollStartWait(0);
    f.strip->setSpeed(2000);
    f.strip->SetChimei(QString(900, QChar(0x99C5))); // 900 cells: a 28,800-pixel canvas
    f.run(800);
    f.window->setScale(4);
    const QImage strip = f.stripPixels();
    const QString diff = firstDifference(f.windowPixels(), expectedAt(strip, 4));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

QTEST_MAIN(TestStripWindow)
#include "test_stripwindow.moc"
