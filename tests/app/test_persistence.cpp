// The whole program across restarts: what one run saves at quitting, the next restores at start-up,
// with the backlight and the label style applied, and the load messages for values the console refuses.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "board/Form1.h"
#include "companion/messagebox.h"
#include "messages.h"
#include "options/SettingsRecord.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One run of the program on the settings file `file`; every message is recorded and answered
// `messages.answer`.
struct Run {
    Application app;
    Messages messages{MsgResult::Yes};
    int exits = 0;

    explicit Run(const QString& file) {
        app.setExitHandler([this] { ++exits; });
        app.settings()->setFileName(file);
        app.start();
    }

    void quit() {
        messages.answer = MsgResult::Yes;
        app.panel()->close();
        QVERIFY(app.hasEnded());
    }
    QColor labelColor(int i) const {
        return app.board()->lblSeiriNum(i)->palette().color(QPalette::WindowText);
    }
};

} // namespace

class TestPersistence : public QObject {
    Q_OBJECT
  private slots:
    void firstRunWritesTheFirstRunValues() {
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        {
            Run run(file);
            QVERIFY(run.messages.seen.isEmpty()); // no settings file yet: silent
            QCOMPARE(run.app.board()->pos(), QPoint(0, 0));
            run.quit();
        }
        const QByteArray bytes = readAll(file);
        QCOMPARE(bytes.size(), 608);
        SettingsRecord saved;
        QVERIFY(decodeSettings(bytes, saved));
        SettingsRecord expected; // the first-run values of every option block
        expected.preview.fixedDateText = QDate::currentDate().toString("yyyy/MM/dd");
        expected.controlPanel = saved.controlPanel;
        expected.board = saved.board;
        QCOMPARE(encodeSettings(saved), encodeSettings(expected));
        QCOMPARE(saved.board.Left, 0);
        QCOMPARE(saved.controlPanel.scrollSpeed, 1);
        QCOMPARE(saved.controlPanel.scrollWait, 0);
    }

    void nextRunRestoresWhatTheLastOneLeft() {
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        {
            Run run(file);
            frmOption* o = run.app.options();
            o->Combo2()->setCurrentIndex(5); // "無券", 2, 3...
            o->Check2()->setChecked(true);
            o->Command5(1)->setBackColor(0x0000FF);
            run.app.panel()->HScroll1(0)->setValue(300);
            run.app.panel()->Option4(1)->click();
            run.app.board()->SetFormInfo({-500, 20000});
            ControlPanelRecord panel;
            run.app.panel()->GetCtrlDataInfo(panel);
            panel.left = 12345;
            panel.top = 307;
            QCOMPARE(run.app.panel()->SetCtrlDataInfo(panel), 0);
            run.quit();
        }
        Run again(file);
        QVERIFY(again.messages.seen.isEmpty());
        const Form1* board = again.app.board();
        QCOMPARE(board->lblSeiriNum(1)->text(), QStringLiteral("無 券"));
        QCOMPARE(board->lblSeiriNum(2)->text(), QStringLiteral("０２"));
        QCOMPARE(again.app.panel()->HScroll1(0)->value(), 300);
        Form1::FormInfo pos;
        board->GetFormInfo(pos);
        QCOMPARE(pos.Left, -500);
        QCOMPARE(pos.Top, 20000);
        ControlPanelRecord panel;
        again.app.panel()->GetCtrlDataInfo(panel);
        QCOMPARE(panel.left, 12345);
        QCOMPARE(panel.top, 307);
        // The console starts in OFF; ON1's colour, chosen last run, shows when ON1 is pressed.
        QCOMPARE(again.labelColor(1), QColor(255, 255, 255));
        again.app.panel()->Option4(1)->click();
        QCOMPARE(again.labelColor(60), QColor(255, 0, 0));
        again.app.panel()->Option4(2)->click();
        QCOMPARE(again.labelColor(60), QColor(255, 192, 128));
    }

    // A greyed state (2) stored for 深夜料金 or ">>" goes back to the file as it came.
    void greyedPanelChecksCarriedThrough_data() {
        QTest::addColumn<int>("lateNight");
        QTest::addColumn<int>("previewOpen");
        QTest::newRow("深夜料金 greyed") << 2 << 0;
        QTest::newRow(">> greyed") << 0 << 2;
        QTest::newRow("both greyed") << 2 << 2;
    }
    void greyedPanelChecksCarriedThrough() {
        QFETCH(int, lateNight);
        QFETCH(int, previewOpen);
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        SettingsRecord r;
        r.controlPanel.lateNight = int16_t(lateNight);
        r.controlPanel.previewOpen = int16_t(previewOpen);
        r.controlPanel.left = 1500;
        r.controlPanel.top = 1500;
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(encodeSettings(r));
        f.close();
        {
            Run run(file);
            QVERIFY(run.messages.seen.isEmpty());
            // Greyed is not ticked: the preview stays closed.
            QCOMPARE(run.app.panel()->Check4()->isChecked(), false);
            QVERIFY(run.app.panel()->width() < 400);
            run.quit();
        }
        SettingsRecord saved;
        QVERIFY(decodeSettings(readAll(file), saved));
        QCOMPARE(saved.controlPanel.lateNight, int16_t(lateNight));
        QCOMPARE(saved.controlPanel.previewOpen, int16_t(previewOpen));

        // Once clicked, each is a plain two-state control again.
        Run again(file);
        frmCtl* panel = again.app.panel();
        panel->Check2()->click();
        panel->Check4()->click();
        panel->Check4()->click();
        ControlPanelRecord now;
        panel->GetCtrlDataInfo(now);
        QCOMPARE(now.lateNight, int16_t(1));
        QCOMPARE(now.previewOpen, int16_t(0));
        panel->Check2()->click(); // off, then on: never greyed by a click
        panel->Check2()->click();
        panel->GetCtrlDataInfo(now);
        QCOMPARE(now.lateNight, int16_t(1));
    }

    // Start after start, the console opens where the last run left it and saves that place again: it
    // never walks across the screen, with the preview open or closed.
    void hundredStartsKeepTheConsoleInPlace() {
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        ControlPanelRecord first;
        for (int cycle = 0; cycle < 100; ++cycle) {
            Run run(file);
            if (cycle == 50) run.app.panel()->Check4()->click(); // widened at the corner: moved left once
            run.quit();
            SettingsRecord saved;
            QVERIFY(decodeSettings(readAll(file), saved));
            if (cycle == 50) {
                QCOMPARE(saved.controlPanel.previewOpen, int16_t(1));
                QVERIFY(saved.controlPanel.left < first.left);
            }
            if (cycle == 0 || cycle == 50) first = saved.controlPanel;
            QVERIFY2(saved.controlPanel.left == first.left && saved.controlPanel.top == first.top,
                     qPrintable(QStringLiteral("cycle %1: %2, %3")
                                    .arg(cycle)
                                    .arg(saved.controlPanel.left)
                                    .arg(saved.controlPanel.top)));
        }
    }

    void refusedScrollValueStopsTheLoad_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("code");
        QTest::newRow("beyond 16 bits") << 40000 << 6;
        QTest::newRow("beyond the bar") << 2001 << 380;
    }
    void refusedScrollValueStopsTheLoad() {
        QFETCH(int, speed);
        QFETCH(int, code);
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        SettingsRecord r;
        r.controlPanel.scrollSpeed = speed;
        r.board = {1500, 1500};
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(encodeSettings(r));
        f.close();

        Run run(file);
        QCOMPARE(run.messages.seen.size(), 1);
        QVERIFY(run.messages.seen[0].prompt.startsWith(QStringLiteral("エラー Code:%1\r\n").arg(code)));
        QVERIFY(run.messages.seen[0].prompt.endsWith(QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()")));
        QCOMPARE(run.app.board()->pos(), QPoint(0, 0)); // the board position comes after: not applied
    }
};

QTEST_MAIN(TestPersistence)
#include "test_persistence.moc"
