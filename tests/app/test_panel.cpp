// The control panel on its own: its layout and first state, the keypad, the entry frames, the scroll
// bars, the saved panel record, the version box and the quit question.
#include "app/frmCtl.h"
#include "app/panelwidgets.h"
#include "companion/dialogscript.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "messages.h"
#include "options/SettingsRecord.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <array>
#include <functional>
#include <utility>

namespace {
// One call to the panel's sound player, its fields in the order of the player's arguments, so
// keypad() can fill it with a plain braced list.
struct Played {
    QString path, channel;
    bool synchronous;
};

// Which of the two entry frames shows at the frames' centre.
int frameInFront(const frmCtl& panel) {
    // Both entry frames have the same rectangle, (2, -4) sized 133 by 175, so one point, (68, 83),
    // lies over both. geometry() is in the parent's coordinates and childAt() takes the panel's,
    // so this relies on the frame being a direct child of the panel.
    const QPoint centre = panel.Frame1(0)->geometry().center();
    // childAt() gives the innermost widget at the point, which may be a list or label inside a
    // frame, so the walk goes up the parents until it meets one of the frames.
    for (QWidget* w = panel.childAt(centre); w; w = w->parentWidget()) {
        if (w == panel.Frame1(0)) return 0;
        if (w == panel.Frame1(1)) return 1;
    }
    // Neither frame is at the point. The value equals neither index, so a comparison with 0 or 1
    // fails.
    return -1;
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
  public:
    // The count lives with the caller and is only referred to here, so the caller may set it back
    // to zero between measurements, and it must outlive the counter.
    PaintCounter(QWidget* watched, int& paints) : m_paints(paints) { watched->installEventFilter(this); }

  protected:
    // False lets the event go on to the watched widget, which still paints as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++m_paints;
        return false;
    }

  private:
    int& m_paints;
};

// A paint device of the given resolution.
QImage deviceAt(int dpi) {
    // One pixel is enough, as the image is only measured against and never drawn on.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    // QImage keeps its resolution in dots per metre and an inch is 0.0254 m: 96 dots per inch
    // become 3780 and 144 become 5669, which convert back to 96 and 144 when rounded.
    device.setDotsPerMeterX(qRound(dpi / 0.0254));
    device.setDotsPerMeterY(qRound(dpi / 0.0254));
    return device;
}

// Colour the panel shows at a control's centre, moved by the offset. The whole panel is grabbed,
// not the control alone, so whatever lies over the control counts too. The panel need not be shown
// first. The point is scaled by the device pixel ratio because the grabbed image has more pixels
// than the widget on a scaled screen.
QColor pixelAt(QWidget& panel, QWidget* control, QPoint offset = {}) {
    const QImage shot = panel.grab().toImage();
    const QPoint p = control->mapTo(&panel, control->rect().center() + offset);
    return shot.pixelColor(p * shot.devicePixelRatio());
}
} // namespace

// Qt Test runs the private slots one by one, and a slot with a partner ending in _data once for
// each row of it. Tests that need a panel build their own, so no panel state passes from one to
// the next; the message box handler and the dialog script are shared by the process and are reset
// in cleanup().
class PanelTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs after each test and each data row, also after a failed one. The script set by
    // versionBox() is a local variable there, so its pointer must not stay set for the next test.
    void cleanup() {
        setMsgBoxHandler({});
        setDialogScript(nullptr);
    }

    // Rectangles are in the coordinates of each control's parent. The name in the first column
    // must be a key of the table in layoutInPixels().
    void layoutInPixels_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        // The two entry frames share place and caption; which one is seen depends only on their
        // stacking order, and frameInFront() builds on that.
        QTest::newRow("Frame1(0)") << "Frame1(0)" << QRect(2, -4, 133, 175) << "系統設定";
        QTest::newRow("Frame1(1)") << "Frame1(1)" << QRect(2, -4, 133, 175) << "系統設定";
        QTest::newRow("Check1") << "Check1" << QRect(142, 5, 85, 25) << "表示消去";
        QTest::newRow("Command2(0)") << "Command2(0)" << QRect(138, 33, 43, 50) << "データ戻し";
        QTest::newRow("Command2(1)") << "Command2(1)" << QRect(182, 33, 46, 50) << "データ送り";
        QTest::newRow("grpM_Tape") << "grpM_Tape" << QRect(139, 84, 86, 85) << "音合使用不可";
        QTest::newRow("Frame2") << "Frame2" << QRect(231, 4, 113, 48) << "バックライト";
        QTest::newRow("Frame6") << "Frame6" << QRect(230, 52, 115, 94) << "";
        QTest::newRow("Command4") << "Command4" << QRect(230, 150, 56, 20) << "設定...";
        QTest::newRow("Command8") << "Command8" << QRect(286, 150, 58, 20) << "ﾊﾞｰｼﾞｮﾝ";
        QTest::newRow("Check4") << "Check4" << QRect(329, 3, 22, 20) << ">>";
    }
    void layoutInPixels() {
        QFETCH(QString, control);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        frmCtl panel;
        const QHash<QString, QWidget*> controls{
            {"Frame1(0)", panel.Frame1(0)},     {"Frame1(1)", panel.Frame1(1)},
            {"Check1", panel.Check1()},         {"Command2(0)", panel.Command2(0)},
            {"Command2(1)", panel.Command2(1)}, {"grpM_Tape", panel.grpM_Tape()},
            {"Frame2", panel.Frame2()},         {"Frame6", panel.Frame6()},
            {"Command4", panel.Command4()},     {"Command8", panel.Command8()},
            {"Check4", panel.Check4()}};
        // value() gives a null pointer for a name not in the table, and the next line uses it at
        // once, so a new data row needs its entry above.
        QWidget* w = controls.value(control);
        QCOMPARE(w->geometry(), place);
        // Whatever is not a PanelFrame is taken to be a button without a check, so a control of a
        // third kind would need a branch of its own here.
        if (auto* frame = qobject_cast<PanelFrame*>(w))
            QCOMPARE(frame->caption(), caption);
        else
            QCOMPARE(static_cast<QAbstractButton*>(w)->text(), caption);
    }

    // The state straight from the constructor: neither Form_Load() nor show() has been called, and
    // no record has been applied.
    void firstState() {
        frmCtl panel;
        QCOMPARE(panel.windowTitle(), QStringLiteral("集中操作盤"));
        QCOMPARE(panel.size(), QSize(353, 173));
        QVERIFY(panel.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(panel.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!panel.Check1()->isEnabled() && !panel.Check1()->isChecked() &&
                panel.Check1()->isCheckable());
        QVERIFY(!panel.Command2(0)->isEnabled() && !panel.Command2(1)->isEnabled());
        QVERIFY(!panel.grpM_Tape()->isEnabled() && !panel.cmdTapeNext()->isEnabled());
        QVERIFY(panel.Option4(0)->isChecked() && !panel.Option4(1)->isChecked() &&
                !panel.Option4(2)->isChecked());
        QCOMPARE(panel.backlightMode(), int16_t(0));
        // The bars start at their lowest values, which differ: 1 for the first and 0 for the
        // second.
        QCOMPARE(panel.HScroll1(0)->value(), 1);
        QCOMPARE(panel.HScroll1(1)->value(), 0);
        QCOMPARE(panel.Label1(0)->text(), QStringLiteral("1"));
        QCOMPARE(panel.Label1(1)->text(), QStringLiteral("0"));
        QCOMPARE(panel.Check2()->text(), QStringLiteral("深夜料金"));
        QVERIFY(!panel.Check2()->isChecked());
        QVERIFY(panel.Check4()->isCheckable() && !panel.Check4()->isChecked());
        QCOMPARE(panel.Check4()->toolTip(), QStringLiteral("整理券プレビューを開きます"));
        QCOMPARE(frameInFront(panel), 0);
        for (int i = 0; i < 5; ++i)
            QVERIFY(panel.List2(i)->selectedItems().isEmpty());
        // Ten items, so the digit in a row equals its row number, and item 9 below reads "9".
        QCOMPARE(panel.List2(0)->count(), 10);
        QCOMPARE(panel.List3(2)->item(9)->text(), QStringLiteral("9"));
        QCOMPARE(panel.Label2(1)->text(), QStringLiteral("-"));
        QVERIFY(panel.Label2(0)->text().isEmpty() && panel.Label2(2)->text().isEmpty());
    }

    void colours() {
        frmCtl panel;
        panel.resize(353, 173);
        // The centre of a 353 by 173 panel is (176, 86), so the offset leads to (6, 6), near the
        // top left corner and within the rectangle of the entry frames.
        QCOMPARE(pixelAt(panel, &panel, {-170, -80}), QColor(0, 0, 0));
        // Step buttons yellow, tape buttons green, the tape group grey, even while disabled.
        const QColor step = pixelAt(panel, panel.Command2(0), {0, 18});
        QVERIFY2(step.red() > 200 && step.green() > 200 && step.blue() < 80, qPrintable(step.name()));
        const QColor tape = pixelAt(panel, panel.cmdTapeNext(), {0, 18});
        QVERIFY2(tape.green() > 150 && tape.red() < 60 && tape.blue() < 60, qPrintable(tape.name()));
        // The group is 86 by 85 pixels with its centre at (42, 42), so the point read is (82, 82),
        // close to the bottom right corner and away from the tape buttons' centres. The grey must
        // match exactly.
        QCOMPARE(pixelAt(panel, panel.grpM_Tape(), {40, 40}), QColor(150, 150, 150));
        const QColor lateNight = pixelAt(panel, panel.Check2(), {45, 8});
        QCOMPARE(lateNight, QColor(0, 0, 128));
    }

    // The width is the room in pixels, and a line feed in the last column marks the expected
    // break. At 40 pixels the break comes after the katakana word; at 90 the caption stays whole.
    void tallCaptionsBreakBetweenKanaAndKanji_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("data back") << "データ戻し" << 40 << "データ\n戻し";
        QTest::newRow("data forward") << "データ送り" << 40 << "データ\n送り";
        QTest::newRow("fits on one line") << "リセット" << 90 << "リセット";
    }
    void tallCaptionsBreakBetweenKanaAndKanji() {
        QFETCH(QString, caption);
        QFETCH(int, width);
        QFETCH(QString, drawn);
        // The 9 is a point size, so the widths in pixels, and with them the break, depend on the
        // resolution measured for. No device is named here, unlike in the test below.
        const QFontMetrics fm(QFont(QStringLiteral("IPAPGothic"), 9));
        QCOMPARE(CaptionButton::wrapCaption(caption, fm, width), drawn);
    }

    // Captions measured ahead on their own thread are used as drawn: they must be what the paint would
    // have measured itself, on a device of the resolution given (at 144 dots per inch "リセット" no
    // longer fits in 50 pixels, at 96 it does).
    void captionsMeasuredAheadAreAsMeasuredWhenDrawn() {
        const QFont font(QStringLiteral("IPAPGothic"), 9);
        const QString captions[] = {QStringLiteral("データ戻し"), QStringLiteral("リセット"),
                                    QStringLiteral("バックライト")};
        // Three jobs for each caption, nine in all: wrapping to 50 pixels at 96 and at 144 dots
        // per inch, and the plain width.
        QList<CaptionMeasures::Job> jobs;
        for (const QString& caption : captions) {
            for (int dpi : {96, 144})
                jobs.append({caption, font, dpi, 50});
            // A negative width marks a job that asks for the caption's advance on one line, not
            // for a wrapping; the loop below tells the two kinds apart by it.
            jobs.append({caption, font, 0, -1});
        }
        { const CaptionMeasures ahead(jobs); }
        // The object that took the jobs is already destroyed here, and the results are asked for
        // through static functions, with the same text, font, resolution and width as in the job.
        for (const CaptionMeasures::Job& job : jobs) {
            if (job.width < 0) {
                const QFontMetrics fm(font);
                QCOMPARE(CaptionMeasures::advance(job.text, font, fm), fm.horizontalAdvance(job.text));
                continue;
            }
            const QImage device = deviceAt(job.dpi);
            // The metrics must be made for the job's own resolution, since wrapped() gets both and
            // its answer is compared with a wrapping done by these metrics.
            const QFontMetrics fm(font, &device);
            QCOMPARE(CaptionMeasures::wrapped(job.text, font, job.dpi, fm, job.width),
                     CaptionButton::wrapCaption(job.text, fm, job.width));
        }
        // Makes sure the two resolutions really give different answers, so that mixing them up
        // would show in the loop above. Nine points are 12 pixels at 96 dots per inch and 18 at
        // 144: four full-width characters would take 48 or 72 pixels, on either side of the 50.
        const QImage wide = deviceAt(144), narrow = deviceAt(96);
        QVERIFY(CaptionButton::wrapCaption(QStringLiteral("リセット"), QFontMetrics(font, &wide), 50)
                    .contains(u'\n'));
        QVERIFY(!CaptionButton::wrapCaption(QStringLiteral("リセット"), QFontMetrics(font, &narrow), 50)
                     .contains(u'\n'));
    }

    // A frame's caption drawn ahead is copied where the frame would draw it: the frame painted with
    // the copy (on a 32-bit RGB raster) is pixel for pixel the frame drawing its caption in place (on
    // an opaque raster of another format, where no copy is used), in each of the console's colours.
    void framesCaptionDrawnAheadIsAsDrawnInPlace_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("pen");
        QTest::newRow("route entry") << "系統設定" << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("tape, no speech") << "音合使用不可" << QColor(150, 150, 150) << QColor(255, 255, 0);
        QTest::newRow("backlight") << "バックライト" << QColor(Qt::black) << QColor(Qt::white);
    }
    void framesCaptionDrawnAheadIsAsDrawnInPlace() {
        QFETCH(QString, caption);
        QFETCH(QColor, ground);
        QFETCH(QColor, pen);
        PanelFrame frame;
        frame.setFont(QFont(QStringLiteral("IPAPGothic"), 9));
        frame.resize(120, 60);
        frame.setCaption(caption);
        // The job that follows repeats this caption, font, ground and pen. They must be the
        // frame's own values, or the caption drawn ahead would not be the one this frame needs.
        frame.setColors(ground, pen);
        { const CaptionMeasures ahead({{caption, frame.font(), 0, -1, ground, pen}}); }
        // Paints the frame into an image of the given format. The red ground makes pixels the
        // frame leaves alone the same in each picture, and the conversion at the end lets images
        // of different formats be compared.
        const auto drawn = [&frame](QImage::Format format) {
            QImage image(frame.size(), format);
            image.fill(Qt::red);
            frame.render(&image);
            return image.convertToFormat(QImage::Format_RGB32);
        };
        // The format alone chooses the path: RGB32 takes the caption drawn ahead, the
        // premultiplied format has the frame draw it in place.
        const QImage copied = drawn(QImage::Format_RGB32);
        QCOMPARE(copied, drawn(QImage::Format_ARGB32_Premultiplied));
        // The caption is there: not just the frame's ground.
        QImage bare(frame.size(), QImage::Format_RGB32);
        // Two pictures that both lack the caption would also be equal, so the frame is painted
        // once more with an empty caption and must then look different.
        frame.setCaption(QString());
        bare.fill(Qt::red);
        frame.render(&bare);
        QVERIFY(copied != bare);
    }

    // Keys 0 to 9 are the digits; key 10 turns entry to the route (target -1) and key 11 to the
    // section (target 0). The route holds five digits, leading zeros included, and the section
    // three.
    void keypad_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("target");
        QTest::newRow("sixth route digit ignored") << QList<int>{10, 0, 0, 1, 2, 3, 4} << "00123"
                                                   << "" << -1;
        QTest::newRow("fourth section digit ignored") << QList<int>{11, 1, 2, 3, 4} << ""
                                                      << "123" << 0;
        QTest::newRow("digits before any target key go to the section") << QList<int>{5, 7} << ""
                                                                        << "57" << 0;
        // Traced: 10 then 1, 2 gives route "12"; 11 then 3 gives section "3"; the second 10
        // empties the route and 4 makes it "4". The section keeps its "3", as a target key empties
        // only its own number.
        QTest::newRow("target keys empty their number") << QList<int>{10, 1, 2, 11, 3, 10, 4} << "4"
                                                        << "3" << -1;
        QTest::newRow("route 123 section 5") << QList<int>{10, 1, 2, 3, 11, 5} << "123"
                                             << "5" << 0;
    }
    void keypad() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, route);
        QFETCH(QString, section);
        QFETCH(int, target);
        frmCtl panel;
        QList<Played> played;
        // Stands in for the real player and notes each call. click() runs its handlers before it
        // returns, so the list is complete as soon as the loop ends.
        panel.setSoundPlayer([&](const QString& p, const QString& c, bool s) { played.append({p, c, s}); });
        for (int k : keys)
            panel.CommandButton1(k)->click();
        QCOMPARE(panel.Label2(0)->text(), route);
        QCOMPARE(panel.Label2(2)->text(), section);
        QCOMPARE(int(panel.KeyTarget()), target);
        // Every key sounds on the first channel without waiting, even one that then does nothing.
        QCOMPARE(played.size(), keys.size());
        for (const Played& p : played)
            QVERIFY(p.channel == "S1" && !p.synchronous);
    }

    void keypadKeysAreRounded() {
        frmCtl panel;
        // The masks are looked at after Form_Load(), which this test calls itself because the
        // panel is never shown.
        panel.Form_Load();
        // The mask spans x 2 to 27 and y 2 to 24. Its corner pixels are cut off while their
        // neighbours along the edges remain: (2, 2) is outside, (3, 2) and (2, 3) are inside.
        const QList<QPoint> inside{{3, 2}, {2, 3}, {14, 12}, {27, 23}, {26, 24}};
        const QList<QPoint> outside{{0, 0}, {2, 2}, {27, 24}, {27, 2}, {2, 24}, {1, 12}, {28, 12}, {14, 25}};
        // Ten digit keys and the two target keys.
        for (int i = 0; i < 12; ++i) {
            const QRegion mask = panel.CommandButton1(i)->mask();
            QCOMPARE(mask.boundingRect(), QRect(2, 2, 26, 23));
            for (QPoint p : inside)
                QVERIFY2(mask.contains(p), qPrintable(QString("key %1 %2,%3").arg(i).arg(p.x()).arg(p.y())));
            for (QPoint p : outside)
                QVERIFY2(!mask.contains(p), qPrintable(QString("key %1 %2,%3").arg(i).arg(p.x()).arg(p.y())));
        }
    }

    // A list looks the same from an inactive window as from an active one, so its window losing the
    // activation does not repaint it; given a colour of its own for inactive windows, it repaints.
    void listsRepaintOnActivationOnlyWhereTheyLookDifferent() {
        frmCtl panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QListWidget* list = panel.List2(1);
        int paints = 0;
        // A list paints its items on its viewport, so the counter watches that and not the list
        // itself.
        PaintCounter counter(list->viewport(), paints);
        // Pending paints are worked off before the count is set to zero; otherwise those left from
        // showing the panel or from setPalette() would be counted. The event goes straight to the
        // list, so the window need not really lose its activation, and the second processEvents()
        // carries out any repaint it asked for.
        const auto paintsOnDeactivation = [&] {
            QCoreApplication::processEvents();
            paints = 0;
            QEvent deactivate(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(list, &deactivate);
            QCoreApplication::processEvents();
            return paints;
        };
        QCOMPARE(paintsOnDeactivation(), 0);
        // The counterpart to the zero above: it shows that the counter does see a repaint when the
        // list has a reason for one.
        QPalette inactiveRed = list->palette();
        inactiveRed.setColor(QPalette::Inactive, QPalette::Highlight, Qt::red);
        list->setPalette(inactiveRed);
        QVERIFY(paintsOnDeactivation() > 0);
    }

    // A list whose item looks are drawn once and copied shows each state as the style draws it in
    // place, the same delegate going from one state to the next as the digit lists do.
    void copiedItemLooksAreTheStylesOwn() {
        QWidget window;
        window.resize(100, 40);
        // A view does not take ownership of its delegate, so it lives here for as long as the test
        // runs.
        RepeatedLookDelegate looks;
        std::array<QListWidget*, 2> lists{}; // drawn in place, copied
        for (size_t k = 0; k < lists.size(); ++k) {
            auto* list = new QListWidget(&window);
            list->setGeometry(4 + int(k) * 40, 4, 24, 27);
            // Focused only where a step says so, not by the window's activation.
            list->setFocusPolicy(Qt::NoFocus);
            list->setFont(QFont(QStringLiteral("IPAPGothic"), 12, QFont::Bold));
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
            for (int d = 0; d <= 9; ++d) {
                auto* item = new QListWidgetItem(QString::number(d), list);
                item->setTextAlignment(Qt::AlignCenter);
                // Rows are 23 pixels high in a list of 27, so about one digit shows at a time and
                // each scrolling step brings another item into view.
                item->setSizeHint(QSize(10, 23));
            }
            lists[k] = list;
        }
        lists[1]->setItemDelegate(&looks);
        window.show();
        // Keyboard focus is only given within an active window, so waiting for exposure alone
        // would not be enough for the "focused" step.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The steps build on one another and their order matters: item 3 is selected, left and
        // scrolled back to, so that a look met before is asked for again, and the recolouring then
        // comes while it is in view.
        const std::pair<const char*, std::function<void(QListWidget*)>> steps[] = {
            {"at first", [](QListWidget*) {}},
            {"selected", [](QListWidget* l) { l->setCurrentRow(3); }},
            {"focused", [](QListWidget* l) { l->setFocus(); }},
            {"scrolled past the selection", [](QListWidget* l) { l->scrollToItem(l->item(7)); }},
            {"back on the selection", [](QListWidget* l) { l->scrollToItem(l->item(3)); }},
            {"recoloured",
             [](QListWidget* l) {
                 // Same item and same state as before, only other colours: a copy kept from the
                 // earlier palette would show up here as a difference.
                 QPalette pal = l->palette();
                 pal.setColor(QPalette::Highlight, QColor(0, 128, 0));
                 pal.setColor(QPalette::HighlightedText, Qt::yellow);
                 l->setPalette(pal);
             }},
            {"selection cleared", [](QListWidget* l) { l->clearSelection(); }},
            {"disabled", [](QListWidget* l) { l->setEnabled(false); }},
        };
        for (const auto& [name, apply] : steps) {
            std::array<QImage, 2> drawn;
            // Each list is changed, drawn and relieved of the focus before the other has its turn.
            // Only one widget can have the focus, so changing both first would leave the first
            // list unfocused when drawn.
            for (size_t k = 0; k < lists.size(); ++k) {
                apply(lists[k]);
                drawn[k] = QImage(lists[k]->size(), QImage::Format_RGB32);
                // Pixels a list does not paint keep the same colour in both images and cannot
                // cause a difference by chance.
                drawn[k].fill(Qt::magenta);
                lists[k]->render(&drawn[k]);
                lists[k]->clearFocus();
            }
            QVERIFY2(drawn[1] == drawn[0], name);
        }
    }

    // The digit lists' slim bars, whose looks are copied once drawn, show each state as the style draws
    // a bar of that width in place: a twin of a list beside it in the same frame, its bar drawn by a
    // plain style of the same width, goes through the same states.
    void digitListBarsLookAsDrawnInPlace() {
        frmCtl panel;
        // Changes nothing but the width of scroll bars, to 11 pixels. setStyle() does not take
        // ownership, so the object stays with the test.
        class Slim : public QProxyStyle {
          public:
            int pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const override {
                return metric == PM_ScrollBarExtent ? 11 : QProxyStyle::pixelMetric(metric, option, widget);
            }
        } slim;
        QListWidget* list = panel.List2(0);
        // Placed in the list's own frame so that it inherits the same surroundings, and owned by
        // that frame. Font, size, scroll mode and row heights are matched to the list's, since
        // range and page step, and so the slider's length, follow from them.
        auto* twin = new QListWidget(list->parentWidget());
        twin->setGeometry(list->geometry().translated(0, 30));
        twin->setFont(list->font());
        twin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        twin->verticalScrollBar()->setStyle(&slim);
        twin->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        for (int d = 0; d <= 9; ++d)
            (new QListWidgetItem(QString::number(d), twin))->setSizeHint(list->item(d)->sizeHint());
        // Shown only now because children that already exist appear with their parent; a twin
        // added later would need a show() of its own.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const auto render = [](QListWidget* of) {
            QScrollBar* bar = of->verticalScrollBar();
            QImage image(bar->size(), QImage::Format_RGB32);
            image.fill(Qt::magenta);
            bar->render(&image);
            return image;
        };
        // Each step starts from where the last one ended. The list is at its end when the up arrow
        // is pressed, so the bar has room to move, and the release must follow the press at the
        // same point.
        const std::pair<const char*, std::function<void(QListWidget*)>> steps[] = {
            {"at first", [](QListWidget*) {}},
            {"scrolled", [](QListWidget* l) { l->scrollToItem(l->item(6)); }},
            {"at the end", [](QListWidget* l) { l->scrollToItem(l->item(9)); }},
            {"up arrow held",
             [](QListWidget* l) {
                 QTest::mousePress(l->verticalScrollBar(), Qt::LeftButton, {}, {5, 3});
             }},
            {"let go",
             [](QListWidget* l) {
                 QTest::mouseRelease(l->verticalScrollBar(), Qt::LeftButton, {}, {5, 3});
             }},
            {"disabled", [](QListWidget* l) { l->setEnabled(false); }},
        };
        // Both lists take the step before either is drawn.
        for (const auto& [name, apply] : steps) {
            apply(list);
            apply(twin);
            QVERIFY2(render(list) == render(twin), name);
        }
    }

    void entryFramesSwapOnTheirOwnSurface() {
        frmCtl panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // A double-click on a list or a label inside does not count.
        QTest::mouseDClick(panel.List2(2)->viewport(), Qt::LeftButton);
        QCOMPARE(frameInFront(panel), 0);
        // The points here and below are in the frame's own coordinates and must hit its bare
        // surface, clear of the lists and labels. Mode 0 goes with the second frame in front, mode
        // 1 with the first.
        QTest::mouseDClick(panel.Frame1(0), Qt::LeftButton, {}, {60, 120});
        QCOMPARE(int(panel.routeEntryMode()), 0);
        QCOMPARE(frameInFront(panel), 1);
        QTest::mouseDClick(panel.Label2(0), Qt::LeftButton);
        QCOMPARE(frameInFront(panel), 1);
        QTest::mouseDClick(panel.Frame1(1), Qt::LeftButton, {}, {60, 12});
        QCOMPARE(int(panel.routeEntryMode()), 1);
        QCOMPARE(frameInFront(panel), 0);
    }

    void scrollBarsRunFromHighAtTheLeft() {
        frmCtl panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The left arrow moves towards the left end, which is the high end of both bars.
        QTest::mouseClick(panel.HScroll1(0), Qt::LeftButton, {}, {3, 7});
        QCOMPARE(panel.HScroll1(0)->value(), 2);
        // The second bar is read through its label, which must follow the value.
        QTest::mouseClick(panel.HScroll1(1), Qt::LeftButton, {}, {3, 7});
        QCOMPARE(panel.Label1(1)->text(), QStringLiteral("1"));
        // Two clicks from 1: the first leads to 0, the second must stay there, as 0 is the lowest
        // value.
        const QPoint rightArrow(panel.HScroll1(1)->width() - 3, 7);
        QTest::mouseClick(panel.HScroll1(1), Qt::LeftButton, {}, rightArrow);
        QTest::mouseClick(panel.HScroll1(1), Qt::LeftButton, {}, rightArrow);
        QCOMPARE(panel.HScroll1(1)->value(), 0);
        // The trough left of the slider pages towards the left end too.
        QTest::mouseClick(panel.HScroll1(0), Qt::LeftButton, {}, {25, 7});
        // One page is 100: from 2 to 102.
        QCOMPARE(panel.HScroll1(0)->value(), 102);
        QTest::keyClick(panel.HScroll1(0), Qt::Key_Left);
        QCOMPARE(panel.HScroll1(0)->value(), 103);
        panel.HScroll1(0)->setValue(panel.HScroll1(0)->maximum());
        panel.HScroll1(1)->setValue(panel.HScroll1(1)->maximum());
        QCOMPARE(panel.Label1(0)->text(), QStringLiteral("2000"));
        QCOMPARE(panel.Label1(1)->text(), QStringLiteral("3000"));
        QCOMPARE(panel.HScroll1(0)->minimum(), 1);
        QCOMPARE(panel.HScroll1(1)->minimum(), 0);
    }

    void panelRecordRoundTrip() {
        frmCtl panel;
        ControlPanelRecord record;
        record.entryMode = 0;
        record.scrollSpeed = 1500;
        record.scrollWait = 250;
        record.lateNight = 1;
        record.previewOpen = 1;
        // The record holds the position in units of 15 to the pixel: 1500 / 15 = 100 and 3015 / 15
        // = 201. Both are whole multiples of 15, so they come back unchanged below.
        record.left = 1500;
        record.top = 3015;
        QCOMPARE(panel.SetCtrlDataInfo(record), 0);
        QCOMPARE(panel.pos(), QPoint(100, 201));
        QCOMPARE(panel.Label1(0)->text(), QStringLiteral("1500"));
        QCOMPARE(panel.Label1(1)->text(), QStringLiteral("250"));
        QVERIFY(panel.Check2()->isChecked() && panel.Check4()->isChecked());
        QCOMPARE(frameInFront(panel), 1); // mode 0: the list frame went behind

        // A fresh record, so that the values compared can only come from the panel.
        ControlPanelRecord back;
        panel.GetCtrlDataInfo(back);
        QCOMPARE(back.entryMode, int16_t(0));
        QCOMPARE(back.scrollSpeed, 1500);
        QCOMPARE(back.scrollWait, 250);
        QCOMPARE(back.lateNight, int16_t(1));
        QCOMPARE(back.previewOpen, int16_t(1));
        QCOMPARE(back.left, 1500);
        QCOMPARE(back.top, 3015);

        // Only the mode changes, which brings the other frame to the front again.
        record.entryMode = 1;
        QCOMPARE(panel.SetCtrlDataInfo(record), 0);
        QCOMPARE(frameInFront(panel), 0);
    }

    // Error 6 is for values outside the signed 16 bits, error 380 for those within them but
    // outside the bar, 1 to 2000 for the speed and 0 to 3000 for the interval. The 16-bit limit
    // comes first: 40000 is also beyond the bar, yet gives 6. The interval rows use speed 1, the
    // lowest accepted, so that the speed passes.
    void panelRecordRefusedValues_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("error");
        QTest::newRow("speed beyond 16 bits") << 40000 << 0 << 6;
        QTest::newRow("speed below the bar") << 0 << 0 << 380;
        QTest::newRow("speed above the bar") << 2001 << 0 << 380;
        QTest::newRow("interval beyond 16 bits") << 1 << -40000 << 6;
        QTest::newRow("interval above the bar") << 1 << 3001 << 380;
    }
    void panelRecordRefusedValues() {
        QFETCH(int, speed);
        QFETCH(int, wait);
        QFETCH(int, error);
        frmCtl panel;
        ControlPanelRecord record;
        record.scrollSpeed = speed;
        record.scrollWait = wait;
        // A marker: were the record applied further after the refusal, the late-night box would be
        // checked.
        record.lateNight = 1;
        QCOMPARE(panel.SetCtrlDataInfo(record), error);
        // The rest of the record is not applied.
        QVERIFY(!panel.Check2()->isChecked());
        // In the row with 3001 this also shows that the value is refused and not cut down to 3000.
        QCOMPARE(panel.HScroll1(1)->value(), 0);
    }

    void versionBox() {
        frmCtl panel;
        QString shown;
        int mode = 0;
        DialogScript script;
        // Takes the place of the dialog and keeps what it would have shown, so the click returns
        // without anyone closing a box.
        script.dlg110 = [&](int32_t m, const QString& text) { mode = m, shown = text; };
        setDialogScript(&script);
        panel.Command8()->click();
        QCOMPARE(mode, 1);
        QVERIFY(shown.endsWith("\r\n"));
        const QStringList lines = shown.split("\r\n");
        // value() gives an empty string for a line that is not there, so too short a text fails a
        // comparison here instead of ending the run.
        QCOMPARE(lines.value(0), QStringLiteral("型番：") + platform::exeBaseName());
        QCOMPARE(lines.value(1), QStringLiteral("バージョン：4.0.0"));
        QCOMPARE(lines.value(2), QString());
        QVERIFY(!lines.value(3).isEmpty());
        // The year is taken from the clock, so the expectation moves on with the calendar.
        QVERIFY(lines.value(4).endsWith(QString::number(QDate::currentDate().year())));
    }

    void quitQuestion() {
        frmCtl panel;
        int quits = 0;
        connect(&panel, &frmCtl::quitConfirmed, [&] { ++quits; });
        panel.show();
        Messages messages{MsgResult::No};
        // A reference, not a copy, so questions asked after this line are seen through it.
        const QList<MsgBoxRequest>& asked = messages.seen;
        // Answered No, the close is refused: close() gives false, the panel stays visible and the
        // signal is not sent.
        QVERIFY(!panel.close());
        QVERIFY(panel.isVisible());
        QCOMPARE(quits, 0);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].prompt, QStringLiteral("ポルカノを終了しますか？"));
        QCOMPARE(asked[0].title, QStringLiteral("ポルカノの終了確認"));
        QCOMPARE(asked[0].icon, MsgIcon::Question);
        QCOMPARE(asked[0].buttons, MsgButtons::YesNo);
        QCOMPARE(asked[0].defaultButton, MsgResult::Yes);
        // The same panel is closed again with the other answer, so the count of 1 also shows that
        // the refused attempt added nothing.
        messages.answer = MsgResult::Yes;
        panel.close();
        QCOMPARE(quits, 1);
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(PanelTest)
#include "test_panel.moc"
