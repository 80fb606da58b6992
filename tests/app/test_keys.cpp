// The console driven from the keyboard: the key map's rules, and the whole program keyed through real
// key events sent to the board window and to the console.
#include "app/Application.h"
#include "app/consolekeys.h"
#include "app/faretable.h"
#include "app/frmCtl.h"
#include "app/keymap.h"
#include "app/panelwidgets.h"
#include "board/Form1.h"
#include "companion/messagebox.h"
#include "digit/M_Degit.h"
#include "messages.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(QKeyCombination)

namespace {

// The sample routes that come with the program: route 123 has 20 stops.
const QString kSamples = QStringLiteral(FB_SOURCE_DIR "/samples/routes");

struct Program {
    QTemporaryDir dir;
    Application app;
    Messages messages;
    QStringList sounds;

    explicit Program(const QByteArray& keyFile = {}) {
        app.settings()->setFileName(dir.filePath("731.in4"));
        app.panel()->setLampTestMs(0);
        app.panel()->setSoundPlayer([this](const QString& p, const QString& c, bool) { sounds << c + p; });
        if (!keyFile.isNull()) {
            QFile f(dir.filePath("keys.ini"));
            f.open(QIODevice::WriteOnly);
            f.write(keyFile);
            f.close();
            app.setKeyMapFile(f.fileName());
        }
        app.start();
        app.options()->Text2(0)->setText(kSamples);
        app.options()->Text2(1)->setText(kSamples);
        app.options()->txtSelectSound(7)->setText("/step.wav");
    }

    frmCtl* panel() const { return app.panel(); }
    Form1* board() const { return app.board(); }
    int16_t stop() { return app.fares().CurrentStop; }

    // The fares of `stop` in its cells, as stepping there by mouse shows them.
    bool showsStop(int16_t stop) {
        const StopRow& row = app.fares().row(stop);
        for (int i = stop; i <= 60; ++i)
            if (board()->Degit(i)->Value().toInt() != row.Data[size_t(i - 1)]) {
                qWarning("cell %d shows %s, row has %d", i, qPrintable(board()->Degit(i)->Value().toString()),
                         row.Data[size_t(i - 1)]);
                return false;
            }
        return true;
    }
};

void type(QWidget* target, const QString& keys) {
    for (QChar c : keys)
        QTest::keyClick(target, c.toLatin1());
}

} // namespace

class KeysTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // The user's key file goes to a configuration folder of the test's own.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }

    void defaults_data() {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<int>("action"); // -1: no action
        using C = ConsoleKey;
        const auto num = Qt::KeypadModifier;
        QTest::newRow("0") << QKeyCombination(Qt::Key_0) << int(C::Digit0);
        QTest::newRow("keypad 7") << QKeyCombination(num, Qt::Key_7) << int(C::Digit7);
        QTest::newRow("/ route") << QKeyCombination(num, Qt::Key_Slash) << int(C::Route);
        QTest::newRow("R route") << QKeyCombination(Qt::Key_R) << int(C::Route);
        QTest::newRow("shifted * section")
            << QKeyCombination(Qt::ShiftModifier, Qt::Key_Asterisk) << int(C::Section);
        QTest::newRow("Return") << QKeyCombination(Qt::Key_Return) << int(C::Reset);
        QTest::newRow("keypad Enter") << QKeyCombination(num, Qt::Key_Enter) << int(C::Reset);
        QTest::newRow("keypad +") << QKeyCombination(num, Qt::Key_Plus) << int(C::DataForward);
        QTest::newRow("Right") << QKeyCombination(Qt::Key_Right) << int(C::DataForward);
        QTest::newRow("PgDown") << QKeyCombination(Qt::Key_PageDown) << int(C::DataForward);
        QTest::newRow("-") << QKeyCombination(Qt::Key_Minus) << int(C::DataBack);
        QTest::newRow("PgUp") << QKeyCombination(Qt::Key_PageUp) << int(C::DataBack);
        QTest::newRow("Space") << QKeyCombination(Qt::Key_Space) << int(C::TapeNext);
        QTest::newRow("Backspace") << QKeyCombination(Qt::Key_Backspace) << int(C::TapeBack);
        QTest::newRow("keypad .") << QKeyCombination(num, Qt::Key_Period) << int(C::TapeStop);
        QTest::newRow("keypad Delete (no NumLock)")
            << QKeyCombination(num, Qt::Key_Delete) << int(C::TapeStop);
        QTest::newRow("Delete") << QKeyCombination(Qt::Key_Delete) << int(C::DisplayClear);
        QTest::newRow("C") << QKeyCombination(Qt::Key_C) << int(C::DisplayClear);
        QTest::newRow("F6") << QKeyCombination(Qt::Key_F6) << int(C::BacklightOn1);
        QTest::newRow("N") << QKeyCombination(Qt::Key_N) << int(C::LateNight);
        QTest::newRow("P") << QKeyCombination(Qt::Key_P) << int(C::Preview);
        QTest::newRow("Ctrl+R is not R") << QKeyCombination(Qt::ControlModifier, Qt::Key_R) << -1;
        QTest::newRow("Esc stays free") << QKeyCombination(Qt::Key_Escape) << -1;
        QTest::newRow("Tab stays free") << QKeyCombination(Qt::Key_Tab) << -1;
    }
    void defaults() {
        QFETCH(QKeyCombination, key);
        QFETCH(int, action);
        const auto found = KeyMap::defaults().action(key);
        QCOMPARE(found ? int(*found) : -1, action);
    }

    void defaultFileReadsBackAsTheDefaults() {
        QList<KeyMapProblem> problems;
        const KeyMap map = KeyMap::parse(KeyMap::defaultFileText(), &problems);
        QVERIFY(problems.isEmpty());
        for (int a = 0; a < kConsoleKeyCount; ++a)
            QCOMPARE(map.keysOf(ConsoleKey(a)), KeyMap::defaults().keysOf(ConsoleKey(a)));
    }

    void badLinesAreNamedAndSkipped() {
        QList<KeyMapProblem> problems;
        const KeyMap map =
            KeyMap::parse("\xEF\xBB\xBF# mine\n[Other]\nRoute = Q\n[Keys]\nRoute = Frobnicate X\n"
                          "Teleport = T\nno equals sign\nreset = F2\n",
                          &problems);
        QCOMPARE(problems.size(), 3);
        QCOMPARE(problems[0].line, 5);
        QVERIFY(problems[0].text.contains("Frobnicate"));
        QCOMPARE(problems[1].line, 6);
        QVERIFY(problems[1].text.contains("Teleport"));
        QCOMPARE(problems[2].line, 7);
        QCOMPARE(map.action(QKeyCombination(Qt::Key_X)), std::optional(ConsoleKey::Route));
        QCOMPARE(map.action(QKeyCombination(Qt::Key_F2)), std::optional(ConsoleKey::Reset));
        QVERIFY(!map.action(QKeyCombination(Qt::Key_Q)));      // outside [Keys]
        QVERIFY(!map.action(QKeyCombination(Qt::Key_Return))); // not named: no key
    }

    void aFileWithoutKeysIsTold_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("told");
        QTest::newRow("lines without their heading")
            << QByteArray("Reset = Return\nDataForward = X\n") << true;
        QTest::newRow("not a key file") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16) << true;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("comments only") << QByteArray("# none\n\n; none\n") << false;
    }
    // Every button is left without a key: said once for the whole file, not line by line.
    void aFileWithoutKeysIsTold() {
        QFETCH(QByteArray, text);
        QFETCH(bool, told);
        QList<KeyMapProblem> problems;
        const KeyMap map = KeyMap::parse(text, &problems);
        QCOMPARE(problems.size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(problems[0].line, 0);
            QVERIFY(problems[0].text.contains("[Keys]"));
        }
        QVERIFY(!map.action(QKeyCombination(Qt::Key_Return)));
    }

    // Hundreds of bad lines, one with a key name thousands of letters long: the message names the
    // first few, each short, and how many more there are, so that it fits on the screen.
    void manyBadLinesStayOnTheScreen() {
        QByteArray file = "[Keys]\nReset = " + QByteArray(3000, 'Q') + "\n";
        for (int i = 0; i < 300; ++i)
            file += "no equals sign\n";
        Program p(file);
        QCOMPARE(p.messages.seen.size(), 1);
        const QStringList lines = p.messages.seen[0].prompt.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 1 + 10 + 1);
        QVERIFY(lines[1].startsWith(QStringLiteral("2 行目: ")));
        QCOMPARE(lines.last(), QStringLiteral("ほか 291 件"));
        for (const QString& line : lines)
            QVERIFY2(line.size() < 100, qPrintable(QString::number(line.size())));
    }

    // 系統 1 2 3 区間 5 Enter on the board window, then stepping, exactly as the buttons do it.
    void aWholeTripFromTheBoardWindow() {
        Program p;
        QVERIFY(defaultKeyMapPath().startsWith(m_config.path()));
        QVERIFY(QFile::exists(defaultKeyMapPath())); // written with the defaults
        p.panel()->Frame1_DblClick(0);               // keypad in front
        // Before a route is set the step keys belong to disabled buttons: nothing happens.
        const int16_t before = p.stop();
        QTest::keyClick(p.board(), Qt::Key_Right);
        QCOMPARE(p.stop(), before);
        QVERIFY(!p.sounds.contains("S2/step.wav"));

        QTest::keyClick(p.board(), Qt::Key_Slash, Qt::KeypadModifier);
        type(p.board(), "123");
        QTest::keyClick(p.board(), Qt::Key_Asterisk, Qt::KeypadModifier);
        QTest::keyClick(p.board(), Qt::Key_5, Qt::KeypadModifier);
        QCOMPARE(p.panel()->Label2(0)->text(), QStringLiteral("123"));
        QCOMPARE(p.panel()->Label2(2)->text(), QStringLiteral("5"));
        QTest::keyClick(p.board(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(p.panel()->RouteNo(), QStringLiteral("123"));
        QCOMPARE(p.stop(), int16_t(5));
        QVERIFY(p.showsStop(5));
        QVERIFY(p.messages.seen.isEmpty());

        p.sounds.clear();
        QTest::keyClick(p.board(), Qt::Key_Right);
        QCOMPARE(p.stop(), int16_t(6));
        QVERIFY(p.showsStop(6));
        QCOMPARE(p.sounds, QStringList{"S2/step.wav"});
        QTest::keyClick(p.panel(), Qt::Key_PageUp);
        QCOMPARE(p.stop(), int16_t(5));

        // A held key is one step; display clear disables the steps until it is released.
        QTest::keyClick(p.board(), Qt::Key_Right);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(p.board(), &repeat);
        QCOMPARE(p.stop(), int16_t(6));
        QTest::keyClick(p.board(), Qt::Key_Right);
        QCOMPARE(p.stop(), int16_t(7));
        QTest::keyClick(p.board(), Qt::Key_Delete);
        QVERIFY(p.panel()->Check1()->isChecked());
        QTest::keyClick(p.board(), Qt::Key_Right);
        QCOMPARE(p.stop(), int16_t(7));
        QTest::keyClick(p.board(), Qt::Key_C);
        QVERIFY(!p.panel()->Check1()->isChecked());
        QVERIFY(p.showsStop(7));

        QTest::keyClick(p.board(), Qt::Key_F7);
        QCOMPARE(p.panel()->backlightMode(), int16_t(2));
        QTest::keyClick(p.board(), Qt::Key_N);
        QVERIFY(p.panel()->Check2()->isChecked());
        QTest::keyClick(p.board(), Qt::Key_P);
        QVERIFY(p.panel()->Check4()->isChecked());
    }

    // With the keypad in front, a digit never reaches a digit list hidden behind it, wherever the focus
    // was; with the lists in front, digits go to the lists of the chosen entry.
    void hiddenListsNeverChange() {
        Program p;
        frmCtl* panel = p.panel();
        QApplication::setActiveWindow(panel);
        panel->List2(0)->setFocus();
        QVERIFY(panel->List2(0)->hasFocus());
        panel->Frame1_DblClick(0);
        QVERIFY(!panel->List2(0)->hasFocus());
        QCOMPARE(panel->List2(0)->focusPolicy(), Qt::NoFocus);
        // Keys go where the window system sends them: to the console's focus widget.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && panel->Frame1(1)->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_R);
        type(focus, "42");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        for (int i = 0; i < 5; ++i)
            QVERIFY(panel->List2(i)->selectedItems().isEmpty());
        QCOMPARE(panel->Label2(0)->text(), QStringLiteral("42"));

        panel->Frame1_DblClick(1); // the lists in front again
        QVERIFY(panel->List2(0)->focusPolicy() != Qt::NoFocus);
        QCOMPARE(panel->CommandButton1(1)->focusPolicy(), Qt::NoFocus);
        p.sounds.clear();
        QTest::keyClick(p.board(), Qt::Key_R);
        type(p.board(), "00123");
        QTest::keyClick(p.board(), Qt::Key_S);
        type(p.board(), "005");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(panel->List2(i)->currentRow(), QStringLiteral("00123")[i].digitValue());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(panel->List3(i)->currentRow(), QStringLiteral("005")[i].digitValue());
        QCOMPARE(panel->Label2(0)->text(), QStringLiteral("42")); // the keypad behind kept its own
        QTest::keyClick(p.board(), Qt::Key_Return);
        QCOMPARE(panel->RouteNo(), QStringLiteral("00123"));
        QCOMPARE(p.stop(), int16_t(5));
    }

    // A key file of the user's own: its keys are used, a bad line is told once and skipped.
    void aKeyFileOfOnesOwn() {
        Program p("[Keys]\nDataForward = X\nRoute = Frobnicate R\nSection = S\nReset = Return\n"
                  "Digit1 = 1\nDigit2 = 2\nDigit3 = 3\nDigit5 = 5\n");
        QCOMPARE(p.messages.seen.size(), 1);
        QVERIFY(p.messages.seen[0].prompt.contains(QStringLiteral("3 行目")));
        QVERIFY(p.messages.seen[0].prompt.contains("Frobnicate"));
        p.panel()->Frame1_DblClick(0);
        type(p.board(), "R123S5");
        QTest::keyClick(p.board(), Qt::Key_Return);
        QCOMPARE(p.stop(), int16_t(5));
        QTest::keyClick(p.board(), Qt::Key_Right); // not in this map
        QCOMPARE(p.stop(), int16_t(5));
        QTest::keyClick(p.board(), Qt::Key_X);
        QCOMPARE(p.stop(), int16_t(6));
        QVERIFY(p.panel()->Command2(1)->toolTip().contains(QStringLiteral("キー: X")));
        QVERIFY(p.panel()->Command2(0)->toolTip().isEmpty());
    }

    void toolTipsNameTheKeys() {
        Program p;
        QCOMPARE(p.panel()->CommandButton1(10)->toolTip(), QStringLiteral("キー: /, R"));
        QCOMPARE(p.panel()->Check4()->toolTip(), QStringLiteral("整理券プレビューを開きます\nキー: P"));
    }

  private:
    QTemporaryDir m_config;
};

QTEST_MAIN(KeysTest)
#include "test_keys.moc"
