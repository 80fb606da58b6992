// The stop-name strip in the running program: what route setting, stepping, display clear and the
// options dialog put on it, the console's scroll bars driving its scroll, the options and the settings
// file giving it colours, face rule and bold, and quitting while a long name scrolls.
#include "app/Application.h"
#include "app/frmCtl.h"
#include "board/Form1.h"
#include "companion/colorref.h"
#include "companion/cp932.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "keypad.h"
#include "messages.h"
#include "options/SettingsRecord.h"
#include "options/colorbutton.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"
#include "strip/ChimeiCtl_B.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

namespace {

// Names of the fixture route 40: stop 2 is too long for the column and scrolls, the others fit.
const QStringList kNames{QStringLiteral("駅前"), QStringLiteral("市民病院前中央通り"), QStringLiteral("本町"),
                         QStringLiteral("ＡＢＣ")};
const QString kSelecting = QStringLiteral("系統選別中");

QByteArray hy3(const QStringList& names) {
    QByteArray bytes;
    auto put16 = [&](int v) {
        const auto le = qToLittleEndian<int16_t>(int16_t(v));
        bytes.append(reinterpret_cast<const char*>(&le), 2);
    };
    put16(int(names.size()));
    for (int r = 1; r <= names.size(); ++r) {
        const QByteArray name = cp932::encode(names[r - 1]);
        put16(int(name.size()));
        bytes.append(name);
        put16(100 + r);
        for (int i = 1; i <= 150; ++i)
            put16(10 * r + i);
    }
    return bytes;
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// What a strip of the same settings shows for `name`: the board's strip must show exactly this.
QImage drawnAlone(const ChimeiCtl_B& like, const QString& name) {
    ChimeiCtl_B strip;
    strip.setBackColor(like.BackColor());
    strip.setForeColor(like.ForeColor());
    strip.setMode(like.Mode());
    strip.setFontMode(like.FontMode());
    strip.setFontBold(like.FontBold());
    strip.SetChimei(name);
    return strip.canvasImage();
}

bool blank(const QImage& canvas, int32_t ground) {
    const QRgb g = platform::fromColorRef(ground).rgb();
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != g) return false;
    return true;
}

// The program with route 40 in its fare folder; message boxes are recorded and answered `messages.answer`,
// sounds go nowhere.
struct Program {
    QTemporaryDir dir;
    Application app;
    Messages messages;
    int exits = 0;

    explicit Program(int lampTestMs = 0) {
        writeAll(dir.filePath("40.hy3"), hy3(kNames));
        app.setExitHandler([this] { ++exits; });
        app.settings()->setFileName(dir.filePath("731.in4")); // no settings from or for other runs
        app.panel()->setLampTestMs(lampTestMs);
        app.panel()->setSoundPlayer([](const QString&, const QString&, bool) {});
        app.start();
        app.options()->Text2(0)->setText(dir.path());
    }

    frmCtl* panel() const { return app.panel(); }
    ChimeiCtl_B* strip() const { return app.board()->ChimeiCtl(); }

    void setRoute(const QString& route, const QString& section) { keyRoute(panel(), route, section); }
    void forward() { panel()->Command2(1)->click(); }
    void back() { panel()->Command2(0)->click(); }
    bool shows(const QString& name) const {
        return strip()->text() == name && strip()->canvasImage() == drawnAlone(*strip(), name);
    }
    // "設定..." and straight back with "OK".
    void optionsRoundTrip() {
        QTimer::singleShot(0, app.options(), [this] { app.options()->Command4()->click(); });
        panel()->Command4()->click();
    }
};

} // namespace

class StopNameTest : public QObject {
    Q_OBJECT
  private slots:
    // "系統選別中" stands on the strip through the lamp test; the start stop's name follows it, and every
    // step shows the name of the stop it reaches.
    void routeSettingAndSteppingShowTheNames() {
        Program p(300);
        // Sampled all through the route setting, so a slow machine that reaches the lamp test late
        // still has it looked at: every sample inside the lamp test must show the selecting text.
        int lampTestSamples = 0;
        bool selectingThroughLampTest = true;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            if (!p.panel()->inLampTest()) return;
            ++lampTestSamples;
            selectingThroughLampTest = selectingThroughLampTest && p.shows(kSelecting);
        });
        sampler.start(20);
        p.setRoute("40", "1");
        sampler.stop();
        QVERIFY(p.messages.seen.isEmpty());
        QVERIFY(lampTestSamples > 0);
        QVERIFY(selectingThroughLampTest);
        QVERIFY(p.shows(kNames[0]));

        p.forward();
        QVERIFY(p.shows(kNames[1]));
        QVERIFY(p.strip()->isScrolling());
        p.forward();
        QVERIFY(p.shows(kNames[2]));
        QVERIFY(!p.strip()->isScrolling()); // the short name stopped the long one and stands at the top
        QCOMPARE(p.strip()->canvasTop(), 0);
        p.back();
        p.back();
        QVERIFY(p.shows(kNames[0]));

        // A route that is refused leaves the strip as it was: nothing of the new route is shown.
        p.setRoute("41", "1");
        QCOMPARE(p.messages.seen.size(), 1);
        QVERIFY(p.shows(kNames[0]));
    }

    // Display clear takes the name off; releasing it brings the current stop's name back.
    void displayClearClearsTheName() {
        Program p;
        p.setRoute("40", "2");
        QVERIFY(p.shows(kNames[1]));
        p.panel()->Check1()->click();
        QVERIFY(p.strip()->text().isEmpty());
        QVERIFY(blank(p.strip()->canvasImage(), p.strip()->BackColor()));
        p.panel()->Check1()->click();
        QVERIFY(p.shows(kNames[1]));
    }

    // Either bar sets both Speed and ScrollStartWait; a scroll under way moves at the new speed at once.
    void scrollBarsDriveTheScroll() {
        Program p;
        ChimeiCtl_B* strip = p.strip();
        QScrollBar* speed = p.panel()->HScroll1(0);
        QScrollBar* wait = p.panel()->HScroll1(1);
        speed->setValue(2000);
        QCOMPARE(strip->Speed(), int16_t(2000));
        wait->setValue(3000);
        QCOMPARE(strip->ScrollStartWait(), 3000);
        strip->setSpeed(7); // changed behind the bars' back: the next change of either bar puts it right
        wait->setValue(0);
        QCOMPARE(strip->Speed(), int16_t(2000));
        QCOMPARE(strip->ScrollStartWait(), 0);

        qint64 t = 0;
        strip->setScrollClock([&t] { return t; });
        p.setRoute("40", "2");
        QVERIFY(strip->isScrolling());
        strip->advanceScroll(); // no pause: the pass starts at the bottom edge of the column
        QCOMPARE(strip->scrollPosition(), 192.0);
        t = 2;
        strip->advanceScroll();
        QCOMPARE(strip->scrollPosition(), 192.0 - 2 * 10.0); // 2000 / 200 pixels a step
        speed->setValue(200);
        t = 4;
        strip->advanceScroll();
        QCOMPARE(strip->scrollPosition(), 192.0 - 2 * 10.0 - 2 * 1.0);
        strip->setScrollClock({});
    }

    // "OK" of the options dialog puts the strip page's colours, face rule and bold on the strip and draws
    // the current name again with them, also while the display is cleared.
    void optionsReachTheStrip() {
        Program p;
        p.setRoute("40", "3");
        frmOption* o = p.app.options();
        o->Command9(0)->setBackColor(0x203040);
        o->Command9(1)->setBackColor(0x00FF00);
        o->Combo3()->setCurrentIndex(1);
        o->Check4()->setChecked(true);
        p.panel()->Check1()->click();
        p.optionsRoundTrip();
        ChimeiCtl_B* strip = p.strip();
        QCOMPARE(strip->BackColor(), 0x203040);
        QCOMPARE(strip->ForeColor(), 0x00FF00);
        QCOMPARE(strip->FontMode(), int16_t(1));
        QVERIFY(strip->FontBold());
        QVERIFY(p.shows(kNames[2]));
        ChimeiCtl_B plain; // the same colours, Gothic, not bold
        plain.setBackColor(0x203040);
        plain.setForeColor(0x00FF00);
        QVERIFY(strip->canvasImage() != drawnAlone(plain, kNames[2]));

        // No face rule chosen hands the strip -1, which draws in Gothic like rule 0.
        o->Combo3()->setCurrentIndex(-1);
        o->Check4()->setChecked(false);
        p.optionsRoundTrip();
        QCOMPARE(strip->FontMode(), int16_t(-1));
        QVERIFY(!strip->FontBold());
        QCOMPARE(strip->canvasImage(), drawnAlone(plain, kNames[2]));
    }

    // The settings file gives the strip its colours as soon as the cells have theirs; the face rule and
    // bold only come with the options once the whole file has been taken. A file refused on the way keeps
    // the colours and none of the rest.
    void settingsFileColoursTheStrip_data() {
        QTest::addColumn<int>("labelStyle");
        QTest::addColumn<bool>("loadCompletes");
        QTest::newRow("whole file") << 0 << true;
        QTest::newRow("refused at the label style") << 12 << false;
    }
    void settingsFileColoursTheStrip() {
        QFETCH(int, labelStyle);
        QFETCH(bool, loadCompletes);
        QTemporaryDir dir;
        const QString file = dir.filePath("731.in4");
        SettingsRecord r;
        r.panel.labelStyle = int16_t(labelStyle);
        r.stopName = {0x112233, 0x445566, 4, 1};
        writeAll(file, encodeSettings(r));

        Form1 board;
        frmOption options(&board);
        mdlIniIo ini(board, options, nullptr, nullptr);
        ini.setFileName(file);
        {
            Messages messages;
            ini.LoadIni();
            QCOMPARE(messages.seen.isEmpty(), loadCompletes);
        }
        ChimeiCtl_B* strip = board.ChimeiCtl();
        QCOMPARE(strip->BackColor(), 0x112233);
        QCOMPARE(strip->ForeColor(), 0x445566);
        QCOMPARE(strip->FontMode(), int16_t(loadCompletes ? 4 : 0));
        QCOMPARE(strip->FontBold(), loadCompletes);
    }

    // Quitting while a long name scrolls: the name goes, the scroll ends at once with the canvas back at
    // the top, and nothing moves afterwards. The strip is shown for this: a hidden one does not move.
    void quitWhileALongNameScrolls() {
        Program p;
        p.strip()->show();
        p.panel()->HScroll1(0)->setValue(2000);
        p.setRoute("40", "2");
        ChimeiCtl_B* strip = p.strip();
        QTRY_VERIFY_WITH_TIMEOUT(strip->canvasTop() < 150, 3000); // rising through the column
        p.messages.answer = MsgResult::Yes;
        p.panel()->close();
        QVERIFY(p.app.hasEnded());
        QCOMPARE(p.exits, 1);
        QVERIFY(!strip->isScrolling());
        QVERIFY(strip->text().isEmpty());
        QCOMPARE(strip->canvasTop(), 0);
        QTest::qWait(100);
        QCOMPARE(strip->canvasTop(), 0);
        QVERIFY(blank(strip->canvasImage(), strip->BackColor()));
    }
};

QTEST_MAIN(StopNameTest)
#include "test_stopname.moc"
