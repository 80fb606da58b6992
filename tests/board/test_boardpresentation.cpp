// The board presented at a scale, full screen and on a capture background: scale 1 exactly as the board
// has always looked, larger scales drawn at size (cells in their scaled places reading the same digits,
// sharp panel edges, labels set in a larger font), the corners showing the chosen background, the
// kept position untouched by full screen, and the menu that chooses it all.
#include "board/Form1.h"
#include "board/boardpresentation.h"
#include "board/boardpresenter.h"
#include "board/panelgeometry.h"
#include "digit/M_Degit.h"
#include "messages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>

namespace {

using Background = ProgramSettings::Background;
using Scale = ProgramSettings::Scale;

// Gives every cell a value and every label a number, the same on every board.
void fill(Form1& board) {
    for (int i = 1; i <= Form1::kCellCount; ++i) {
        board.Degit(i)->setDegitStyle(1);
        board.Degit(i)->setValue(QVariant::fromValue<int16_t>(int16_t(i * 37 % 2000)));
        board.lblSeiriNum(i)->setText(QString::number(i));
    }
}

QImage shown(Form1& board) {
    return board.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool isLit(QRgb c) {
    return qRed(c) - qBlue(c) > 60;
}

// Reads the four positions of a face B cell whose top-left corner is at `origin` in `image`, drawn at
// `scale`, by looking at the middle of each of its seven segments (design pixels of a size class 0
// glyph: 13 wide, the segments' centre lines at x 3, 6.5 and 10, y 3, 10 and 17 of the face).
QString readCell(const QImage& image, QPoint origin, qreal scale) {
    struct Probe {
        qreal x, y;
        uint8_t bit;
    };
    static constexpr std::array<Probe, 7> probes{{{6.5, 3.0, 1},
                                                  {10.0, 6.5, 2},
                                                  {10.0, 13.5, 4},
                                                  {6.5, 17.0, 8},
                                                  {3.0, 13.5, 16},
                                                  {3.0, 6.5, 32},
                                                  {6.5, 10.0, 64}}};
    static const QHash<uint8_t, QChar> digits{{0, u' '},  {63, u'0'},  {6, u'1'},   {91, u'2'},
                                              {79, u'3'}, {102, u'4'}, {109, u'5'}, {125, u'6'},
                                              {7, u'7'},  {127, u'8'}, {111, u'9'}, {64, u'-'}};
    QString text;
    for (int k = 0; k < 4; ++k) {
        uint8_t lit = 0;
        for (const Probe& p : probes) {
            const QPoint at = origin + QPoint(int((k * 13 + p.x) * scale), int(p.y * scale));
            if (isLit(image.pixel(at))) lit |= p.bit;
        }
        text += digits.value(lit, u'?');
    }
    return text;
}

QString expectedDigits(int i) {
    return QString::number(i * 37 % 2000).rightJustified(4, u' ');
}

int whitePixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) > 200;
    return n;
}

} // namespace

class TestBoardPresentation : public QObject {
    Q_OBJECT

  private slots:
    // A board taken through other scales, full screen and backgrounds and back looks exactly like one
    // that was never touched, pixel for pixel, and keeps the same shape.
    void scaleOneIsTheBoardAsAlways() {
        Form1 untouched;
        untouched.applyRegion();
        fill(untouched);

        Form1 board;
        board.applyRegion();
        fill(board);
        board.setBoardScale(3);
        board.setBackground(Qt::green, false);
        board.setFullScreenOn(QGuiApplication::primaryScreen());
        board.setFullScreenOn(nullptr);
        board.setBoardScale(1.5);
        board.setBoardScale(1);
        board.setBackground(Qt::black, false);

        QCOMPARE(board.size(), untouched.size());
        QCOMPARE(board.mask(), untouched.mask());
        QCOMPARE(shown(board), shown(untouched));
        // A picture of it is the same, with the background's black outside the shape.
        QImage expected = shown(untouched);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (!untouched.mask().contains(QPoint(x, y))) expected.setPixel(x, y, qRgb(0, 0, 0));
        QCOMPARE(board.snapshot().convertToFormat(QImage::Format_RGB32), expected);
    }

    void drawnAtScale_data() {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
        QTest::newRow("3") << 3.0;
    }
    // Every cell and label sits at its place of the layout times the scale, and the cells read the
    // same digits as at scale 1; the labels are set in a font as many times larger.
    void drawnAtScale() {
        QFETCH(qreal, scale);
        Form1 small;
        fill(small);
        const QImage one = shown(small);
        Form1 board;
        fill(board);
        board.setBoardScale(scale);
        QCOMPARE(board.size(), QSize(qRound(756 * scale), qRound(234 * scale)));
        QCOMPARE(board.contentScale(), scale);
        const QImage image = shown(board);
        for (int i = 1; i <= Form1::kCellCount; ++i) {
            const QRect cell = presentation::scaledRect(panel::cellRect(i), scale);
            QCOMPARE(board.Degit(i)->geometry(), cell);
            QCOMPARE(board.lblSeiriNum(i)->geometry(), presentation::scaledRect(panel::labelRect(i), scale));
            QCOMPARE(readCell(one, panel::cellRect(i).topLeft(), 1.0), expectedDigits(i));
            QCOMPARE(readCell(image, cell.topLeft(), scale), expectedDigits(i));
        }
        const QRect label = panel::labelRect(25);
        const double ratio = double(whitePixels(image, presentation::scaledRect(label, scale))) /
                             whitePixels(one, label) / (scale * scale);
        QVERIFY2(ratio > 0.7 && ratio < 1.3, qPrintable(QString::number(ratio)));
        // The clock cells are laid out at the scale as well.
        QCOMPARE(board.TimeDegit(0)->size(), QSize(qRound(26 * scale), qRound(20 * scale)));
    }

    // Along the frame lines of a 2x board there are only the drawing's own colours: a picture of scale
    // 1 stretched would put a ramp of mixed greys across each edge.
    void panelEdgesAreDrawnAtTwice() {
        Form1 board;
        board.setBoardScale(2);
        const QImage image = shown(board);
        const QRgb strip = qRgb(0x18, 0x18, 0x18), bevel = qRgb(0x5a, 0x5a, 0x5a), panelBlack = qRgb(0, 0, 0);
        for (int i : {1, 30, 60}) {
            // Down through the middle of window i's ticket strip into its top bevel.
            const QRect window = presentation::scaledRect(panel::digitWindowRect(i), 2);
            const int x = window.center().x() + 1; // between two eights
            int stripRows = 0, bevelRows = 0;
            for (int y = window.top() - 6; y < window.top() + 2; ++y) {
                const QRgb c = image.pixel(x, y);
                QVERIFY2(c == strip || c == bevel,
                         qPrintable(QStringLiteral("window %1, row %2: %3").arg(i).arg(y).arg(c, 8, 16)));
                (c == strip ? stripRows : bevelRows)++;
            }
            QCOMPARE(bevelRows, 2); // one design pixel, two device pixels
        }
        // Across the panel's left border at mid-height: frame, the border's grey, then black.
        const int y = 117 * 2;
        const QRgb frame = image.pixel(0, y);
        for (int x = 0; x < 16; ++x) {
            const QRgb c = image.pixel(x, y);
            QVERIFY2(c == frame || c == qRgb(0x70, 0x70, 0x70) || c == panelBlack,
                     qPrintable(QStringLiteral("column %1: %2").arg(x).arg(c, 8, 16)));
        }
    }

    // A new scale or full screen shows at once: the board and each cell are painted once, complete,
    // with no picture of a half-laid-out board in between.
    void oneRepaintPerChange() {
        Form1 board;
        fill(board);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QCoreApplication::processEvents();
        struct PaintCounter : QObject {
            QHash<QObject*, int> paints;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Paint) ++paints[o];
                return false;
            }
        } counter;
        board.installEventFilter(&counter);
        for (int i = 1; i <= Form1::kCellCount; ++i)
            board.Degit(i)->installEventFilter(&counter);
        const auto change = [&](const std::function<void()>& what) {
            counter.paints.clear();
            what();
            QCoreApplication::processEvents();
            QCOMPARE(counter.paints.value(&board), 1);
            for (int i = 1; i <= Form1::kCellCount; ++i)
                QCOMPARE(counter.paints.value(board.Degit(i)), 1);
        };
        change([&] { board.setBoardScale(3); });
        change([&] { board.setFullScreenOn(QGuiApplication::primaryScreen()); });
        change([&] { board.setFullScreenOn(nullptr); });
    }

    // A user's panel is shown at the board's scale, smoothly: it covers the scaled board.
    void userPanelScaled() {
        QImage picture(100, 50, QImage::Format_RGB32);
        picture.fill(qRgb(200, 40, 40));
        Form1 board;
        board.setPicture(QPixmap::fromImage(picture));
        board.setBoardScale(3);
        const QImage image = shown(board);
        QCOMPARE(image.pixel(295, 145), qRgb(200, 40, 40));
        QCOMPARE(image.pixel(295, 155), board.palette().color(QPalette::Button).rgb());
    }

    void cornersShowTheBackground_data() {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QColor>("color");
        for (qreal scale : {1.0, 3.0})
            for (const QColor& c :
                 {QColor(Qt::black), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 255)})
                QTest::addRow("%s at %g", qPrintable(c.name()), scale) << scale << c;
    }
    // Black keeps the window cut to its rounded shape; another colour leaves the window whole and
    // paints the corners. A picture of the board has the colour in its corners either way.
    void cornersShowTheBackground() {
        QFETCH(qreal, scale);
        QFETCH(QColor, color);
        Form1 board;
        board.applyRegion();
        board.setBoardScale(scale);
        board.setBackground(color, false);
        const QRegion shape = presentation::boardRegion(board.size(), scale);
        QVERIFY(!shape.contains(QPoint(0, 0)));
        QVERIFY(shape.contains(QPoint(int(3 * scale), int(3 * scale))));
        const QPoint farCorner(board.width() - 1, board.height() - 1);
        if (color == Qt::black) {
            QCOMPARE(board.mask(), shape);
        } else {
            QVERIFY(board.mask().isEmpty());
            const QImage image = shown(board);
            QCOMPARE(image.pixel(0, 0), color.rgb());
            QCOMPARE(image.pixel(farCorner), color.rgb());
            QVERIFY(image.pixel(int(3 * scale), int(3 * scale)) != color.rgb());
        }
        const QImage picture = board.snapshot();
        QCOMPARE(picture.size(), board.size());
        QCOMPARE(picture.pixel(0, 0), color.rgb());
        QCOMPARE(picture.pixel(farCorner), color.rgb());
    }

    // Full screen: the board fills the screen with its proportions kept, centred on the background; it
    // cannot be dragged; the place kept in the settings file stays the window's.
    void fullScreen() {
        QScreen* screen = QGuiApplication::primaryScreen();
        Form1 board;
        fill(board);
        board.SetFormInfo({1500, 750}); // 100, 50 pixels
        board.setBackground(QColor(0, 255, 0), false);
        board.setFullScreenOn(screen);
        QVERIFY(board.boardFullScreen());
        QCOMPARE(board.size(), screen->geometry().size());
        const qreal scale = board.contentScale();
        QCOMPARE(scale, presentation::fitScale(screen->geometry().size()));
        const QRect content = board.contentRect();
        QVERIFY(qAbs(content.center().x() - board.rect().center().x()) <= 1);
        QVERIFY(qAbs(content.center().y() - board.rect().center().y()) <= 1);
        QVERIFY(content.width() == board.width() || content.height() == board.height());
        QCOMPARE(board.Degit(7)->geometry(),
                 presentation::scaledRect(panel::cellRect(7), scale).translated(content.topLeft()));
        const QImage image = shown(board);
        QCOMPARE(readCell(image, board.Degit(7)->pos(), scale), expectedDigits(7));
        QCOMPARE(image.pixel(0, 0), qRgb(0, 255, 0));
        QCOMPARE(image.pixel(content.topLeft()), qRgb(0, 255, 0)); // the board's own corner

        Form1::FormInfo info;
        board.GetFormInfo(info);
        QCOMPARE(info.Left, 1500);
        QCOMPARE(info.Top, 750);
        board.SetFormInfo({3000, 1500}); // taken as the window's place, for when full screen ends
        board.GetFormInfo(info);
        QCOMPARE(info.Left, 3000);

        board.setFullScreenOn(nullptr);
        QVERIFY(!board.boardFullScreen());
        QCOMPARE(board.size(), QSize(756, 234));
        QCOMPARE(board.pos(), QPoint(200, 100));
        QCOMPARE(board.Degit(7)->geometry(), panel::cellRect(7));
    }

    // Every item of the menu does what it says and keeps its choice in the program's settings file
    // at once; choices for one run are not kept.
    void menuKeepsEachChoice() {
        QTemporaryDir dir;
        const QString ini = dir.filePath("fareboard.ini");
        Form1 board;
        board.applyRegion();
        BoardPresenter presenter(board, ini, true);
        const auto kept = [&] { return ProgramSettings::load(ini).board; };
        const auto item = [&](const QString& text) -> QAction* {
            QList<QAction*> all = presenter.menu()->actions();
            for (int i = 0; i < all.size(); ++i) {
                if (all[i]->text() == text) return all[i];
                if (all[i]->menu()) all += all[i]->menu()->actions();
            }
            return nullptr;
        };

        ProgramSettings::Board once = presenter.current();
        once.scale = Scale::x4;
        presenter.setForThisRun(once);
        QCOMPARE(board.boardScale(), 4.0);
        QVERIFY(!QFile::exists(ini));

        item(QStringLiteral("3倍"))->trigger();
        QCOMPARE(board.boardScale(), 3.0);
        QCOMPARE(kept().scale, Scale::x3);
        item(QStringLiteral("画面に合わせる"))->trigger();
        QCOMPARE(board.boardScale(),
                 presentation::fitScale(QGuiApplication::primaryScreen()->availableGeometry().size()));
        QCOMPARE(kept().scale, Scale::Fit);
        item(QStringLiteral("1倍"))->trigger();
        QCOMPARE(board.size(), QSize(756, 234));

        item(QStringLiteral("クロマキー緑 (#00FF00)"))->trigger();
        QCOMPARE(board.background(), QColor(0, 255, 0));
        QCOMPARE(kept().background, Background::Green);
        QVERIFY(item(QStringLiteral("クロマキー緑 (#00FF00)"))->isChecked());
        item(QStringLiteral("マゼンタ (#FF00FF)"))->trigger();
        QCOMPARE(board.background(), QColor(255, 0, 255));

        item(QStringLiteral("全画面"))->trigger();
        QVERIFY(board.boardFullScreen());
        QVERIFY(kept().fullScreen);
        item(QStringLiteral("全画面"))->trigger();
        QVERIFY(!board.boardFullScreen());
        QVERIFY(!kept().fullScreen);

        item(QStringLiteral("最前面に表示"))->trigger();
        QVERIFY(board.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(kept().alwaysOnTop);

        QList<bool> requested;
        connect(&presenter, &BoardPresenter::stripWindowRequested, this, [&](bool on) { requested << on; });
        item(QStringLiteral("停名表示器を表示"))->trigger();
        item(QStringLiteral("停名表示器を表示"))->trigger();
        QCOMPARE(requested, (QList<bool>{true, false}));
        QVERIFY(!kept().showStrip);

        // The other groups of the file are left as they are.
        {
            QSettings other(ini, QSettings::IniFormat);
            other.setValue(QStringLiteral("Remote/Port"), 9000);
        }
        item(QStringLiteral("黒"))->trigger();
        QCOMPARE(ProgramSettings::load(ini).remote.port, uint16_t(9000));
        QCOMPARE(board.mask(), presentation::boardRegion(board.size(), 1));

        item(QStringLiteral("画像をコピー"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), board.size());
    }

    // F11 goes full screen and back; Esc leaves it.
    void keys() {
        Form1 board;
        BoardPresenter presenter(board, QString(), false);
        board.show();
        board.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&board));
        QTest::keyClick(&board, Qt::Key_F11);
        QVERIFY(board.boardFullScreen());
        QTest::keyClick(&board, Qt::Key_Escape);
        QVERIFY(!board.boardFullScreen());
        QTest::keyClick(&board, Qt::Key_F11);
        QTest::keyClick(&board, Qt::Key_F11);
        QVERIFY(!board.boardFullScreen());
    }

    // Transparent needs a compositor: without one the menu says so and the board stays on black.
    void transparent() {
        for (bool compositing : {false, true}) {
            Form1 board;
            BoardPresenter presenter(board, QString(), compositing);
            presenter.setBackground(Background::Transparent);
            QList<QAction*> all = presenter.menu()->actions();
            QStringList texts;
            for (QAction* a : all)
                if (a->menu())
                    for (QAction* b : a->menu()->actions())
                        texts << b->text();
            QVERIFY(texts.contains(compositing ? QStringLiteral("透明")
                                               : QStringLiteral("透明（合成機能なし：黒）")));
            QCOMPARE(board.testAttribute(Qt::WA_TranslucentBackground), compositing);
            QCOMPARE(qAlpha(board.snapshot().pixel(0, 0)), compositing ? 0 : 255);
        }
    }

    void pictureFileName_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("name");
        QTest::newRow("route and stop") << "123"
                                        << "駅東口"
                                        << "運賃表示器_系統123_駅東口.png";
        QTest::newRow("no route yet") << ""
                                      << ""
                                      << "運賃表示器.png";
        QTest::newRow("characters files refuse") << "5"
                                                 << "A/B:C?"
                                                 << "運賃表示器_系統5_A_B_C_.png";
    }
    void pictureFileName() {
        QFETCH(QString, route);
        QFETCH(QString, stop);
        QTEST(presentation::snapshotFileName(route, stop), "name");
    }

    // Saved as PNG whole, or not at all with the reason told; the chooser is offered the default name.
    void savePicture() {
        QTemporaryDir dir;
        Form1 board;
        BoardPresenter presenter(board, QString(), false);
        board.setBoardScale(2);
        presenter.setSubjectSource([] { return BoardPresenter::Subject{"123", "駅東口"}; });
        QString offered;
        presenter.setFileChooser([&](const QString& suggested) {
            offered = suggested;
            return dir.filePath("board");
        });
        Messages messages;
        presenter.savePicture();
        QVERIFY(offered.endsWith(QStringLiteral("/運賃表示器_系統123_駅東口.png")));
        const QImage saved(dir.filePath("board.png"));
        QCOMPARE(saved.size(), QSize(1512, 468));
        QVERIFY(messages.seen.isEmpty());

        presenter.setFileChooser([&](const QString&) { return dir.filePath("missing/folder/x.png"); });
        presenter.savePicture();
        QCOMPARE(messages.seen.size(), 1);
        QVERIFY(messages.seen[0].prompt.startsWith(QStringLiteral("画像を保存できませんでした。")));
        QVERIFY(!QFile::exists(dir.filePath("missing/folder/x.png")));
        QVERIFY(!presenter.savePictureTo(dir.path()).isEmpty()); // a folder is no picture file

        presenter.setFileChooser([](const QString&) { return QString(); }); // cancelled
        presenter.savePicture();
        QCOMPARE(messages.seen.size(), 1);
    }
};

QTEST_MAIN(TestBoardPresentation)
#include "test_boardpresentation.moc"
