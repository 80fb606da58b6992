// The whole program, offscreen, worked as a user works it: a route keyed and set, the lamp test, the
// fares, stepping, late-night fare, an information digit, display clear, the options and quitting.
// Then the edge cases of route setting and the stop display, each on a program of its own.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "app/paintreport.h"
#include "app/panelwidgets.h"
#include "board/Form1.h"
#include "companion/cp932.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"
#include "keypad.h"
#include "messages.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

namespace {

// Stop r of a fixture route: Data(i) = 10 r + i, so every cell tells which row and column it shows;
// Data(70) chooses the stepping sound (r mod 4); ticket number 100 + r.
int16_t fixtureData(int r, int i) {
    return i == 70 ? int16_t(r % 4) : int16_t(10 * r + i);
}

QByteArray hy3(int stops, int countField = -1) {
    QByteArray bytes;
    auto put16 = [&](int v) {
        const auto le = qToLittleEndian<int16_t>(int16_t(v));
        bytes.append(reinterpret_cast<const char*>(&le), 2);
    };
    put16(countField < 0 ? stops : countField);
    for (int r = 1; r <= stops; ++r) {
        const QByteArray name = cp932::encode(QStringLiteral("停留所%1").arg(r));
        put16(int(name.size()));
        bytes.append(name);
        put16(100 + r);
        for (int i = 1; i <= 150; ++i)
            put16(fixtureData(r, i));
    }
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The route data every test runs on: 123 (20 stops), 7 (5 stops), 12 (8 stops), 301 (301 stops), an empty
// 55 and a 56 whose count is 0.
struct Routes {
    QTemporaryDir dir;
    Routes() {
        writeFile(dir.filePath("123.hy3"), hy3(20));
        writeFile(dir.filePath("7.hy3"), hy3(5));
        writeFile(dir.filePath("12.hy3"), hy3(8));
        writeFile(dir.filePath("301.hy3"), hy3(301));
        writeFile(dir.filePath("55.hy3"), {});
        writeFile(dir.filePath("56.hy3"), hy3(0));
    }
};

int cellNumber(const Form1* board, int i) {
    return board->Degit(i)->Value().toInt();
}

// One program with the route folder set; every message box is recorded and answered `messages.answer`.
struct Program {
    QTemporaryDir settingsDir; // each program keeps its settings file apart
    Application app;
    Messages messages;
    QList<QStringList> sounds; // path, channel, "sync"/"async"
    int exits = 0;

    explicit Program(const QString& folder, int lampTestMs = 0) {
        app.setExitHandler([this] { ++exits; });
        app.settings()->setFileName(settingsDir.filePath("731.in4"));
        app.panel()->setLampTestMs(lampTestMs);
        app.panel()->setSoundPlayer([this](const QString& p, const QString& c, bool s) {
            sounds.append({p, c, s ? "sync" : "async"});
        });
        app.start();
        app.options()->Text2(0)->setText(folder);
    }

    frmCtl* panel() const { return app.panel(); }
    Form1* board() const { return app.board(); }
    frmOption* options() const { return app.options(); }

    void key(const QList<int>& keys) {
        for (int k : keys)
            panel()->CommandButton1(k)->click();
    }
    // 系統 route 区間 section on the keypad, then its "リセット".
    void setRoute(const QString& route, const QString& section) { keyRoute(panel(), route, section); }
    void forward() { panel()->Command2(1)->click(); }
    void back() { panel()->Command2(0)->click(); }
    int16_t stop() { return app.fares().CurrentStop; }

    // Fails unless cells 1..60 show stop r with the trip started at `from`; `factor` 2 for late night.
    bool showsStop(int r, int from, int factor = 1) const {
        for (int i = 1; i <= 60; ++i) {
            const int expected = i < from ? 0 : factor * fixtureData(r, i);
            if (cellNumber(board(), i) != expected) {
                qWarning("cell %d shows %d, expected %d", i, cellNumber(board(), i), expected);
                return false;
            }
        }
        return true;
    }
};

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT
  private slots:
    void worksAsAUserWorksIt() {
        Routes routes;
        Program p(routes.dir.path(), 3000);
        frmCtl* panel = p.panel();
        Form1* board = p.board();

        // Start-up: both windows at their places, the caption, nothing set yet.
        QVERIFY(panel->isVisible() && board->isVisible());
        QCOMPARE(board->pos(), QPoint(0, 0));
        QCOMPARE(panel->frameGeometry().bottomRight(), panel->screen()->geometry().bottomRight());
        QCOMPARE(board->windowTitle(), QStringLiteral("ポルカノ - 型番:") + platform::exeBaseName());
        QVERIFY(!panel->Command2(0)->isEnabled() && !panel->Command2(1)->isEnabled() &&
                !panel->Check1()->isEnabled());
        QVERIFY(!panel->CommandButton1(0)->mask().isEmpty());
        for (int i = 1; i <= 60; ++i)
            QVERIFY(board->Degit(i)->Value().toString().isEmpty());

        // 系統 1 2 3 区間 5, リセット: the lamp test holds every cell lit as 8 for three seconds.
        p.key({10, 1, 2, 3, 11, 5});
        QCOMPARE(panel->Label2(0)->text(), QStringLiteral("123"));
        QCOMPARE(panel->Label2(2)->text(), QStringLiteral("5"));
        QStringList duringLampTest;
        bool pausing = false;
        QTimer::singleShot(1500, [&] {
            pausing = panel->inLampTest();
            for (int i = 1; i <= 60; ++i)
                duringLampTest << board->Degit(i)->Value().toString();
        });
        QElapsedTimer clock;
        clock.start();
        panel->Command1(1)->click();
        QVERIFY2(clock.elapsed() >= 2995, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(pausing);
        QCOMPARE(duringLampTest, QStringList(60, QStringLiteral("8888")));
        QVERIFY(p.messages.seen.isEmpty());

        // The fares of stop 5 in cells 5 to 60; cells 1 to 4 keep the 0 of the route setting.
        QCOMPARE(p.stop(), int16_t(5));
        QVERIFY(p.showsStop(5, 5));
        QVERIFY(panel->Command2(0)->isEnabled() && panel->Command2(1)->isEnabled() &&
                panel->Check1()->isEnabled());
        QCOMPARE(panel->RouteNo(), QStringLiteral("123"));

        // Forward and back; at either end a step does nothing and plays nothing.
        p.app.options()->txtSelectSound(7)->setText("/sounds/step.wav");
        p.sounds.clear();
        p.forward();
        QCOMPARE(p.stop(), int16_t(6));
        QVERIFY(p.showsStop(6, 5));
        QCOMPARE(p.sounds, (QList<QStringList>{{"/sounds/step.wav", "S2", "async"}}));
        for (int n = 0; n < 5; ++n)
            p.back();
        QCOMPARE(p.stop(), int16_t(1));
        QVERIFY(p.showsStop(1, 5));
        p.sounds.clear();
        p.back();
        QCOMPARE(p.stop(), int16_t(1));
        QVERIFY(p.sounds.isEmpty());
        for (int n = 0; n < 25; ++n)
            p.forward();
        QCOMPARE(p.stop(), int16_t(20));
        QCOMPARE(p.sounds.size(), 19);
        QVERIFY(p.showsStop(20, 5));

        // Late-night fare shows at the next step, not at once.
        panel->Check2()->click();
        QVERIFY(p.showsStop(20, 5));
        p.back();
        QVERIFY(p.showsStop(19, 5, 2));

        // An information digit overwrites the fare of its cell at the next stop shown.
        p.options()->Check3(0)->setChecked(true);
        p.options()->Combo4(0)->setCurrentIndex(59);
        p.back();
        QCOMPARE(cellNumber(board, 60), 18);
        QCOMPARE(cellNumber(board, 59), 2 * fixtureData(18, 59));

        // Display clear blanks the board and locks entry, stepping and the scroll settings; releasing it
        // shows the current stop with the late-night setting of the moment.
        panel->Check2()->click();
        QCOMPARE(cellNumber(board, 59), 2 * fixtureData(18, 59));
        panel->Check1()->click();
        for (int i = 1; i <= 60; ++i)
            QVERIFY(board->Degit(i)->Value().toString().isEmpty());
        QVERIFY(!panel->Frame1(0)->isEnabled() && !panel->Frame1(1)->isEnabled() &&
                !panel->Frame6()->isEnabled());
        QVERIFY(!panel->Command2(1)->isEnabled() && !panel->grpM_Tape()->isEnabled() &&
                !panel->Check2()->isEnabled());
        QVERIFY(panel->Command4()->isEnabled() && panel->Option4(1)->isEnabled() &&
                panel->Command8()->isEnabled());
        p.back();
        QCOMPARE(p.stop(), int16_t(18));
        panel->Check1()->click();
        QVERIFY(panel->Frame1(1)->isEnabled() && panel->Command2(1)->isEnabled() &&
                panel->Frame6()->isEnabled());
        QCOMPARE(cellNumber(board, 60), 18);
        QCOMPARE(cellNumber(board, 59), fixtureData(18, 59));

        // The options dialog, modal over a disabled board and panel, and back with "OK".
        bool shownModal = false;
        QTimer::singleShot(0, [&] {
            shownModal = p.options()->isVisible() && p.options()->isModal() && !board->isEnabled() &&
                         !panel->isEnabled();
            p.options()->Command4()->click();
        });
        panel->Command4()->click();
        QVERIFY(shownModal);
        QVERIFY(!p.options()->isVisible() && board->isEnabled() && panel->isEnabled());
        QCOMPARE(p.stop(), int16_t(18));

        // Quit: No changes nothing; Yes ends the program.
        p.messages.answer = MsgResult::No;
        panel->close();
        QVERIFY(panel->isVisible() && board->isVisible());
        QCOMPARE(p.messages.seen.last().prompt, QStringLiteral("ポルカノを終了しますか？"));
        QCOMPARE(p.exits, 0);
        QCOMPARE(cellNumber(board, 59), fixtureData(18, 59));
        p.messages.answer = MsgResult::Yes;
        panel->close();
        QVERIFY(p.app.hasEnded());
        QCOMPARE(p.exits, 1);
        QVERIFY(!panel->isVisible() && !board->isVisible());
        QVERIFY(!board->Timer1()->isActive());
    }

    void sampleRoute123() {
        const QString folder = QStringLiteral(FB_SOURCE_DIR "/samples/routes");
        QFile file(folder + "/123.hy3");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const FareFileResult sample = readFareFile(file.readAll());
        QCOMPARE(sample.code, FareFileCode::Ok);
        const int stops = sample.count;
        QVERIFY(stops >= 10);
        auto fare = [&](int r, int i) { return int(sample.records[size_t(r - 1)].dataAt(i)); };

        Program p(folder);
        p.key({10, 1, 2, 3, 11, 5});
        p.panel()->Command1(1)->click();
        QVERIFY(p.messages.seen.isEmpty());
        QCOMPARE(int(p.app.fares().StopCount), stops);
        for (int i = 1; i <= 60; ++i)
            QCOMPARE(cellNumber(p.board(), i), i < 5 ? 0 : fare(5, i));
        for (int n = 0; n < stops + 2; ++n)
            p.forward();
        QCOMPARE(int(p.stop()), stops);
        for (int i = 5; i <= 60; ++i)
            QCOMPARE(cellNumber(p.board(), i), fare(stops, i));
        p.panel()->Check2()->click();
        p.back();
        for (int i = 5; i <= 60; ++i) {
            const int f = fare(stops - 1, i);
            QCOMPARE(cellNumber(p.board(), i), f == -1 ? -1 : 2 * f);
        }
    }

    // Start-up holds the panel's paint while it waits for the panel's frame; once it is done, the event
    // loop paints both windows, the panel included.
    void bothWindowsArePaintedAfterStartUp() {
        Routes routes;
        Program p(routes.dir.path());
        bool painted = false;
        FirstPaint first({p.board(), p.panel()}, [&painted] { painted = true; });
        QTRY_VERIFY(painted);
        QVERIFY(p.panel()->updatesEnabled());
    }

    void closeDuringTheLampTestAsksAfterIt() {
        Routes routes;
        Program p(routes.dir.path(), 300);
        p.messages.answer = MsgResult::Yes;
        // The close comes at the first look that finds the lamp test running, however late a loaded
        // machine gets there.
        bool closedDuringLampTest = false;
        QStringList askedDuringLampTest;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            if (closedDuringLampTest || !p.panel()->inLampTest()) return;
            closedDuringLampTest = true;
            p.panel()->close();
            askedDuringLampTest = p.messages.prompts();
        });
        sampler.start(20);
        p.setRoute("123", "1");
        sampler.stop();
        QVERIFY(closedDuringLampTest);
        QVERIFY(askedDuringLampTest.isEmpty());
        QVERIFY(p.showsStop(1, 1));
        QTRY_COMPARE(p.messages.prompts(), QStringList{QStringLiteral("ポルカノを終了しますか？")});
        QVERIFY(p.app.hasEnded());
    }

    // The window manager's close on the board asks the console's question, as closing the console does.
    void closingTheBoardAsksTheQuitQuestion() {
        Routes routes;
        Program p(routes.dir.path(), 300);
        p.setRoute("123", "1");
        p.messages.answer = MsgResult::No;
        QVERIFY(!p.board()->close());
        QCOMPARE(p.messages.prompts(), QStringList{QStringLiteral("ポルカノを終了しますか？")});
        QVERIFY(!p.app.hasEnded());
        QVERIFY(p.board()->isVisible() && p.panel()->isVisible());
        QVERIFY(p.showsStop(1, 1));

        // During the lamp test the question waits until the board shows the route.
        p.messages.seen.clear();
        p.messages.answer = MsgResult::Yes;
        QStringList askedDuringLampTest{"not run"};
        QTimer::singleShot(100, [&] {
            p.board()->close();
            askedDuringLampTest = p.messages.prompts();
        });
        p.setRoute("7", "1");
        QVERIFY(askedDuringLampTest.isEmpty());
        QVERIFY(p.showsStop(1, 1));
        QTRY_COMPARE(p.messages.prompts(), QStringList{QStringLiteral("ポルカノを終了しますか？")});
        QVERIFY(p.app.hasEnded());
        QCOMPARE(p.exits, 1);
    }

    // At the first start the console sits in the bottom-right corner; ">>" keeps the widened console
    // whole on the screen by moving it left just enough, and closing the preview leaves it there.
    void previewOpensWholeOnTheScreen() {
        Routes routes;
        Program p(routes.dir.path());
        frmCtl* panel = p.panel();
        const QRect available = panel->screen()->availableGeometry();
        const QPoint corner = panel->pos();
        const int closedWidth = panel->width();
        QCOMPARE(panel->frameGeometry().right(), available.right());
        panel->Check4()->click();
        QCOMPARE(panel->frameGeometry().right(), available.right());
        QCOMPARE(panel->pos(), corner - QPoint(600 - closedWidth, 0));
        const QPoint moved = panel->pos();
        panel->Check4()->click();
        QCOMPARE(panel->width(), 359);
        QCOMPARE(panel->pos(), moved);

        // With room to its right it widens where it stands.
        panel->move(available.left() + 10, available.top() + 10);
        panel->Check4()->click();
        QCOMPARE(panel->pos(), QPoint(available.left() + 10, available.top() + 10));
        QCOMPARE(panel->width(), 600);
    }

    void routeFileFromTheRouteNumber() {
        Routes routes;
        Program p(routes.dir.path());
        p.options()->Check3(2)->setChecked(true);
        p.options()->Combo4(2)->setCurrentIndex(0);
        p.setRoute("00012", "5");
        QVERIFY(p.messages.seen.isEmpty());
        QCOMPARE(p.panel()->routeFile(), QStringLiteral("12"));
        QCOMPARE(p.app.fares().StopCount, int16_t(8));
        QCOMPARE(p.stop(), int16_t(5));
        // The route digit receives the number as keyed, leading zeros and all.
        QCOMPARE(p.board()->Degit(1)->Value(), QVariant(QStringLiteral("00012")));
    }

    void startSections_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QString>("message");
        QTest::newRow("0 starts at 1") << "123"
                                       << "0" << 1 << "";
        QTest::newRow("empty starts at 1") << "123"
                                           << "" << 1 << "";
        QTest::newRow("999 is 300, refused by a short route") << "123"
                                                              << "999" << 0 << QString(faretextSection());
        QTest::newRow("999 is 300, taken by a route of 301 stops") << "301"
                                                                   << "999" << 300 << "";
        QTest::newRow("last stop refused") << "7"
                                           << "5" << 0 << QString(faretextSection());
    }
    void startSections() {
        QFETCH(QString, route);
        QFETCH(QString, section);
        QFETCH(int, stop);
        QFETCH(QString, message);
        Routes routes;
        Program p(routes.dir.path());
        p.setRoute(route, section);
        QCOMPARE(p.messages.prompts().value(0), message);
        QCOMPARE(int(p.app.fares().StopCount), stop == 0 ? 0 : route.toInt() == 301 ? 301 : 20);
        if (stop) QCOMPARE(int(p.stop()), stop);
        QCOMPARE(p.panel()->Command2(1)->isEnabled(), stop != 0);
    }

    void onlyTheLastRouteListSet() {
        Routes routes;
        Program p(routes.dir.path());
        p.panel()->List2(4)->setCurrentRow(7);
        p.panel()->Command1(0)->click();
        QVERIFY(p.messages.seen.isEmpty());
        QCOMPARE(p.panel()->RouteNo(), QStringLiteral("7"));
        QCOMPARE(p.app.fares().StopCount, int16_t(5));
        QCOMPARE(p.stop(), int16_t(1));
        QVERIFY(p.showsStop(1, 1));
        // Each list click sounds on the first channel: route lists the reset sound, section lists the other.
        p.options()->txtSelectSound(0)->setText("route.wav");
        p.options()->txtSelectSound(1)->setText("reset.wav");
        p.sounds.clear();
        p.panel()->List2(0)->setCurrentRow(1);
        p.panel()->List3(0)->setCurrentRow(1);
        QCOMPARE(p.sounds, (QList<QStringList>{{"reset.wav", "S1", "async"}, {"route.wav", "S1", "async"}}));
    }

    void badRoutesLeaveTheBoard_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such route") << "999"
                                       << "1" << QStringLiteral("指定した系統のデータがありません...");
        QTest::newRow("empty file") << "55"
                                    << "1"
                                    << QStringLiteral(
                                           "指定した系統はデータの数が0(未登録)の可能性があります...");
        QTest::newRow("count 0") << "56"
                                 << "1"
                                 << QStringLiteral(
                                        "指定した系統はデータの数が0(未登録)の可能性があります...");
        QTest::newRow("section beyond the route") << "7"
                                                  << "9" << QString(faretextSection());
    }
    void badRoutesLeaveTheBoard() {
        QFETCH(QString, route);
        QFETCH(QString, section);
        QFETCH(QString, message);
        Routes routes;
        Program p(routes.dir.path());
        p.setRoute("123", "3");
        p.forward();
        QStringList before;
        for (int i = 0; i <= 60; ++i)
            before << p.board()->Degit(i)->Value().toString();
        p.setRoute(route, section);
        QCOMPARE(p.messages.prompts(), QStringList{message});
        QStringList after;
        for (int i = 0; i <= 60; ++i)
            after << p.board()->Degit(i)->Value().toString();
        QCOMPARE(after, before);
        QCOMPARE(p.stop(), int16_t(4));
        QCOMPARE(p.app.fares().StopCount, int16_t(20));
        QVERIFY(!QFile::exists(routes.dir.filePath("999.hy3")));
    }

    void startSectionAboveSixty() {
        Routes routes;
        Program p(routes.dir.path());
        p.options()->Check3(1)->setChecked(true);
        p.options()->Combo4(1)->setCurrentIndex(9);
        p.setRoute("301", "75");
        QCOMPARE(p.stop(), int16_t(75));
        for (int i = 1; i <= 60; ++i)
            QCOMPARE(cellNumber(p.board(), i), i == 10 ? 175 : 0);
    }

    void steppingSoundByDataColumn() {
        Routes routes;
        Program p(routes.dir.path());
        // Each choice is set outright: the dialog's nested play-mode buttons are not kept exclusive of
        // these by the dialog itself.
        p.options()->Option2(1)->setChecked(true);
        p.options()->Option2(0)->setChecked(false);
        p.options()->Option6(0)->setChecked(true);
        p.options()->Option6(1)->setChecked(false);
        p.options()->Combo1()->setCurrentIndex(69);
        for (int k = 8; k <= 10; ++k)
            p.options()->txtSelectSound(k)->setText(QString("value%1.wav").arg(k - 7));
        p.setRoute("123", "1");
        p.sounds.clear();
        p.forward(); // stop 2: Data(70) = 2
        p.forward(); // stop 3: 3
        p.forward(); // stop 4: 0 plays nothing, the fares still change
        p.back();    // stop 3 again
        QCOMPARE(p.sounds, (QList<QStringList>{{"value2.wav", "S2", "sync"},
                                               {"value3.wav", "S2", "sync"},
                                               {"value3.wav", "S2", "sync"}}));
        p.forward();
        QVERIFY(p.showsStop(4, 1));
        // A column list with no choice plays nothing and stops nothing.
        p.options()->Combo1()->setCurrentIndex(-1);
        p.sounds.clear();
        p.back();
        QVERIFY(p.sounds.isEmpty());
        QVERIFY(p.showsStop(3, 1));
    }

    void dataColumnDigitWithoutChoice() {
        Routes routes;
        Program p(routes.dir.path());
        p.options()->Check3(3)->setChecked(true);
        p.options()->Combo4(3)->setCurrentIndex(4);
        p.options()->Combo4(4)->setCurrentIndex(-1);
        p.setRoute("123", "1");
        QVERIFY(p.showsStop(1, 1));
        p.options()->Combo4(4)->setCurrentIndex(69);
        p.forward();
        QCOMPARE(cellNumber(p.board(), 5), fixtureData(2, 70));
    }

  private:
    static QString faretextSection() {
        return QStringLiteral(
            "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.");
    }
};

QTEST_MAIN(ProgramTest)
#include "test_program.moc"
