// The ticket preview on the console: the toggle that widens the console, the picture sized by the
// plug-in with the company list under it, the ticket drawn at each stop with the date of the chosen
// policy, the picture cleared while the feature is off, and the copy to the clipboard.
#include "app/Application.h"
#include "app/faretable.h"
#include "app/frmCtl.h"
#include "board/Form1.h"
#include "companion/dialogscript.h"
#include "companion/messagebox.h"
#include "options/SettingsRecord.h"
#include "options/frmOption.h"
#include "preview/SeirikenBridge.h"
#include "preview/SeirikenPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

const QString kRoutes = QStringLiteral(FB_SOURCE_DIR "/samples/routes");
const QString kStandard = QStringLiteral(FB_SOURCE_DIR "/samples/plugins/standard.4SP");
const QString kSimple = QStringLiteral(FB_SOURCE_DIR "/samples/plugins/simple.4SP");

QDateTime at(int year, int month, int day, int h = 8, int m = 42, int s = 17) {
    return QDateTime(QDate(year, month, day), QTime(h, m, s));
}

QImage white(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The board, the options and the console wired as the program wires them, on the sample routes, with
// the clock in the test's hand.
struct Console {
    DataIo fares;
    Form1 board;
    frmOption options{&board};
    frmCtl panel;
    QDateTime now = at(2009, 4, 1);

    Console() {
        board.InitDegit();
        panel.setBoard(&board);
        panel.setOptions(&options);
        panel.setFareData(&fares);
        panel.setLampTestMs(0);
        panel.setClock([this] { return now; });
        options.setPreviewTarget(panel.picSeirikenPrev(), panel.Combo1());
        options.Text2(0)->setText(kRoutes);
        options.chkUseSeiriPrev()->setChecked(true);
    }

    void usePlugin(const QString& path) {
        QVERIFY(options.SetPlgin(path));
        options.txtSeiriPlgDir()->setText(path);
    }
    // 系統 123 区間 `section` on the keypad, then "リセット".
    void setRoute(int section = 1) {
        for (int k : {10, 1, 2, 3, 11})
            panel.CommandButton1(k)->click();
        for (QChar c : QString::number(section))
            panel.CommandButton1(c.digitValue())->click();
        panel.Command1(1)->click();
    }
    void forward() { panel.Command2(1)->click(); }

    // The ticket the plug-in draws for the current stop with these date, time and company.
    QImage expected(const QString& plugin, const QString& date, const QString& time, int company) const {
        QImage img = white(panel.picSeirikenPrev()->image().size());
        const StopRow& row = fares.row(fares.CurrentStop);
        KX4_DrawSeiriken(plugin, img, row.Chimei, date, time, 123, row.SeiriNum, fares.CurrentStop,
                         int16_t(company));
        return img;
    }
    QImage shown() const { return panel.picSeirikenPrev()->image().convertToFormat(QImage::Format_RGB32); }
};

} // namespace

class SeirikenPreviewTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() {
        setDialogScript(nullptr);
        setMsgBoxHandler({});
    }

    void toggleWidensTheConsole() {
        frmCtl panel;
        QCOMPARE(panel.Label4()->text(), QStringLiteral("整理券プレビュー"));
        QVERIFY(panel.picSeirikenPrev()->x() >= 353); // seen only when widened
        panel.Check4()->click();
        QCOMPARE(panel.width(), 9000 / 15);
        QCOMPARE(panel.Check4()->text(), QStringLiteral("<<"));
        QCOMPARE(panel.Check4()->toolTip(), QStringLiteral("整理券プレビューを隠します"));
        QVERIFY(panel.picSeirikenPrev()->geometry().right() < panel.width());
        QVERIFY(panel.Combo1()->geometry().right() < panel.width());
        panel.Check4()->click();
        QCOMPARE(panel.width(), 5385 / 15);
        QCOMPARE(panel.Check4()->text(), QStringLiteral(">>"));
        QCOMPARE(panel.Check4()->toolTip(), QStringLiteral("整理券プレビューを開きます"));

        // The restored panel record opens it the same way.
        ControlPanelRecord record;
        panel.GetCtrlDataInfo(record);
        record.previewOpen = 1;
        QCOMPARE(panel.SetCtrlDataInfo(record), 0);
        QCOMPARE(panel.width(), 600);
        QCOMPARE(panel.Check4()->text(), QStringLiteral("<<"));
    }

    // The plug-in sizes the picture; the company list stays under it and inside the console.
    void pictureSizedByThePlugin() {
        Console c;
        c.usePlugin(kSimple);
        QCOMPARE(c.panel.picSeirikenPrev()->size(), QSize(150, 112));
        QCOMPARE(c.panel.Combo1()->y(), c.panel.picSeirikenPrev()->geometry().bottom() + 5);
        c.usePlugin(kStandard);
        QCOMPARE(c.panel.picSeirikenPrev()->size(), QSize(224, 118));
        QVERIFY(c.panel.Combo1()->y() > c.panel.picSeirikenPrev()->geometry().bottom());
        QVERIFY(c.panel.Combo1()->geometry().bottom() < c.panel.height());
    }

    // Each stop shown draws the ticket with the stop's name and ticket number, the date and time, route
    // 123 as a number, the stop index and the chosen company; a plug-in without a company choice gets -1.
    void ticketDrawnAtEachStop() {
        Console c;
        c.usePlugin(kStandard);
        c.panel.Combo1()->setCurrentIndex(1);
        c.now = at(2009, 4, 1, 21, 5, 9);
        c.setRoute(3);
        QCOMPARE(c.fares.CurrentStop, int16_t(3));
        QCOMPARE(c.shown(), c.expected(kStandard, "04-01-2009", "21:05:09", 1));
        QVERIFY(c.shown() != white(c.shown().size()));
        c.forward();
        QCOMPARE(c.shown(), c.expected(kStandard, "04-01-2009", "21:05:09", 1));
        // A company chosen later takes effect at the next stop shown.
        c.panel.Combo1()->setCurrentIndex(2);
        c.forward();
        QCOMPARE(c.shown(), c.expected(kStandard, "04-01-2009", "21:05:09", 2));

        c.panel.Combo1()->clear();
        c.usePlugin(kSimple);
        QCOMPARE(c.panel.Combo1()->currentIndex(), -1);
        c.forward();
        QCOMPARE(c.shown(), c.expected(kSimple, "04-01-2009", "21:05:09", -1));
    }

    // Under policy 0 the date of the moment reaches the next stop shown; under policy 1 the date of the
    // route setting stays until the next route setting; under policy 2 the fixed date.
    void datePolicies_data() {
        QTest::addColumn<int>("policy");
        QTest::addColumn<QString>("afterMidnight");
        QTest::addColumn<QString>("afterNewRoute");
        QTest::newRow("system date") << 0 << "04-02-2009"
                                     << "04-02-2009";
        QTest::newRow("held date") << 1 << "04-01-2009"
                                   << "04-02-2009";
        QTest::newRow("fixed date") << 2 << "2009/04/01"
                                    << "2009/04/01";
    }

    void datePolicies() {
        QFETCH(int, policy);
        QFETCH(QString, afterMidnight);
        QFETCH(QString, afterNewRoute);
        Console c;
        c.usePlugin(kStandard);
        DialogScript script;
        script.dlg111 = [](DateRecord& d) {
            d.wYear = 2009;
            d.wMonth = 4;
            d.wDay = 1;
            return 1;
        };
        setDialogScript(&script);
        c.options.Command7()->click();
        QCOMPARE(c.options.Label10()->text(), QStringLiteral("2009/04/01"));
        c.options.Option4(policy)->click();

        c.now = at(2009, 4, 1, 23, 59, 50);
        c.setRoute();
        QCOMPARE(c.panel.ticketDate(),
                 policy == 2 ? QStringLiteral("2009/04/01") : QStringLiteral("04-01-2009"));
        c.now = at(2009, 4, 2, 0, 0, 5);
        c.forward();
        QCOMPARE(c.panel.ticketDate(), afterMidnight);
        QCOMPARE(c.shown(), c.expected(kStandard, afterMidnight, "00:00:05", 0));
        c.setRoute();
        QCOMPARE(c.panel.ticketDate(), afterNewRoute);
    }

    // With the feature off the picture is cleared to white at every stop and nothing is drawn.
    void clearedWhileTheFeatureIsOff() {
        Console c;
        c.usePlugin(kStandard);
        c.setRoute();
        QVERIFY(c.shown() != white(c.shown().size()));
        c.options.chkUseSeiriPrev()->setChecked(false);
        c.forward();
        QCOMPARE(c.shown(), white(c.shown().size()));
        c.panel.picSeirikenPrev()->image().fill(Qt::red);
        c.forward();
        QCOMPARE(c.shown(), white(c.shown().size()));
        // On, but with the choice cleared: the picture is cleared and the drawing finds no plug-in.
        c.options.chkUseSeiriPrev()->setChecked(true);
        c.options.Command11()->click();
        c.panel.picSeirikenPrev()->image().fill(Qt::red);
        c.forward();
        QCOMPARE(c.shown(), white(c.shown().size()));
    }

    void copyMenu() {
        Console c;
        c.usePlugin(kStandard);
        c.setRoute();
        c.panel.Check4()->click();
        c.panel.show();
        QApplication::clipboard()->setText(QStringLiteral("前の内容"));
        QTest::mouseClick(c.panel.picSeirikenPrev(), Qt::RightButton, {}, QPoint(20, 20));
        QMenu* menu = c.panel.picSeirikenPrev()->MnuHide();
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("コピー(&C)"));
        menu->actions().first()->trigger();
        menu->hide();
        QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), c.shown());
        QVERIFY(QApplication::clipboard()->text().isEmpty());
    }

    // The program hands the console's preview and company list to the options dialog.
    void programWiresThePreview() {
        Application app;
        QVERIFY(app.options()->SetPlgin(kStandard));
        QCOMPARE(app.panel()->picSeirikenPrev()->size(), QSize(224, 118));
        QCOMPARE(app.panel()->Combo1()->count(), 3);
    }

    // The console with the preview open at a stop of route 123, for both sample plug-ins.
    void screenshots() {
        const QString dir = QStringLiteral(FB_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        for (const auto& [plugin, file] : {std::pair{kStandard, QStringLiteral("panel-preview-standard.png")},
                                           std::pair{kSimple, QStringLiteral("panel-preview-simple.png")}}) {
            Console c;
            c.usePlugin(plugin);
            c.panel.Check4()->click();
            c.panel.show();
            c.setRoute(5);
            QVERIFY(c.panel.grab().save(dir + u'/' + file));
        }
    }
};

QTEST_MAIN(SeirikenPreviewTest)
#include "test_seirikenpreview.moc"
