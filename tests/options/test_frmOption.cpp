// The options dialog: its pages, the rules that keep controls enabled with their boxes, the lists, the
// choosers (scripted through the companion dialogs) and what "OK" applies to the board.
#include "board/Form1.h"
#include "companion/cp932.h"
#include "companion/dialogscript.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"
#include "options/SettingsRecord.h"
#include "options/frmOption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Installs a dialog script for the lifetime of the object.
struct ScriptGuard {
    // The address of this member is what gets registered, so a test may fill in or replace the
    // functions after the guard has been made.
    DialogScript script;
    ScriptGuard() { setDialogScript(&script); }
    ~ScriptGuard() { setDialogScript(nullptr); }
    // A copy would clear the registration when it is destroyed, while the first guard is still in
    // use.
    ScriptGuard(const ScriptGuard&) = delete;
    ScriptGuard& operator=(const ScriptGuard&) = delete;
};

QStringList entries(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The numbers from 1 to `last` as text: `numbers(3)` gives "1", "2", "3". In such a list the
// position is one less than the number shown.
QStringList numbers(int last) {
    QStringList out;
    for (int n = 1; n <= last; ++n)
        out << QString::number(n);
    return out;
}

// The three colours of a digit cell, compared as one value. Colours are numbers with red in the
// lowest byte, so 0x0000FF is red and 0x00FFFF is yellow.
struct CellColours {
    int32_t back, unlit, lit;
    bool operator==(const CellColours&) const = default;
};
CellColours coloursOf(const M_Degit* cell) {
    return {cell->BackColor(), cell->BaseForeColor(), cell->DegitForeColor()};
}

} // namespace

// Each test makes dialogs of its own, so the only state that could pass from one to the next is
// the registered dialog script.
class TestFrmOption : public QObject {
    Q_OBJECT
  private slots:
    // Every pair of option buttons is a group of its own: choosing one clears only its partner.
    void optionGroupsAreIndependent() {
        frmOption dlg;
        struct Pair {
            QRadioButton* a;
            QRadioButton* b;
        };
        // The pair of Option3(0) and Option3(1) must come before the other Option3 pairs: clicking
        // Option3(1) enables the picture groups, and `click()` does nothing on a disabled button.
        const Pair pairs[] = {{dlg.Option2(0), dlg.Option2(1)}, {dlg.Option2(2), dlg.Option2(3)},
                              {dlg.Option6(0), dlg.Option6(1)}, {dlg.Option7(0), dlg.Option7(1)},
                              {dlg.Option3(0), dlg.Option3(1)}, {dlg.Option3(7), dlg.Option3(6)},
                              {dlg.Option3(3), dlg.Option3(2)}, {dlg.Option3(4), dlg.Option3(5)}};
        // `a` is chosen first so that the click on `b` has something to clear. The partner is
        // checked at once; the second loop then shows that no later pair disturbed an earlier one,
        // as would happen if the buttons shared a group.
        for (const Pair& p : pairs) {
            p.a->setChecked(true);
            p.b->click();
            QVERIFY(p.b->isChecked());
            QVERIFY(!p.a->isChecked());
        }
        // Each choice above stands beside the others.
        for (const Pair& p : pairs)
            QVERIFY(p.b->isChecked());
    }

    // Qt Test runs this after each test function and data row, also after a failed one.
    void cleanup() { setDialogScript(nullptr); }

    void pagesComeToTheFront() {
        frmOption dlg;
        // `isVisible()` is true only when the window itself is shown, so the page checks below
        // need this.
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("オプション"));
        // The division gives 638 by 374 pixels.
        QCOMPARE(dlg.size(), QSize(9570 / 15, 5610 / 15));
        QVERIFY(dlg.Option1(0)->isChecked());
        QVERIFY(!dlg.Option1(3)->isEnabled());
        QVERIFY(dlg.Frame1(3) != nullptr); // the strip page exists though its button is disabled

        // Button 3 is left out because it is disabled. Page 0 comes last: the dialog opens on it,
        // so choosing it is a change only after another page, and the next check starts from it.
        for (int k : {1, 2, 4, 5, 0}) {
            QTest::mouseClick(dlg.Option1(k), Qt::LeftButton);
            QCOMPARE(dlg.currentPage(), k);
            // All six frames are looked at, so a page left visible behind the chosen one is found.
            for (int j = 0; j < 6; ++j)
                QCOMPARE(dlg.Frame1(j)->isVisible(), j == k);
        }
        // A disabled button ignores the mouse, so the page stays at 0.
        QTest::mouseClick(dlg.Option1(3), Qt::LeftButton);
        QCOMPARE(dlg.currentPage(), 0);

        // The sound groups lie on page 4, which must be in front before `isVisible()` can tell
        // them apart.
        QTest::mouseClick(dlg.Option1(4), Qt::LeftButton);
        QVERIFY(dlg.Option5(1)->isChecked());
        QVERIFY(dlg.Frame2(1)->isVisible() && !dlg.Frame2(0)->isVisible());
        QTest::mouseClick(dlg.Option5(0), Qt::LeftButton);
        QVERIFY(dlg.Frame2(0)->isVisible() && !dlg.Frame2(1)->isVisible());
        QCOMPARE(dlg.currentSoundGroup(), 0);
    }

    void okIsTheOnlyWayOut() {
        frmOption dlg;
        dlg.show();
        dlg.close();
        QVERIFY(dlg.isVisible());
        // A plain QDialog closes on Escape.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));

        // Shown modally, "OK" ends the modal display.
        QTimer::singleShot(0, dlg.Command4(), [&] { QTest::mouseClick(dlg.Command4(), Qt::LeftButton); });
        // The zero timer fires once `exec()` runs its event loop, so the click reaches a dialog
        // that is already modal. Without that click `exec()` would not return.
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
    }

    void missingArrayIndexesGiveNull() {
        frmOption dlg;
        // The two sound arrays have a gap at 2: indexes 0, 1 and 3 to 10 exist, and the gap must
        // not shift the ones behind it.
        QVERIFY(!dlg.txtSelectSound(2) && !dlg.cmdSelectSound(2));
        // These indexes lie just outside their arrays. Option3, for instance, runs from 0 to 7,
        // and -1 must be refused as well.
        QVERIFY(!dlg.Text2(2) && !dlg.Option3(8) && !dlg.Combo4(-1) && !dlg.Label4(2));
        for (int k : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10})
            QVERIFY(dlg.txtSelectSound(k) && dlg.cmdSelectSound(k));
    }

    // The state of a new dialog, before any settings are restored or a board is attached.
    void initialChoices() {
        frmOption dlg;
        // The chosen button of each of the four Option3 pairs.
        for (int k : {0, 7, 3, 4})
            QVERIFY2(dlg.Option3(k)->isChecked(), qPrintable(QString::number(k)));
        QVERIFY(dlg.Option6(1)->isChecked() && dlg.Option7(0)->isChecked());
        QVERIFY(dlg.Option2(0)->isChecked() && dlg.Option2(2)->isChecked());
        QVERIFY(dlg.Option4(0)->isChecked());
        // Command8 holds the background, the unlit and the lit colour of a digit, in this order.
        // 0x72D2F8 is red 248, green 210, blue 114.
        QCOMPARE(dlg.Command8(0)->BackColor(), 0x808080);
        QCOMPARE(dlg.Command8(1)->BackColor(), 0x969696);
        QCOMPARE(dlg.Command8(2)->BackColor(), 0x72D2F8);
        QCOMPARE(dlg.Command9(0)->BackColor(), 0x808080);
        QCOMPARE(dlg.Command9(1)->BackColor(), 0x00FFFF);
        QCOMPARE(dlg.M_Degit1()->DegitSize(), int16_t(0));
        QCOMPARE(dlg.M_Degit1()->shownText().trimmed(), QStringLiteral("123"));
        // The preview starts with the same three colours as the Command8 buttons.
        QCOMPARE(coloursOf(dlg.M_Degit1()), (CellColours{0x808080, 0x969696, 0x72D2F8}));
        // With no date fixed yet the label shows today, in the same form that Command7 writes
        // later.
        QCOMPARE(dlg.Label10()->text(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
        QVERIFY(std::all_of(dlg.CustomColors().begin(), dlg.CustomColors().end(),
                            [](int32_t c) { return c == 0; }));
    }

    void listContents() {
        frmOption dlg;
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(entries(dlg.Combo4(k)), numbers(60));
            QCOMPARE(dlg.Combo4(k)->currentIndex(), 0);
        }
        // The fifth list counts data columns up to 150, unlike the four lists of 60 before it.
        QCOMPARE(entries(dlg.Combo4(4)), numbers(150));
        QCOMPARE(dlg.Combo4(4)->currentIndex(), 0);
        QCOMPARE(entries(dlg.Combo1()), numbers(150));
        QCOMPARE(dlg.Combo1()->currentIndex(), 0);
        QCOMPARE(entries(dlg.Combo3()), (QStringList{QStringLiteral("ゴシック体"), QStringLiteral("明朝体"),
                                                     QStringLiteral("漢字はゴシック、それ以外は明朝"),
                                                     QStringLiteral("漢字は明朝、それ以外はゴシック"),
                                                     QStringLiteral("英数字はゴシック、それ以外は明朝")}));
        // Unlike the lists above, this one has nothing chosen in a new dialog.
        QCOMPARE(dlg.Combo3()->currentIndex(), -1);
    }

    void labelStyles_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("entry");
        // The index in this array is the position in the list, so an entry that has moved is
        // reported under its number.
        const char16_t* const expected[12] = {
            u"1,2,3... 60 （既定の表示）", u"0,1,2... 59",           u"「なし」、1,2... 59",
            u"「なし」、2,3... 60",        u"「無券」、1,2... 59",   u"「無券」、2,3... 60",
            u"「券なし」、1,2... 59",      u"「券なし」、2,3... 60", u"「券無し」、1,2... 59",
            u"「券無し」、2,3... 60",      u"(無地)、1,2... 59",     u"(無地)、2,3... 60",
        };
        for (int i = 0; i < 12; ++i)
            QTest::addRow("style %d", i) << i << QString::fromUtf16(expected[i]);
    }
    void labelStyles() {
        QFETCH(int, position);
        QFETCH(QString, entry);
        frmOption dlg;
        // Checked in every row, as an entry added at the end would not disturb the twelve
        // positions.
        QCOMPARE(dlg.Combo2()->count(), 12);
        QCOMPARE(dlg.Combo2()->currentIndex(), 0);
        QCOMPARE(dlg.Combo2()->itemText(position), entry);
    }

    void labelFrameFollowsCheck1() {
        frmOption dlg;
        QVERIFY(!dlg.Check1()->isChecked());
        QVERIFY(!dlg.Frame3()->isEnabled());
        dlg.Check1()->setChecked(true); // as start-up and the settings file do it, by program
        QVERIFY(dlg.Frame3()->isEnabled());
        dlg.show();
        // The label controls are on page 1, which has to be in front to take a real mouse click.
        dlg.Option1_Click(1);
        QTest::mouseClick(dlg.Check1(), Qt::LeftButton);
        QVERIFY(!dlg.Frame3()->isEnabled());
        // Neither control is switched off by itself here: a widget counts as disabled as soon as
        // the frame around it is.
        QVERIFY(!dlg.Combo2()->isEnabled() && !dlg.Command5(0)->isEnabled());
    }

    void pictureGroupsFollowTheAutomaticChoice() {
        frmOption dlg;
        // The dialog is not shown in this test, so `isVisible()` would be false whatever happened.
        // `isHidden()` tells whether the group itself was hidden.
        for (int m = 0; m < 3; ++m)
            QVERIFY(!dlg.Frame6(m)->isEnabled() && dlg.Frame6(m)->isHidden());
        dlg.Option3(1)->setChecked(true);
        for (int m = 0; m < 3; ++m)
            QVERIFY(dlg.Frame6(m)->isEnabled() && !dlg.Frame6(m)->isHidden());
        // Option3(3) is the choice in a new dialog. Taking the other one makes a reset during
        // hiding show up.
        dlg.Option3(2)->setChecked(true);
        dlg.txtSelectPanel(1)->setText(QStringLiteral("/panels/on1.bmp"));
        dlg.Option3(0)->setChecked(true);
        for (int m = 0; m < 3; ++m)
            QVERIFY(!dlg.Frame6(m)->isEnabled() && dlg.Frame6(m)->isHidden());
        // Hiding the groups keeps what they hold.
        QVERIFY(dlg.Option3(2)->isChecked() && !dlg.Option3(3)->isChecked());
        QCOMPARE(dlg.txtSelectPanel(1)->text(), QStringLiteral("/panels/on1.bmp"));
    }

    // `lists` holds the Combo4 indexes that the box Check3(box) enables; the last box governs two
    // of them. `fromZero` tells whether Check3(4) follows the box too.
    void informationListsFollowTheirBoxes_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QList<int>>("lists");
        QTest::addColumn<bool>("fromZero");
        QTest::newRow("stop order") << 0 << QList<int>{0} << true;
        QTest::newRow("ticket number") << 1 << QList<int>{1} << false;
        QTest::newRow("route number") << 2 << QList<int>{2} << false;
        QTest::newRow("data column") << 3 << QList<int>{3, 4} << false;
    }
    void informationListsFollowTheirBoxes() {
        QFETCH(int, box);
        QFETCH(QList<int>, lists);
        QFETCH(bool, fromZero);
        frmOption dlg;
        // All five lists are looked at each time, so one that wrongly follows another box is found
        // as well.
        auto expectEnabled = [&](bool on) {
            for (int k = 0; k < 5; ++k)
                QVERIFY2(dlg.Combo4(k)->isEnabled() == (on && lists.contains(k)),
                         qPrintable(QString::number(k)));
            QCOMPARE(dlg.Check3(4)->isEnabled(), on && fromZero);
        };
        // Off, on and off again: the controls must follow the box in both directions, not just on
        // its first change.
        expectEnabled(false);
        dlg.Check3(box)->setChecked(true);
        expectEnabled(true);
        dlg.Check3(box)->setChecked(false);
        expectEnabled(false);
    }

    void countFromZeroOnlyWithTheStopOrderBox() {
        frmOption dlg;
        dlg.show();
        dlg.Option1_Click(2);
        // Check3(0) is still clear, so Check3(4) is disabled and the click must have no effect.
        QTest::mouseClick(dlg.Check3(4), Qt::LeftButton);
        QVERIFY(!dlg.Check3(4)->isChecked());
        QTest::mouseClick(dlg.Check3(0), Qt::LeftButton);
        QTest::mouseClick(dlg.Check3(4), Qt::LeftButton);
        QVERIFY(dlg.Check3(4)->isChecked());
        // Clearing Check3(0) disables Check3(4) while it is checked. The click after it would
        // clear it if it were still enabled.
        QTest::mouseClick(dlg.Check3(0), Qt::LeftButton);
        QTest::mouseClick(dlg.Check3(4), Qt::LeftButton);
        QVERIFY(dlg.Check3(4)->isChecked()); // disabled again, it keeps its state
    }

    // Each chooser, accepted: its box takes the answer; cancelled: nothing changes.
    void choosers() {
        // The button and the box are given as functions because each case is tried on a new
        // dialog, whose controls do not exist yet when the table is made.
        struct Case {
            const char* name;
            std::function<QAbstractButton*(frmOption&)> button;
            std::function<QLineEdit*(frmOption&)> box;
        };
        const std::vector<Case> cases = {
            {"fare folder", [](frmOption& d) { return d.Command3(0); },
             [](frmOption& d) { return d.Text2(0); }},
            {"tape folder", [](frmOption& d) { return d.Command3(1); },
             [](frmOption& d) { return d.Text2(1); }},
            {"OFF panel", [](frmOption& d) { return d.Command6(0); },
             [](frmOption& d) { return d.txtSelectPanel(0); }},
            {"ON2 panel", [](frmOption& d) { return d.Command6(2); },
             [](frmOption& d) { return d.txtSelectPanel(2); }},
            {"route sound", [](frmOption& d) { return d.cmdSelectSound(0); },
             [](frmOption& d) { return d.txtSelectSound(0); }},
            {"step sound 3", [](frmOption& d) { return d.cmdSelectSound(10); },
             [](frmOption& d) { return d.txtSelectSound(10); }},
            {"announce sound", [](frmOption& d) { return d.cmdSelectSound(3); },
             [](frmOption& d) { return d.txtSelectSound(3); }},
        };
        ScriptGuard guard;
        QString answer;
        QString askedTitle;
        QByteArray askedFilter;
        // The functions hold references to the variables above, so the test changes `answer`
        // between two clicks without replacing the script. An empty answer stands for a cancelled
        // chooser.
        guard.script.folderDlg = [&](const QString& title) {
            askedTitle = title;
            return answer;
        };
        guard.script.fileDlg = [&](const QByteArray& filter, const QString& title) {
            askedFilter = filter;
            askedTitle = title;
            return answer;
        };
        for (const Case& c : cases) {
            frmOption dlg;
            dlg.Option3(1)->setChecked(true); // the picture choosers are usable only then
            QLineEdit* box = c.box(dlg);
            // A value to lose: with an empty box, a cancelled chooser that wrongly stored its
            // empty answer could not be told from one that changed nothing.
            box->setText(QStringLiteral("前の値"));
            answer.clear();
            c.button(dlg)->click();
            QVERIFY2(box->text() == QStringLiteral("前の値"), c.name);
            answer = QStringLiteral("/データ/選んだもの");
            c.button(dlg)->click();
            QVERIFY2(box->text() == answer, c.name);
        }

        // The titles and filters are the same for all buttons of a kind, so one button of each
        // kind is enough.
        frmOption dlg;
        dlg.Option3(1)->setChecked(true);
        dlg.Command3(0)->click();
        QCOMPARE(askedTitle, QStringLiteral("フォルダーを選択してください"));
        dlg.cmdSelectSound(7)->click();
        QCOMPARE(askedTitle, QStringLiteral("サウンドの選択"));
        // The filter is a list of pairs in CP932: a description, a NUL, a pattern and a NUL, with
        // one more NUL at the end. The lengths must be given because a QByteArray made from a
        // plain literal stops at the first NUL. "\0*.wav\0" is 1 + 5 + 1 = 7 bytes, and the last
        // piece has 8.
        QCOMPARE(askedFilter,
                 cp932::encode(QStringLiteral("Waveサウンド(*.wav)")) + QByteArray("\0*.wav\0", 7) +
                     cp932::encode(QStringLiteral("MP3サウンド(*.mp3)")) + QByteArray("\0*.mp3\0", 7) +
                     cp932::encode(QStringLiteral("MIDIシーケンス(*.mid)")) + QByteArray("\0*.mid\0\0", 8));
        dlg.Command6(1)->click();
        QCOMPARE(askedTitle, QStringLiteral("パネル画像の選択"));
        QCOMPARE(askedFilter,
                 cp932::encode(QStringLiteral("ビットマップ(*.bmp)")) + QByteArray("\0*.bmp\0", 7) +
                     cp932::encode(QStringLiteral("GIF画像(*.gif)")) + QByteArray("\0*.gif\0", 7) +
                     cp932::encode(QStringLiteral("JPEG画像(*.jpg)")) + QByteArray("\0*.jpg\0\0", 8));
    }

    void colourChooser() {
        ScriptGuard guard;
        int32_t offered = -1;
        int32_t answer = 0;
        int32_t result = 0;
        // The colour is passed by reference: on entry it is the button's present colour, on return
        // the chosen one. A result of 0 means cancelled. `custom` is the dialog's own table, which
        // all the buttons share.
        guard.script.chooseColor = [&](int32_t& colour, int32_t* custom) {
            offered = colour;
            custom[16] = 0x123456; // the dialog keeps its custom colours in the shared table
            colour = answer;
            return result;
        };
        frmOption dlg;
        dlg.Check1()->setChecked(true); // the label colours are usable only then
        const std::vector<ColorButton*> buttons = {dlg.Command5(0), dlg.Command5(1), dlg.Command5(2),
                                                   dlg.Command8(0), dlg.Command8(1), dlg.Command8(2),
                                                   dlg.Command9(0), dlg.Command9(1)};
        for (ColorButton* b : buttons) {
            const int32_t before = b->BackColor();
            // The script writes this answer even when it reports a cancel, so the first round
            // shows that the result decides and not the changed colour.
            answer = 0x0000FF;
            result = 0; // cancelled
            b->click();
            QCOMPARE(offered, before);
            QCOMPARE(b->BackColor(), before);
            result = 1;
            b->click();
            QCOMPARE(b->BackColor(), 0x0000FF);
        }
        // The entry written by the script is found in the dialog afterwards, so the chooser worked
        // on the real table and not on a copy.
        QCOMPARE(dlg.CustomColors()[16], 0x123456);

        // The button shows its colour as its face.
        dlg.Command8(0)->setBackColor(0x00FF00);
        // The button is drawn into a picture and its middle pixel read, well away from the border.
        const QImage face = dlg.Command8(0)->grab().toImage();
        QCOMPARE(face.pixelColor(face.rect().center()), QColor(0, 255, 0));
    }

    void fixedDateChooser() {
        ScriptGuard guard;
        int32_t result = 0;
        // The date is filled in on a cancel too; only the result tells the dialog whether to use
        // it.
        guard.script.dlg111 = [&](DateRecord& date) {
            date.wYear = 2009;
            date.wMonth = 4;
            date.wDay = 1;
            return result;
        };
        frmOption dlg;
        dlg.chkUseSeiriPrev()->setChecked(true); // the date group is usable only while the preview is
        const QString today = dlg.Label10()->text();
        dlg.Command7()->click();
        QCOMPARE(dlg.Label10()->text(), today);
        result = 1;
        dlg.Command7()->click();
        // Month 4 and day 1 are written with two digits.
        QCOMPARE(dlg.Label10()->text(), QStringLiteral("2009/04/01"));
    }

    // The temporary folder does not exist yet when the rows are made, so "<dir>" holds its place
    // until the test replaces it.
    void folderOpensOnlyForADirectory_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opened");
        QTest::newRow("folder") << QStringLiteral("<dir>") << true;
        // A backslash at the end counts as a separator, so this must open the same folder as the
        // row above.
        QTest::newRow("folder with backslash") << QStringLiteral("<dir>\\") << true;
        QTest::newRow("file") << QStringLiteral("<dir>/run.sh") << false;
        QTest::newRow("program") << QStringLiteral("/bin/sh") << false;
        QTest::newRow("address") << QStringLiteral("https://example.com/") << false;
        QTest::newRow("missing") << QStringLiteral("<dir>/nothing") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void folderOpensOnlyForADirectory() {
        QFETCH(QString, text);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        // The file must really exist, so that its row is refused for not being a directory and not
        // for being missing.
        QFile file(dir.filePath(QStringLiteral("run.sh")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        text.replace(QStringLiteral("<dir>"), dir.path());

        frmOption dlg;
        QList<QUrl> asked;
        // Takes the place of the real opener, so the test records the request and no file manager
        // is started.
        dlg.setFolderOpener([&](const QUrl& url) {
            asked << url;
            return false; // a refusal shows nothing
        });
        // Both folder boxes have a button of their own and must follow the same rule.
        for (int k = 0; k < 2; ++k) {
            dlg.Text2(k)->setText(text);
            dlg.Command10(k)->click();
        }
        if (opened) {
            QCOMPARE(asked.size(), 2);
            // The address ends in one slash, whether the box held the folder plain or with a
            // backslash after it.
            QCOMPARE(asked[0], QUrl::fromLocalFile(dir.path() + u'/'));
        } else {
            QVERIFY(asked.isEmpty());
        }
    }

    // A colour chosen on the digit page shows in the preview at once, on the board only after "OK";
    // "OK" colours every fare cell and both clock cells.
    void cellColoursReachTheBoardOnOk() {
        // Declared before the dialog, so the board is destroyed after the dialog that points to
        // it.
        Form1 board;
        frmOption dlg(&board);
        ScriptGuard guard;
        const int32_t chosen[3] = {0x101010, 0x202020, 0x00FF00};
        int next = 0;
        // Hands out the colours in the order of the clicks: background, unlit, lit. There are
        // three entries, so exactly three choosers may be opened here.
        guard.script.chooseColor = [&](int32_t& colour, int32_t*) {
            colour = chosen[next++];
            return 1;
        };
        // Degit(1) stands for all the cells: the loop below compares each of the sixty with it,
        // which relies on a new board having them all in the same colours.
        const CellColours before = coloursOf(board.Degit(1));
        for (int k = 0; k < 3; ++k)
            dlg.Command8(k)->click();
        const CellColours now{0x101010, 0x202020, 0x00FF00};
        QCOMPARE(coloursOf(dlg.M_Degit1()), now);
        for (int i = 1; i <= 60; ++i)
            QCOMPARE(coloursOf(board.Degit(i)), before);

        dlg.show();
        QTest::mouseClick(dlg.Command4(), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        // The fare cells count from 1 to 60, while the two clock cells count from 0.
        for (int i = 1; i <= 60; ++i)
            QVERIFY2(coloursOf(board.Degit(i)) == now, qPrintable(QString::number(i)));
        for (int i = 0; i < 2; ++i)
            QVERIFY(coloursOf(board.TimeDegit(i)) == now);
    }

    void okShowsOrHidesTheLabelsInTheModeColour() {
        Form1 board;
        frmOption dlg(&board);
        // The dialog asks for the mode through this function. Mode 2 picks the third label colour,
        // the one held by Command5(2).
        int16_t mode = 2;
        dlg.setBacklightModeSource([&] { return mode; });
        dlg.Command5(2)->setBackColor(0x80C0FF);

        // Applied directly, without the button, to show that a clear Check1 hides all sixty
        // labels.
        dlg.SetProp(); // Check1 clear
        for (int i = 1; i <= 60; ++i)
            QVERIFY(board.lblSeiriNum(i)->isHidden());

        dlg.Check1()->setChecked(true);
        dlg.Command4()->click();
        for (int i = 1; i <= 60; ++i) {
            QVERIFY(!board.lblSeiriNum(i)->isHidden());
            // 0x80C0FF has red 0xFF, green 0xC0 and blue 0x80, hence 255, 192, 128.
            QCOMPARE(board.lblSeiriNum(i)->palette().color(QPalette::WindowText), QColor(255, 192, 128));
        }
        // Label 0 belongs to no fare cell and stays hidden even while the others are shown.
        QVERIFY(board.lblSeiriNum(0)->isHidden());
    }

    // Every caption fits its control in the IPA fonts.
    // Pages are built when first needed; until then the dialog holds their values. A dialog whose pages
    // were never built restores, answers and saves exactly as one whose pages all are, including the
    // rule that one option of a group is chosen, a greyed box, and a refused value that stops the rest.
    void valuesHeldBeforeThePagesAreBuilt() {
        SettingsRecord r;
        r.folders.fareFolder = QStringLiteral("/data/運賃");
        // 2 is the greyed state of the box. It comes back as Qt::PartiallyChecked, whose own value
        // is 1, so the number cannot be handed to the box as it is.
        r.panel.labelsShown = 2;
        r.panel.labelColor = {0x010203, 0x040506, 0x070809};
        r.panel.labelStyle = 7;
        r.panel.autoAssign = -1;
        r.panel.individual = -1; // both chosen in the file: the later one wins, as on the buttons
        r.panel.on2BuiltIn = 0;  // neither chosen
        r.panel.panelFile[1] = QStringLiteral("/pics/on1.bmp");
        r.digits.degitForeColor = 0x00FF00;
        r.digits.stopOrderShown = 1;
        // Positions count from 0, so 59 is the last entry of a list of 60, just as 149 is below
        // for the list of 150.
        r.digits.stopOrderCell = 59;
        r.digits.columnShown = 1;
        r.digits.column = 149;
        r.stopName.fontMode = 4;
        r.stopName.bold = 1;
        r.sound.stepSound = QStringLiteral("/snd/step.wav");
        r.sound.stepSync = -1;
        r.sound.stepAsync = 0;
        r.sound.stepColumn = 12;
        r.sound.chimeSoundByFlag[2] = QStringLiteral("/snd/3.mid");
        r.sound.chimeByFlag = -1;
        r.preview.inUse = 1;
        r.preview.fixedDate = -1;
        r.preview.fixedDateText = QStringLiteral("2009/04/01");

        // Asking for Frame1(k) is what builds page k. For the same reason `held` may be questioned
        // only through functions that need no controls until its pages are built further down.
        auto buildAll = [](frmOption& dlg) {
            for (int k = 0; k < 6; ++k)
                QVERIFY(dlg.Frame1(k));
        };
        // Turns the dialog's answers into the bytes of a settings file, so one comparison covers
        // all the fields that are saved.
        auto saved = [](const frmOption& dlg) {
            SettingsRecord out;
            dlg.GetOptionInfo(out);
            return encodeSettings(out);
        };
        frmOption held, built;
        buildAll(built);
        // The two must already agree before anything is restored, so the values held at the start
        // equal those that the controls are built with.
        QCOMPARE(saved(held), saved(built));
        QCOMPARE(held.SetOptionInfo(r), 0);
        QCOMPARE(built.SetOptionInfo(r), 0);
        // No combo box exists yet, so restoring did not build the pages. The same check after the
        // questions below shows that answering and saving did not build them either.
        QVERIFY(held.findChildren<QComboBox*>().isEmpty());
        QCOMPARE(saved(held), saved(built));
        // The record keeps the position 149; the dialog answers with the number shown there, 150.
        QCOMPARE(held.infoDigits().column, 150);
        QCOMPARE(held.datePolicy(), DatePolicy::Fixed);
        QCOMPARE(held.soundFile(SoundSlot::ChimeByFlag3), QStringLiteral("/snd/3.mid"));
        QVERIFY(held.stepSoundSynchronous() && !held.alwaysChime());
        // Both buttons of the first pair were set in the record, and `individual`, the later one,
        // won. With `on2BuiltIn` at 0 and its partner not set, the third picture does not count as
        // the user's own.
        QVERIFY(held.backlightSettings().individual && !held.backlightSettings().userPanel[2]);
        QVERIFY(held.findChildren<QComboBox*>().isEmpty());
        // Built afterwards, the pages show what was held.
        buildAll(held);
        QCOMPARE(saved(held), saved(built));
        // A greyed box still counts as switched on, so the label frame is enabled.
        QCOMPARE(held.Check1()->checkState(), Qt::PartiallyChecked);
        QVERIFY(held.Frame3()->isEnabled() && held.Combo4(4)->isEnabled());
        // Neither button of this pair was set in the record, and building the page must not choose
        // one by itself.
        QVERIFY(!held.Option3(4)->isChecked() && !held.Option3(5)->isChecked());

        // A refused list position stops the restore at the same place either way.
        SettingsRecord bad = r;
        // A list of 60 has the positions 0 to 59, so 60 is the first one refused.
        bad.digits.routeCell = 60;
        bad.stopName.bold = 0;
        frmOption heldBad, builtBad;
        buildAll(builtBad);
        // A refused value is reported by a result other than 0. What was restored before it stays,
        // so the two dialogs must agree on where they stopped, which the comparison of the saved
        // bytes shows.
        QCOMPARE(heldBad.SetOptionInfo(bad), 380);
        QCOMPARE(builtBad.SetOptionInfo(bad), 380);
        QCOMPARE(saved(heldBad), saved(builtBad));
    }

    // Gathers every caption that does not fit and reports them together, so one run shows all the
    // places to mend.
    void nothingIsClipped() {
        frmOption dlg;
        dlg.show();
        QStringList clipped;
        for (QWidget* w : dlg.findChildren<QWidget*>()) {
            // A widget without a text property gives an empty string here.
            const QString caption = w->property("text").toString();
            // The order of the casts matters: QPushButton is also a QAbstractButton, so it must be
            // tried before the general branch at the end.
            if (auto* label = qobject_cast<QLabel*>(w)) {
                // The text is laid out in the label's real width but with 10000 pixels of height,
                // so wrapped lines show the height they need instead of being cut.
                const QRect need = label->fontMetrics().boundingRect(
                    QRect(0, 0, label->width(), 10000),
                    int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0), caption);
                if (need.width() > label->width() || need.height() > label->height()) clipped << caption;
            } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
                if (group->fontMetrics().horizontalAdvance(group->title()) + 16 > group->width())
                    clipped << group->title();
            } else if (auto* push = qobject_cast<QPushButton*>(w)) {
                // The width of a single line says nothing about a button that wraps its caption,
                // so these are passed over.
                if (!push->inherits("WrapPushButton") &&
                    push->fontMetrics().horizontalAdvance(caption) + 6 > push->width())
                    clipped << caption;
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                // Check boxes and option buttons come here. One that wraps is asked for its height
                // at its present width, and the width 0 makes the width test below pass; the
                // others are held to their full size hint.
                const QSize hint = button->hasHeightForWidth()
                                       ? QSize(0, button->heightForWidth(button->width()))
                                       : button->sizeHint();
                // Two pixels of extra height are tolerated; the width must fit exactly.
                if (hint.width() > button->width() || hint.height() > button->height() + 2)
                    clipped << QStringLiteral("%1 (%2x%3 in %4x%5)")
                                   .arg(caption)
                                   .arg(hint.width())
                                   .arg(hint.height())
                                   .arg(button->width())
                                   .arg(button->height());
            }
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(" | "))));
    }

    void screenshots() {
        frmOption dlg;
        dlg.show();
        // The pictures go to the build folder and remain there after the run, to be looked at by
        // eye.
        const QString dir = QStringLiteral(FB_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        dlg.Check1()->setChecked(true);   // as start-up leaves it
        dlg.Option3(1)->setChecked(true); // show the picture groups
        // `Option1_Click` is called directly because the button of page 3 is disabled and would
        // not take a click. The file names count from 1, so page 0 is saved as options-page1.png.
        for (int k = 0; k < 6; ++k) {
            dlg.Option1_Click(k);
            // `save()` returns false when the file cannot be written, which fails the test.
            QVERIFY(dlg.grab().save(dir + QStringLiteral("/options-page%1.png").arg(k + 1)));
        }
    }
};

// Widgets need a QApplication, which this macro makes; the guiless form would not do here.
QTEST_MAIN(TestFrmOption)
#include "test_frmOption.moc"
