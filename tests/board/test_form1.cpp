// The fare board: cells and labels over the panel picture's windows, start-up set-up, the settings
// spread through the digit dialog, dragging, the clock, the kept position, the shape and the picture.
#include "board/Form1.h"
#include "companion/colorref.h"
#include "companion/dialogscript.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"
#include "strip/ChimeiCtl_B.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>
#include <queue>

namespace {

// Takes the truncated mean of the three channels, from 0 to 255;
// cellsAndLabelsSitInThePanelWindows sorts the picture's pixels by it with the thresholds 8 and
// 60.
int brightness(QRgb c) {
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

// Bounding box of the 4-connected region of pixels around `seed` that satisfy `inside`.
QRect floodBounds(const QImage& image, QPoint seed, const std::function<bool(QRgb)>& inside) {
    // A seed outside the image, or one that fails the test itself, gives a null rectangle. Callers
    // rely on that: a null rectangle contains no cell and isNull() reports a missing strip. The
    // bounds are checked first because pixel() needs a valid position.
    if (!image.rect().contains(seed) || !inside(image.pixel(seed))) return {};
    QImage seen(image.size(), QImage::Format_Mono);
    // A new QImage holds uninitialised memory, so the marks must be cleared before the search
    // reads them.
    seen.fill(0);
    QRect bounds(seed, seed);
    std::queue<QPoint> todo;
    todo.push(seed);
    // Pixels are marked when they are queued, not when they are taken out, so a pixel reached from
    // several neighbours enters the queue only once and the loop ends.
    seen.setPixel(seed, 1);
    while (!todo.empty()) {
        const QPoint p = todo.front();
        todo.pop();
        bounds = bounds.united(QRect(p, p));
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint q = p + d;
            // The order matters: the bounds test guards the two pixel reads after it, since
            // neighbours of an edge pixel can lie outside the image.
            if (!image.rect().contains(q) || seen.pixelIndex(q) || !inside(image.pixel(q))) continue;
            seen.setPixel(q, 1);
            todo.push(q);
        }
    }
    return bounds;
}

// Lit digits are the warm lit colour; the unlit pattern and the background are greys.
bool isLit(QRgb c) {
    // A grey has equal channels and gives 0, while a warm colour such as (255, 192, 128) gives
    // 127. The limit of 60 leaves room for blended edge pixels that are only slightly tinted.
    return qRed(c) - qBlue(c) > 60;
}
// Compares red and green with the unlit colour, allowing a difference of up to 11. Blue is bounded
// only through isLit, which keeps it from falling more than 60 below red.
bool isUnlitSegment(QRgb c) {
    const QColor unlit = platform::fromColorRef(M_Degit::kDefaultBaseForeColor);
    return !isLit(c) && qAbs(qRed(c) - unlit.red()) < 12 && qAbs(qGreen(c) - unlit.green()) < 12;
}

// For each digit position of a cell's face, whether any of its pixels is lit.
QList<bool> litPositions(M_Degit* cell) {
    const QImage face = cell->grab().toImage();
    const int positions = cell->Keta();
    // Whole-number division: a face 52 wide with 4 positions gives 13 columns each. If the width
    // does not divide evenly, the columns left over at the right are not read. At width 54, for
    // instance, column 52 would give index 4, past the end of the list.
    const int advance = face.width() / positions;
    QList<bool> lit(positions, false);
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < advance * positions; ++x)
            if (isLit(face.pixel(x, y))) lit[x / advance] = true;
    return lit;
}

// Adds the test's result for each pixel, true counting as 1, so the callers can ask for none, some
// or a minimum number of matches.
int countPixels(const QImage& image, const std::function<bool(QRgb)>& test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y));
    return n;
}

// Delivers the event straight to the target, with no search for the widget under the point, and
// returns once it is handled. The global position is worked out at each call, so a target that has
// moved since the last event gives a different global point for the same local one. `button` is
// the one that changed, `held` those down afterwards.
void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Qt Test runs the private slots in turn and calls init and cleanup around each test function, and
// around each row where a _data function supplies rows. No test therefore sees values, settings or
// positions that an earlier one left on the board.
class TestForm1 : public QObject {
    Q_OBJECT

  private slots:
    void init() { m_board = new Form1; }
    void cleanup() {
        // The scripts are local variables of the tests and are already gone when cleanup runs, so
        // the registration is dropped before anything else happens.
        setDialogScript(nullptr);
        delete m_board;
    }

    void startUpLayout() {
        Form1& b = *m_board;
        QCOMPARE(b.size(), QSize(756, 234));
        QVERIFY(b.windowFlags() & Qt::FramelessWindowHint);
        for (int i = 0; i < 3; ++i) {
            // The picture is one column narrower than the board, 755 against 756.
            QCOMPARE(b.imgRes(i).size(), QSize(755, 234));
            QCOMPARE(b.imgRes(i).toImage(), b.imgRes(0).toImage());
        }
        QCOMPARE(b.picture().toImage(), b.imgRes(0).toImage());

        // The board is not shown in this test, so isVisible() would be false for each child.
        // isVisibleTo() tells whether the child would appear once the board does, which separates
        // the hidden index 0 from the cells 1 to 60.
        QVERIFY(!b.Degit(0)->isVisibleTo(&b));
        QVERIFY(!b.lblSeiriNum(0)->isVisibleTo(&b));
        for (int i = 1; i <= 60; ++i) {
            QVERIFY(b.Degit(i)->isVisibleTo(&b));
            QCOMPARE(b.Degit(i)->Keta(), int16_t(4));
            QCOMPARE(b.Degit(i)->size(), QSize(52, 20));
            QLabel* label = b.lblSeiriNum(i);
            QVERIFY(label->isVisibleTo(&b));
            QCOMPARE(label->size(), QSize(52, 16));
            QCOMPARE(label->alignment(), Qt::AlignCenter);
            QCOMPARE(label->font().family(), Form1::kLabelFontFamily);
            QCOMPARE(label->font().pointSizeF(), 11.25);
            QVERIFY(label->font().bold());
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
            QVERIFY(label->text().isEmpty());
        }
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!b.TimeDegit(i)->isVisibleTo(&b));
            QCOMPARE(b.TimeDegit(i)->Keta(), int16_t(2));
            QCOMPARE(b.TimeDegit(i)->size(), QSize(26, 20));
        }
        QCOMPARE(b.Timer1()->interval(), 1000);
        QVERIFY(!b.Timer1()->isActive());
        // An index out of range yields a null pointer, or a null pixmap from imgRes, rather than a
        // neighbouring element.
        QVERIFY(!b.Degit(61) && !b.Degit(-1) && !b.lblSeiriNum(61) && !b.TimeDegit(2));
        QVERIFY(b.imgRes(3).isNull());
    }

    // The strip sits at its place, hidden, with the board's stored design, and still draws what it is given.
    void stopNameStripHiddenWithItsDesign() {
        Form1& b = *m_board;
        b.show();
        ChimeiCtl_B* strip = b.ChimeiCtl();
        QVERIFY(strip);
        QCOMPARE(strip->parentWidget(), &b);
        // The left edge lies 14 pixels outside the board, so only 21 of the 35 columns would fall
        // within it if the strip were shown.
        QCOMPARE(strip->geometry(), QRect(-14, 24, 35, 192));
        QVERIFY(!strip->isVisible());
        QCOMPARE(strip->BackColor(), 0x808080);
        // Colours here are in COLORREF order, blue in the high byte and red in the low one:
        // 0x80C0FF is red 255, green 192, blue 128.
        QCOMPARE(strip->ForeColor(), 0x80C0FF);
        QCOMPARE(strip->Appearance(), int16_t(0));
        QCOMPARE(strip->viewportSize(), QSize(36, 192)); // the stored border style does not resize it
        QCOMPARE(strip->Speed(), int16_t(5));
        QCOMPARE(strip->ScrollStartWait(), 1500);
        QCOMPARE(strip->Mode(), int16_t(2));
        QCOMPARE(strip->FontMode(), int16_t(0));
        QCOMPARE(strip->FontBold(), false);

        strip->SetChimei(QStringLiteral("駅前"));
        const QRgb dot = platform::fromColorRef(0x80C0FF).rgb();
        // Reads the strip's own canvas, because a hidden widget puts nothing on the screen. Only
        // pixels of exactly the foreground colour count.
        QVERIFY(countPixels(strip->canvasImage(), [dot](QRgb c) { return c == dot; }) > 50);
    }

    // Each cell covers its grey digit window with the same bevel margin on every side, and each label
    // starts at the top of its black strip, read from the picture's pixels (off-grid ones included).
    void cellsAndLabelsSitInThePanelWindows() {
        const QImage picture = m_board->imgRes(0).toImage();
        // The two brightness ranges do not overlap, and they must not: a strip ends on the row
        // directly above its window, so a pixel that passed both tests would let the fill run from
        // one into the other.
        const auto inWindow = [](QRgb c) { return brightness(c) > 60; };
        const auto inStrip = [](QRgb c) { return brightness(c) > 8 && brightness(c) <= 60; };
        for (int i = 1; i <= 60; ++i) {
            const QRect cell = m_board->Degit(i)->geometry();
            // The search runs on the bare picture, not on a grab of the board, where the cell
            // itself would cover the window being measured.
            const QRect window = floodBounds(picture, cell.center(), inWindow);
            QVERIFY2(window.contains(cell), qPrintable(QStringLiteral("cell %1").arg(i)));
            // Measured on the left only, then demanded on all four sides. With a margin of 2, a
            // cell of 52 by 20 needs a window of exactly 56 by 24.
            const int margin = cell.left() - window.left();
            QVERIFY2(margin >= 0 && margin <= 3 && window == cell.adjusted(-margin, -margin, margin, margin),
                     qPrintable(QStringLiteral("cell %1 off its window").arg(i)));

            const QRect label = m_board->lblSeiriNum(i)->geometry();
            const QRect strip = floodBounds(picture, QPoint(label.center().x(), label.top() + 2), inStrip);
            QVERIFY2(!strip.isNull(), qPrintable(QStringLiteral("label %1 has no strip").arg(i)));
            QCOMPARE(strip.top(), label.top());
            QVERIFY(strip.left() <= label.left() && strip.right() >= label.right());
            // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the row
            // where the digit window has to begin, with no gap between them.
            QCOMPARE(strip.bottom() + 1, window.top());
        }
    }

    void initDegitLeavesOnlyTheUnlitPattern() {
        // One value is set as a number and one as text, so clearing is checked for both kinds.
        m_board->Degit(1)->setValue(1234);
        m_board->Degit(60)->setValue(QStringLiteral("88"));
        m_board->InitDegit();
        for (int i = 1; i <= 60; ++i) {
            M_Degit* cell = m_board->Degit(i);
            QCOMPARE(cell->DegitStyle(), int16_t(1));
            const QImage face = cell->grab().toImage();
            // Two checks are needed: a face with nothing drawn on it would also have no lit pixel,
            // so the second one demands that the unlit segments are there.
            QVERIFY2(countPixels(face, isLit) == 0, qPrintable(QStringLiteral("cell %1 lit").arg(i)));
            QVERIFY2(countPixels(face, isUnlitSegment) > 0,
                     qPrintable(QStringLiteral("cell %1 blank").arg(i)));
        }
        // The clock digits are outside what InitDegit restyles; they keep style 0 while the cells
        // get style 1.
        QCOMPARE(m_board->TimeDegit(0)->DegitStyle(), int16_t(0));
    }

    void acceptedSettingsSpreadToEveryCell() {
        m_board->InitDegit();
        // Each third cell holds 0 and the others their own number, so the new settings meet zeros,
        // one-digit and two-digit values.
        for (int i = 1; i <= 60; ++i)
            m_board->Degit(i)->setValue(QVariant::fromValue<int16_t>(int16_t(i % 3 == 0 ? 0 : i)));
        QWidget panel;
        m_board->setControlPanel(&panel);
        bool panelDisabledDuringDialog = false;
        DialogScript script;
        script.dlg100 = [&](int16_t keta, int16_t& zeroMode, int16_t& shift, int16_t& fillZero) {
            panelDisabledDuringDialog = !panel.isEnabled();
            // QCOMPARE leaves its function with a plain return when it fails, which does not
            // compile in a lambda that returns int. The inner lambda returns nothing, so a failure
            // is recorded and the script still goes on to answer.
            [&] { QCOMPARE(keta, int16_t(4)); }();
            zeroMode = 1;
            shift = 1;
            fillZero = 2;
            // A result of 1 accepts the dialog; cancelledDialogChangesNoOtherCell returns 0 to
            // cancel it.
            return 1;
        };
        setDialogScript(&script);
        QTest::mouseDClick(m_board->Degit(7), Qt::LeftButton);

        QVERIFY(panelDisabledDuringDialog);
        QVERIFY(panel.isEnabled());
        // A separate cell given the accepted settings directly. Comparing images with it shows
        // that the board's cells were redrawn, which their stored properties alone would not
        // prove. It must have the same size as the cells, or the images could not match.
        M_Degit reference;
        reference.InitProperties();
        reference.setDegitStyle(1);
        reference.setZeroMode(1);
        reference.setShift(1);
        reference.setFillZero(2);
        reference.resize(m_board->Degit(1)->size());
        for (int i = 1; i <= 60; ++i) {
            M_Degit* cell = m_board->Degit(i);
            QCOMPARE(cell->ZeroMode(), int16_t(1));
            QCOMPARE(cell->Shift(), int16_t(1));
            QCOMPARE(cell->FillZero(), int16_t(2));
            QCOMPARE(cell->Value().toInt(), i % 3 == 0 ? 0 : i);
            reference.setValue(cell->Value());
            QVERIFY2(cell->grab().toImage() == reference.grab().toImage(),
                     qPrintable(QStringLiteral("cell %1 not redrawn").arg(i)));
        }
        // Zero shows as 00 and a one-digit fare gets its leading zero, one position left of the edge.
        QCOMPARE(litPositions(m_board->Degit(3)), QList<bool>({false, true, true, false}));
        // Cell 5 holds 5: the shift leaves the last position dark, the digit stands in the third
        // and its leading zero in the second.
        QCOMPARE(litPositions(m_board->Degit(5)), QList<bool>({false, true, true, false}));
    }

    void cancelledDialogChangesNoOtherCell() {
        m_board->InitDegit();
        for (int i = 1; i <= 60; ++i)
            m_board->Degit(i)->setValue(QVariant::fromValue<int16_t>(int16_t(i * 10)));
        QList<QImage> before;
        for (int i = 1; i <= 60; ++i)
            before.append(m_board->Degit(i)->grab().toImage());
        QWidget panel;
        m_board->setControlPanel(&panel);
        DialogScript script;
        script.dlg100 = [](int16_t, int16_t& zeroMode, int16_t& shift, int16_t& fillZero) {
            // The script changes the values before it cancels, and none of them is the 0 the cells
            // start with, so a value that spread in spite of the cancel would show.
            zeroMode = 3;
            shift = 2;
            fillZero = 4;
            return 0;
        };
        setDialogScript(&script);
        QTest::mouseDClick(m_board->Degit(20), Qt::LeftButton);

        QVERIFY(panel.isEnabled());
        for (int i = 1; i <= 60; ++i) {
            // The clicked cell is left out because the dialog ran on it; this test speaks only for
            // the other 59.
            if (i == 20) continue;
            M_Degit* cell = m_board->Degit(i);
            QCOMPARE(cell->ZeroMode(), int16_t(0));
            QCOMPARE(cell->Shift(), int16_t(0));
            QCOMPARE(cell->FillZero(), int16_t(0));
            // The list starts with cell 1 at index 0, hence the offset.
            QVERIFY(cell->grab().toImage() == before[i - 1]);
        }
    }

    void doubleClickIgnoredWithoutUserSet() {
        QWidget panel;
        m_board->setControlPanel(&panel);
        int calls = 0;
        DialogScript script;
        // Counts the call and would accept the dialog, so a count of 0 means that the double click
        // never got as far as asking.
        script.dlg100 = [&](int16_t, int16_t&, int16_t&, int16_t&) { return ++calls, 1; };
        setDialogScript(&script);
        m_board->Degit(1)->setUserSet(false);
        QTest::mouseDClick(m_board->Degit(1), Qt::LeftButton);
        QCOMPARE(calls, 0);
        QVERIFY(panel.isEnabled());
    }

    void dragging_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("onCell");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left on the board") << Qt::LeftButton << false << true;
        QTest::newRow("right on the board") << Qt::RightButton << false << false;
        QTest::newRow("middle on the board") << Qt::MiddleButton << false << false;
        QTest::newRow("left on a cell") << Qt::LeftButton << true << false;
    }
    void dragging() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, onCell);
        QFETCH(bool, moves);
        m_board->move(100, 100);
        m_board->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_board));
        // Read back only after the window is exposed, because the place it really gets may differ
        // from the one asked for.
        const QPoint start = m_board->pos();
        QWidget* target = onCell ? static_cast<QWidget*>(m_board->Degit(30)) : m_board;
        const QPoint at = onCell ? QPoint(10, 10) : QPoint(745, 120); // right margin: no child there
        // The events go directly to the board, so a child at this point would go unnoticed; the
        // check makes sure that a real press there would reach the board as well.
        QVERIFY(onCell || !m_board->childAt(at));

        sendMouse(target, QEvent::MouseButtonPress, at, button, button);
        // A move event names no changed button; the one being dragged with appears only among
        // those held.
        sendMouse(target, QEvent::MouseMove, at + QPoint(30, 15), Qt::NoButton, button);
        sendMouse(target, QEvent::MouseButtonRelease, at + QPoint(30, 15), button, Qt::NoButton);
        QCOMPARE(m_board->pos(), moves ? start + QPoint(30, 15) : start);
    }

    // The rows show that a leading zero stays dark: 5 minutes light only the right position, and 0
    // minutes light neither. Seconds play no part in the expected values.
    void clock_data() {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<double>("hours");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<QList<bool>>("hoursLit");
        QTest::addColumn<QList<bool>>("minutesLit");
        QTest::newRow("9:05") << QTime(9, 5, 30) << 9.0 << 5.0 << QList<bool>{false, true}
                              << QList<bool>{false, true};
        QTest::newRow("10:00") << QTime(10, 0, 0) << 10.0 << 0.0 << QList<bool>{true, true}
                               << QList<bool>{false, false};
        QTest::newRow("23:59") << QTime(23, 59, 59) << 23.0 << 59.0 << QList<bool>{true, true}
                               << QList<bool>{true, true};
    }
    void clock() {
        QFETCH(QTime, now);
        // The time is passed in, so the result does not depend on when the test runs.
        m_board->clockTick(now);
        M_Degit* hours = m_board->TimeDegit(0);
        M_Degit* minutes = m_board->TimeDegit(1);
        QCOMPARE(hours->Value().typeId(), QMetaType::Double);
        QTEST(hours->Value().toDouble(), "hours");
        QTEST(minutes->Value().toDouble(), "minutes");
        QTEST(litPositions(hours), "hoursLit");
        QTEST(litPositions(minutes), "minutesLit");
    }

    void timerTickSetsTheClock() {
        m_board->Timer1()->setInterval(1);
        m_board->Timer1()->start();
        // Waits for the stored type and not for a time, which could change while waiting; the
        // clock test shows that a tick stores a double. The interval of 1 ms spares the usual
        // second.
        QTRY_VERIFY(m_board->TimeDegit(0)->Value().typeId() == QMetaType::Double);
        m_board->Timer1()->stop();
    }

    // Positions are kept in twips, 15 to a pixel here. 20000 / 15 is 1333.3, so the window stands
    // at 1333, and reading that back would give 19995; the row expects 20000. In the same way -500
    // stands at -33 and must not come back as -495.
    void position_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<int>("keptLeft");
        QTest::addColumn<int>("keptTop");
        // Saved again unchanged, to the twip, though the window stands on whole pixels.
        QTest::newRow("off screen") << -500 << 20000 << QPoint(-33, 1333) << -500 << 20000;
        QTest::newRow("whole pixels") << 1500 << 3000 << QPoint(100, 200) << 1500 << 3000;
        QTest::newRow("origin") << 0 << 0 << QPoint(0, 0) << 0 << 0;
    }
    void position() {
        QFETCH(int, left);
        QFETCH(int, top);
        m_board->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_board));
        m_board->SetFormInfo({left, top});
        QTEST(m_board->pos(), "pixels");
        Form1::FormInfo kept;
        m_board->GetFormInfo(kept);
        QTEST(int(kept.Left), "keptLeft");
        QTEST(int(kept.Top), "keptTop");
        // Once the board has moved, its position is read from where it stands.
        m_board->move(m_board->pos() + QPoint(1, 0));
        m_board->GetFormInfo(kept);
        // The remembered twips no longer count after a move. From -500, at pixel -33, one step
        // right gives -32 * 15 = -480, not -500 + 15 = -485.
        QCOMPARE(int(kept.Left), (m_board->x()) * 15);
    }

    void roundedRegion() {
        m_board->applyRegion();
        const QRegion mask = m_board->mask();
        QCOMPARE(mask.boundingRect(), QRect(0, 0, 756, 234));
        // The corner pixels are cut out while the bounding rectangle keeps the full size; the next
        // loop checks that the cut does not reach the direct neighbours of two opposite corners.
        for (const QPoint corner : {QPoint(0, 0), QPoint(755, 0), QPoint(0, 233), QPoint(755, 233)})
            QVERIFY(!mask.contains(corner));
        for (const QPoint inside :
             {QPoint(1, 0), QPoint(0, 1), QPoint(754, 233), QPoint(755, 232), QPoint(378, 117)})
            QVERIFY(mask.contains(inside));
        m_board->DeleteRgn();
        // Releasing the region must not take the shape off the window.
        QCOMPARE(m_board->mask(), mask);
    }

    // The board draws its labels' texts itself: pixel for pixel what a label of the same font, colour,
    // text and place draws over the same picture, also after a label's font, colour or text changes.
    void labelsLookAsLabelsDraw_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pointSize"); // 0: the design size
        QTest::addColumn<QColor>("color");
        QTest::newRow("label 1 at 11 pt") << 1 << QStringLiteral("１") << 11 << QColor(Qt::white);
        QTest::newRow("two digits") << 60 << QStringLiteral("６０") << 0 << QColor(Qt::white);
        QTest::newRow("word, light green") << 1 << QStringLiteral("無 券") << 10 << QColor(0xC0, 0xFF, 0xC0);
        QTest::newRow("off the grid, orange")
            << 11 << QStringLiteral("１１") << 0 << QColor(0xFF, 0xC0, 0x80);
    }
    void labelsLookAsLabelsDraw() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(int, pointSize);
        QFETCH(QColor, color);
        QLabel* label = m_board->lblSeiriNum(index);
        const QImage before = m_board->grab().toImage();
        QFont font = label->font();
        // setPointSize takes whole numbers and cannot express the design size of 11.25, so 0 means
        // that the label's own font stays as it is.
        if (pointSize) font.setPointSize(pointSize);
        label->setFont(font);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
        label->setText(text);
        const QImage shown = m_board->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Without this check the test could pass for a board that ignored the new text, font and
        // colour.
        QVERIFY(shown != before.convertToFormat(QImage::Format_RGB32));

        // The same over a plain widget that shows the picture, with a plain label.
        class Ground : public QWidget {
          public:
            explicit Ground(const QPixmap& picture) : m_picture(picture) {}

          protected:
            // The temporary painter lives until the end of the statement, so painting is finished
            // before the handler returns.
            void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, m_picture); }

          private:
            QPixmap m_picture;
        } ground(m_board->imgRes(0));
        ground.resize(m_board->size());
        // Declared after its parent and so destroyed before it; the other way round, the parent
        // would try to delete a label that lives on the stack.
        QLabel plain(&ground);
        plain.setGeometry(label->geometry());
        plain.setAlignment(label->alignment());
        plain.setFont(font);
        plain.setPalette(pal);
        plain.setText(text);
        const QImage expected = ground.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect place = label->geometry();
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x) {
                // childAt returns the topmost child, so pixels where something else covers the
                // label are not compared with the plain one.
                if (m_board->childAt(x, y) != label) continue; // under a cell
                QVERIFY2(shown.pixel(x, y) == expected.pixel(x, y),
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }

        // Hidden, the label leaves the picture as it is.
        label->hide();
        const QImage bare = m_board->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage picture = m_board->imgRes(0).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(bare.copy(place), picture.copy(place));
    }

    // Shown for the first time, the board has its labels drawn over its picture on a worker thread
    // while the console paints: what it then paints is pixel for pixel the labels drawn in place, on
    // the built-in picture or a user's, and a label changed after the board was shown shows changed.
    void labelsDrawnAheadLookAsDrawnInPlace_data() {
        QTest::addColumn<int>("change"); // 0 none, 1 before the board is shown, 2 after
        QTest::addColumn<bool>("userPicture");
        QTest::newRow("numbered") << 0 << false;
        QTest::newRow("changed before shown") << 1 << false;
        QTest::newRow("changed after shown") << 2 << false;
        QTest::newRow("user's picture") << 1 << true;
    }
    void labelsDrawnAheadLookAsDrawnInPlace() {
        QFETCH(int, change);
        QFETCH(bool, userPicture);
        // Both boards go through the same preparation, so a difference in the final images can
        // come only from the way the labels were drawn. The user's picture has two colours, so
        // that text laid over the wrong part of it can be noticed.
        const auto prepare = [userPicture](Form1& board) {
            for (int i = 1; i <= Form1::kCellCount; ++i)
                board.lblSeiriNum(i)->setText(QString::number(i));
            if (!userPicture) return;
            QPixmap picture(board.size());
            picture.fill(QColor(30, 60, 90));
            QPainter(&picture).fillRect(100, 0, 300, 120, QColor(200, 40, 40));
            board.setPicture(picture);
        };
        // Alters font, colour and text together, the three things that a drawing made earlier
        // would have fixed.
        const auto changeLabel = [](Form1& board) {
            QLabel* label = board.lblSeiriNum(5);
            QFont font = label->font();
            font.setPointSize(10);
            label->setFont(font);
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, QColor(0xC0, 0xFF, 0xC0));
            label->setPalette(pal);
            label->setText(QStringLiteral("無 券"));
        };
        Form1 inPlace; // never shown: draws its labels itself
        prepare(inPlace);
        prepare(*m_board);
        // The reference gets the change in both cases, since the final look has to be the same
        // whether the shown board was changed before or after it appeared.
        if (change != 0) changeLabel(inPlace);
        if (change == 1) changeLabel(*m_board);
        m_board->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_board));
        if (change == 2) changeLabel(*m_board);
        // Lets the event loop deliver pending repaints; the capture of the window below reads what
        // has already been painted.
        QTest::qWait(50);
        const QImage expected = inPlace.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(m_board->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
        // What reached the window, inside the rounded corners.
        const QRect inside = m_board->rect().adjusted(12, 12, -12, -12);
        // grab() makes the widget paint once more, so it cannot tell what was painted when the
        // board was shown. This reads the window's contents from the screen instead.
        const QImage shown = m_board->screen()->grabWindow(m_board->winId()).toImage();
        QCOMPARE(shown.copy(inside).convertToFormat(QImage::Format_RGB32), expected.copy(inside));
    }

    void picture_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smaller: grey margin") << QSize(100, 50);
        QTest::newRow("larger: cut off") << QSize(1000, 400);
    }
    void picture() {
        QFETCH(QSize, size);
        // Cells and labels are hidden, index 0 included, so that they cannot cover the sampled
        // points.
        for (int i = 0; i <= 60; ++i)
            m_board->Degit(i)->hide();
        for (int i = 0; i <= 60; ++i)
            m_board->lblSeiriNum(i)->hide();
        QPixmap red(size);
        red.fill(Qt::red);
        m_board->setPicture(red);
        // Equal cache keys mean that the board hands back the very pixmap it was given, not a
        // scaled or redrawn one.
        QCOMPARE(m_board->picture().cacheKey(), red.cacheKey());
        const QImage shown = m_board->grab().toImage();
        const QColor buttonFace = m_board->palette().color(QPalette::Button);
        // With the picture of 100 by 50, (99, 49) is its last pixel and (100, 49) the first of the
        // margin. The larger picture covers all four points, so it starts at the top left corner.
        for (const QPoint p : {QPoint(0, 0), QPoint(99, 49), QPoint(100, 49), QPoint(755, 233)}) {
            const bool covered = p.x() < size.width() && p.y() < size.height();
            QCOMPARE(QColor(shown.pixel(p)), covered ? QColor(Qt::red) : buttonFace);
        }
    }

  private:
    // Owned by the test class: init creates it and cleanup deletes it.
    Form1* m_board = nullptr;
};

// Supplies main() with a QApplication, which must exist before init creates the first widget.
QTEST_MAIN(TestForm1)
#include "test_form1.moc"
