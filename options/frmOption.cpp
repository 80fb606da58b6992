/*
 * Builds and runs the options dialog: six pages lying on one another, switched by a column of
 * checkable buttons. Controls are made late: the accessors call ensureShell or ensurePage first,
 * and buildPage then creates a page, groups its option buttons, connects it, loads its lists and
 * puts in its values, in that order. Showing the dialog builds whatever pages are still missing.
 * Choosers change only the dialog's own controls, apart from the plug-in chooser, which also
 * reaches the preview and the company list; "OK" runs SetProp, which takes one snapshot of the
 * values, applies it to the board and then closes the dialog.
 */
#include "options/frmOption.h"

#include "board/Form1.h"
#include "board/SeirikenLabels.h"
#include "board/SeirikenNumSet.h"
#include "companion/colorref.h"
#include "companion/companion.h"
#include "companion/cp932.h"
#include "companion/faresizes.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"
#include "options/frmOption_ui.h"
#include "options/wrapbuttons.h"
#include "preview/SeirikenBridge.h"
#include "preview/SeirikenPreview.h"
#include "strip/ChimeiCtl_B.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// The dialog's own texts.
namespace text {
const QString caption = QStringLiteral("オプション");
const QString ok = QStringLiteral("OK");
const QString ellipsis = QStringLiteral("...");

// The index is the page number, the same as for pageFrames, Option1, Frame1 and m_pageBuilt.
const QString pageButtons[6] = {
    QStringLiteral("運賃データと　放送用データ"),
    QStringLiteral("パネルと整理券番号表示"),
    QStringLiteral("デジタル部品と情報用数字"),
    QStringLiteral("停名の設定"),
    QStringLiteral("サウンド"),
    QStringLiteral("　　整理券　　　プレビュー"),
};
const QString pageFrames[6] = {
    QStringLiteral("運賃データと放送用データ"),
    QStringLiteral("パネルと整理券番号表示"),
    QStringLiteral("デジタル部品と情報用数字"),
    QStringLiteral("停名の設定"),
    QStringLiteral("サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）"),
    QStringLiteral("整理券プレビュー"),
};

// page 0
const QString folderLabels[2] = {QStringLiteral("運賃データ(*.hy3)のあるフォルダー："),
                                 QStringLiteral("放送用データ(*****Tp.csv)のあるフォルダー：")};
const QString openFolder[2] = {QStringLiteral("上記運賃データの場所をエクスプローラで開く"),
                               QStringLiteral("上記放送用データの場所をエクスプローラで開く")};

// page 1
const QString useLabels = QStringLiteral("整理券番号自動表示機能を使用");
const QString labelNote =
    QStringLiteral("※ユーザーパネルに直接番号をデザインしている場合には上記チェックをOFFにしてください。");
const QString labelColours = QStringLiteral("整理券番号のバックライトカラー(文字色)");
// This order is the backlight mode's number: 0 for OFF, 1 for ON1, 2 for ON2. Colour buttons,
// picture groups and file boxes are indexed the same way.
const QString modeNames[3] = {QStringLiteral("OFF："), QStringLiteral("ON1："), QStringLiteral("ON2：")};
const QString labelStyle = QStringLiteral("整理券番号表示設定");
const QString twoDigits = QStringLiteral("数字が1桁の番号は頭に0を付け足す");
const QString panelFrame = QStringLiteral("本体パネル");
const QString panelAuto = QStringLiteral("内蔵しているパネルを自動で割り当てる");
const QString panelEach = QStringLiteral("個別に設定する");
const QString pictureFrames[3] = {QStringLiteral("バックライトOFF時の画像："), QStringLiteral("ON1の画像："),
                                  QStringLiteral("ON2の画像：")};
const QString builtIn = QStringLiteral("内蔵");
const QString userPanel = QStringLiteral("ユーザーパネル");
const QString panelNote = QStringLiteral("※ユーザーパネルには、現在の機種に対応の画像をご使用ください。大きい"
                                         "パネルの場合、はみ出た部分（右・下）が"
                                         "切り取られます。逆に小さいパネルの場合は左上から表示され、余白部分"
                                         "はグレーになりますのでご注意ください。");

// page 2
const QString digitColours =
    QStringLiteral("デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）");
const QString digitColourNames[3] = {QStringLiteral("背景色："), QStringLiteral("未発光時の文字色："),
                                     QStringLiteral("発光時の文字色：")};
const QString preview = QStringLiteral("プレビュー");
const QString infoFrame = QStringLiteral("情報用数字の設定");
const QString stopOrder = QStringLiteral("停留所の順番（区間・個数）を、");
const QString fromZero = QStringLiteral("0から数える");
const QString ticketNumber = QStringLiteral("整理券番号を、");
const QString routeNumber = QStringLiteral("系統番号を、");
const QString dataOf = QStringLiteral("データの");
const QString columnValue = QStringLiteral("列目の値を、");
const QString inCell = QStringLiteral("コマ目に表示する。");
const QString infoNote =
    QStringLiteral("デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして設定して"
                   "ください。また、これら情報用数字は運賃の表示よりも優先されます。");

// page 3
const QString stripColourNames[2] = {QStringLiteral("背景色："), QStringLiteral("文字色：")};
const QString fontOption = QStringLiteral("フォントオプション：");
// The position here is the position in Combo3, so reordering the rules changes what a stored font
// mode means. An entry beyond kFontRuleCount would not compile, while one too few would leave an
// empty entry in the list.
const QString fontRules[frmOption::kFontRuleCount] = {
    QStringLiteral("ゴシック体"), QStringLiteral("明朝体"), QStringLiteral("漢字はゴシック、それ以外は明朝"),
    QStringLiteral("漢字は明朝、それ以外はゴシック"), QStringLiteral("英数字はゴシック、それ以外は明朝")};
const QString bold = QStringLiteral("太字（表示の不具合はサポート対象外）");

// page 4
const QString routeSound = QStringLiteral("系統設定時のサウンド：");
const QString resetSound = QStringLiteral("リセット時のサウンド：");
const QString stepGroupButton = QStringLiteral("送り・戻し時のサウンド...");
const QString announceGroupButton = QStringLiteral("放送前のサウンド...");
const QString soundNote = QStringLiteral(
    "「放送前のサウンド」再生時は、停名のスクロールが停止することがありますので、あらかじめご了承ください。");
const QString stepGroup = QStringLiteral("送り・戻し時のサウンド");
const QString announceGroup =
    QStringLiteral("放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。");
const QString playMode = QStringLiteral("再生方法");
const QString stepSync = QStringLiteral("同期再生(サウンドが完全に再生された後で運賃切り替え)");
const QString stepAsync = QStringLiteral("非同期再生(サウンドを再生しながら運賃切り替え)");
const QString announceSync = QStringLiteral("同期再生(サウンドが完全に再生された後で放送開始)");
const QString announceAsync = QStringLiteral("非同期再生(サウンドを再生しながら放送開始)");
const QString alwaysThis = QStringLiteral("常に右記のサウンドを鳴らす");
const QString byColumn = QStringLiteral(
    "運賃データ(*.hy3)の特定の列のデータから判断して、以下の指定したサウンドを鳴らす（指定した列の"
    "データの内容が1～3以外の場合はサウンドは鳴りません）");
const QString byFlag =
    QStringLiteral("放送データ(*.Tp.csv)内のフラグから判断して、以下の指定したサウンドを鳴らす"
                   "（フラグの内容が1～3以外の場合はサウンドは鳴りません）");
const QString columnBefore = QStringLiteral("運賃データの");
const QString columnAfter = QStringLiteral("列目");
const QString columnTail = QStringLiteral("のデータが、");
const QString whenValue[3] = {QStringLiteral("「1」の場合"), QStringLiteral("「2」の場合"),
                              QStringLiteral("「3」の場合")};

// page 5
const QString usePreview = QStringLiteral("整理券プレビュー機能を使用する");
const QString pluginFrame = QStringLiteral("整理券プラグイン設定");
const QString clearPlugin = QStringLiteral("×"); // a cross, as the clearing button always showed
const QString dateFrame =
    QStringLiteral("日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）");
const QString datePolicies[3] = {
    QStringLiteral("システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"),
    QStringLiteral("システムの日付を使用（系統設定した時点の日付を保持）"),
    QStringLiteral("右記の日付に固定")};
const QString heldDateNote =
    QStringLiteral("系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定"
                   "するまで整理券の日付変更を行いません。");
const QString chooseDate = QStringLiteral("日付選択...");

// choosers
const QString folderTitle = QStringLiteral("フォルダーを選択してください");
const QString soundTitle = QStringLiteral("サウンドの選択");
const QString pictureTitle = QStringLiteral("パネル画像の選択");
const QString pluginTitle = QStringLiteral("プラグインの選択");
const QString pluginError = QStringLiteral("指定したファイルはプラグインでないか、内容が不正です");
const QString pluginErrorTitle = QStringLiteral("プラグインロードエラー");
} // namespace text

// Description/pattern pairs as the file dialog takes them: each ended by NUL, the list by a second NUL.
QByteArray fileFilter(std::initializer_list<QString> parts) {
    // The parts must come in twos, description before pattern. For "A" and "*.a" the bytes are A,
    // NUL, *.a, NUL, NUL.
    QByteArray out;
    for (const QString& part : parts)
        out += cp932::encode(part) + '\0';
    return out + '\0';
}

const QByteArray& soundFilter() {
    // Built on the first call and kept for the program's life, so the reference handed out stays
    // valid; the other two filters work the same way.
    static const QByteArray filter = fileFilter(
        {QStringLiteral("Waveサウンド(*.wav)"), QStringLiteral("*.wav"), QStringLiteral("MP3サウンド(*.mp3)"),
         QStringLiteral("*.mp3"), QStringLiteral("MIDIシーケンス(*.mid)"), QStringLiteral("*.mid")});
    return filter;
}

const QByteArray& pluginFilter() {
    static const QByteArray filter =
        fileFilter({QStringLiteral("整理券プラグイン(*.4SP)"), QStringLiteral("*.4SP")});
    return filter;
}

const QByteArray& pictureFilter() {
    static const QByteArray filter = fileFilter(
        {QStringLiteral("ビットマップ(*.bmp)"), QStringLiteral("*.bmp"), QStringLiteral("GIF画像(*.gif)"),
         QStringLiteral("*.gif"), QStringLiteral("JPEG画像(*.jpg)"), QStringLiteral("*.jpg")});
    return filter;
}

// Initial colours of the colour buttons.
constexpr int32_t kLabelColours[3] = {0xFFFFFF, 0xC0FFC0, 0x80C0FF};
// Colours are 0x00BBGGRR: 0x72D2F8 has red F8, green D2 and blue 72. These tables repeat the
// defaults in SettingsRecord.h, so change both together.
constexpr int32_t kDigitColours[3] = {0x808080, 0x969696, 0x72D2F8};
constexpr int32_t kStripColours[2] = {0x808080, 0x00FFFF};
constexpr int32_t kNoteBarColour = 0x00FFFF;

// Places in twips, as the window was laid out.
QRect twips(int left, int top, int width, int height) {
    using platform::twipsToPixels;
    // The dialog's size and its shell are given in twips; positions inside the pages are plain
    // pixels and do not pass through here.
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// Gives back the widget with its own type, so that making, placing and storing a control fit in
// one expression. The position is relative to the widget's parent.
template <typename W> W* place(W* widget, int x, int y, int w, int h) {
    widget->setGeometry(x, y, w, h);
    return widget;
}

QLabel* label(QWidget* parent, const QString& caption, int x, int y, int w, int h, bool wrap = false) {
    auto* l = place(new QLabel(caption, parent), x, y, w, h);
    l->setWordWrap(wrap);
    // Wrapped text starts at the top of its box; a single line is centred so that it lines up with
    // the control beside it.
    l->setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
    return l;
}

QGroupBox* frame(QWidget* parent, const QString& caption, int x, int y, int w, int h) {
    return place(new QGroupBox(caption, parent), x, y, w, h);
}

QPushButton* button(QWidget* parent, const QString& caption, int x, int y, int w, int h) {
    auto* b = place(new QPushButton(caption, parent), x, y, w, h);
    // In a QDialog push buttons are auto-default unless told otherwise; the one with the focus
    // would then take Enter away from "OK".
    b->setAutoDefault(false);
    return b;
}

ColorButton* colourButton(QWidget* parent, int32_t colour, int x, int y) {
    auto* b = place(new ColorButton(parent), x, y, 41, 21);
    b->setBackColor(colour);
    return b;
}

QLineEdit* textBox(QWidget* parent, int x, int y, int w) {
    return place(new QLineEdit(parent), x, y, w, 21);
}

QComboBox* dropDown(QWidget* parent, int x, int y, int w) {
    auto* c = place(new QComboBox(parent), x, y, w, 21);
    // The cell and column lists can be long; beyond twenty entries the popup scrolls.
    c->setMaxVisibleItems(20);
    return c;
}

template <typename T, std::size_t N> T* at(const std::array<T*, N>& items, int i) {
    // An index outside the array gives null instead of reading past it, so a caller that passes on
    // a foreign index must check the result.
    return i >= 0 && std::size_t(i) < N ? items[std::size_t(i)] : nullptr;
}

} // namespace

// Makes no controls, only the window's look and the starting values; the shell and the pages come
// on first use. The board may be null, in which case SetProp does nothing.
frmOption::frmOption(Form1* board, QWidget* parent)
    : QDialog(parent), m_board(board), m_openFolder(&QDesktopServices::openUrl),
      m_ui(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(text::caption);
    // A fixed dialog without a close box: "OK" is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // At 15 twips to the pixel (96 dpi) this is 638 by 374 pixels.
    setFixedSize(twips(0, 0, 9570, 5610).size());
    setFont(QFont(QStringLiteral("IPAPGothic"), 9));
    // Changed on a copy and then set on the dialog, from which the child controls inherit it.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::fromColorRef(0xC0C0C0));
    // Disabled captions stay legible on the grey face (the style's own disabled grey nearly matches it).
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    setAutoFillBackground(true);

    // The values every page starts from: the record's first-run values, but for the labels, which
    // start hidden until SetDefaultInfo shows them, and the fixed date, which is today.
    m_values.panel.labelsShown = 0;
    // The same year/month/day form that Command7_Click writes, with two digits for month and day.
    m_values.preview.fixedDateText = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

// Destroying m_ui needs the complete Ui type, which is known here. Ui merely points at the
// controls; their Qt parents own and delete them.
frmOption::~frmOption() = default;

void frmOption::setFolderOpener(FolderOpener opener) {
    // An empty opener brings back the desktop's own, so Command10_Click can call m_openFolder
    // without testing it.
    m_openFolder = opener ? std::move(opener) : FolderOpener(&QDesktopServices::openUrl);
}

// ---------------------------------------------------------------------------------------------------
// Building the window

void frmOption::ensureShell() const {
    // The accessors are const although the first call creates controls, hence the cast. Calling an
    // accessor can therefore change the window and run handlers.
    if (!m_shellBuilt) const_cast<frmOption*>(this)->buildShell();
}

void frmOption::ensurePage(int page) const {
    // A page number outside 0 to 5 is ignored, which lets Frame1 pass its index straight on. The
    // shell has to come first, because a page's controls are children of its Frame1.
    if (page < 0 || page >= 6 || m_pageBuilt[size_t(page)]) return;
    ensureShell();
    const_cast<frmOption*>(this)->buildPage(page);
}

// The whole dialog is there before it first shows, so that it opens at once complete.
void frmOption::setVisible(bool visible) {
    // show() and exec() both come through here; hiding builds nothing.
    if (visible)
        for (int k = 0; k < 6; ++k)
            ensurePage(k);
    QDialog::setVisible(visible);
}

// The page buttons, the empty pages and "OK".
void frmOption::buildShell() {
    // Set before anything else: checking the first page button below runs Option1_Click, which
    // calls ensureShell and would otherwise start building again.
    m_shellBuilt = true;
    Ui& u = *m_ui;
    static constexpr int kPageButtonTops[6] = {45, 900, 1740, 2580, 3420, 4260};
    // A button group is exclusive by default, so checking one page button clears the previous one.
    // The ids given below are the page numbers.
    u.pageGroup = new QButtonGroup(this);
    for (int k = 0; k < 6; ++k) {
        auto* b = new WrapPushButton(text::pageButtons[k], this);
        b->setGeometry(twips(90, kPageButtonTops[k], 1250, 833));
        b->setCheckable(true);
        b->setAutoDefault(false);
        u.pageGroup->addButton(b, k);
        u.Option1[k] = b;

        u.Frame1[k] = new QGroupBox(text::pageFrames[k], this);
        // The six frames share one rectangle, so just one may be visible at a time; Option1_Click
        // sees to that.
        u.Frame1[k]->setGeometry(twips(1455, 75, 8000, 5000));
    }
    // The button of page 3 starts disabled, yet the page is still built and its values still reach
    // the stop-name strip through SetProp.
    u.Option1[3]->setEnabled(false);
    u.Command4 = new QPushButton(text::ok, this);
    u.Command4->setGeometry(twips(7995, 5145, 1380, 375));
    // Enter presses "OK", as no other button of the dialog is auto-default.
    u.Command4->setDefault(true);

    connect(u.pageGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // A page change toggles two buttons, one off and one on; just the one going on selects a
        // page.
        if (on) Option1_Click(id);
    });
    connect(u.Command4, &QPushButton::clicked, this, &frmOption::Command4_Click);
    // Must follow the connection: the signal it sends shows page 0 and hides the other five
    // frames.
    u.Option1[0]->setChecked(true);
}

// One page's controls, their handlers and their first state, then the values the page holds.
void frmOption::buildPage(int page) {
    // Set first, because load and bindPage call handlers that ask for this same page through
    // ensurePage; set last, it would build the page again without end.
    m_pageBuilt[size_t(page)] = true;
    switch (page) {
    case 0:
        buildFolderPage();
        break;
    case 1:
        buildLabelPage();
        break;
    case 2:
        buildDigitPage();
        break;
    case 3:
        buildStripPage();
        break;
    case 4:
        buildSoundPage();
        break;
    // Page 5; ensurePage lets nothing outside 0 to 5 get this far.
    default:
        buildPreviewPage();
        break;
    }
    // The order matters. Grouping comes before values, so that checking one option clears its
    // partner; connecting comes before loading, because load relies on signals such as the one
    // that opens a sound group; values come last, since lists must be filled before an entry can
    // be selected.
    groupOptionButtons(page);
    connectHandlers(page);
    load(page);
    bindPage(page);
}

// Page 0: data folders.
void frmOption::buildFolderPage() {
    Ui& u = *m_ui;
    QWidget* p = u.Frame1[0];
    for (int k = 0; k < 2; ++k) {
        // The two folder blocks are 100 pixels apart: labels at 28 and 128, text boxes at 48 and
        // 148, "open" buttons at 76 and 176.
        const int y = 28 + k * 100;
        u.Label3[k] = label(p, text::folderLabels[k], 16, y, 480, 18);
        u.Text2[k] = textBox(p, 16, y + 20, 460);
        u.Command3[k] = button(p, text::ellipsis, 480, y + 20, 36, 21);
        u.Command10[k] = button(p, text::openFolder[k], 16, y + 48, 300, 25);
    }
}

// Page 1: ticket-number labels and panel pictures.
void frmOption::buildLabelPage() {
    Ui& u = *m_ui;
    QWidget* p = u.Frame1[1];
    u.Check1 = place(new QCheckBox(text::useLabels, p), 12, 18, 300, 20);
    u.Label15 = label(p, text::labelNote, 12, 38, 510, 30, true);
    // Holds the controls that depend on Check1. Check1 itself and its note stay outside, or
    // switching the frame off would also disable the box that switches it on again.
    u.Frame3 = frame(p, QString(), 8, 68, 517, 70);
    u.Label4[1] = label(u.Frame3, text::labelColours, 8, 6, 240, 18);
    for (int m = 0; m < 3; ++m) {
        label(u.Frame3, text::modeNames[m], 8 + m * 80, 32, 34, 21);
        // One column of 80 pixels per mode, which puts the colour buttons at 40, 120 and 200.
        u.Command5[m] = colourButton(u.Frame3, kLabelColours[m], 40 + m * 80, 32);
    }
    u.Label4[5] = label(u.Frame3, text::labelStyle, 268, 6, 240, 18);
    u.Combo2 = dropDown(u.Frame3, 268, 24, 200);
    u.Check2 = place(new QCheckBox(text::twoDigits, u.Frame3), 268, 47, 245, 20);

    u.Frame4 = frame(p, text::panelFrame, 8, 140, 517, 118);
    u.Option3[0] = place(new QRadioButton(text::panelAuto, u.Frame4), 10, 18, 250, 20);
    u.Option3[1] = place(new QRadioButton(text::panelEach, u.Frame4), 270, 18, 200, 20);
    // Per mode: the group, its "built-in" and "user panel" buttons, its file box and chooser.
    static constexpr int kBuiltIn[3] = {kOffBuiltIn, kOn1BuiltIn, kOn2BuiltIn};
    // These two tables turn a mode into its Option3 index, so the loop below does not depend on
    // how those indexes are numbered.
    static constexpr int kUser[3] = {kOffUser, kOn1User, kOn2User};
    for (int m = 0; m < 3; ++m) {
        // Groups start at 6, 175 and 344; the last ends at 510, inside the 517 pixels of Frame4.
        QGroupBox* g = u.Frame6[m] = frame(u.Frame4, text::pictureFrames[m], 6 + m * 169, 42, 166, 70);
        u.Option3[kBuiltIn[m]] = place(new QRadioButton(text::builtIn, g), 6, 18, 50, 20);
        u.Option3[kUser[m]] = place(new QRadioButton(text::userPanel, g), 56, 18, 108, 20);
        u.txtSelectPanel[m] = textBox(g, 8, 42, 120);
        u.Command6[m] = button(g, text::ellipsis, 130, 42, 30, 21);
    }
    u.Label12 = label(p, QString(), 8, 262, 517, 66);
    // An empty label serves as a coloured bar. Without this flag its Window colour would not be
    // painted.
    u.Label12->setAutoFillBackground(true);
    QPalette bar = u.Label12->palette();
    bar.setColor(QPalette::Window, platform::fromColorRef(kNoteBarColour));
    u.Label12->setPalette(bar);
    // Created after the bar and therefore stacked above it; the note has no background of its own,
    // so the bar's colour shows through.
    u.Label5[1] = label(p, text::panelNote, 12, 266, 510, 60, true);
}

// Page 2: digit colours and information digits.
void frmOption::buildDigitPage() {
    Ui& u = *m_ui;
    QWidget* p = u.Frame1[2];
    u.Frame5[0] = frame(p, text::digitColours, 8, 20, 517, 92);
    static constexpr int kColourRows[3] = {20, 44, 68};
    for (int k = 0; k < 3; ++k) {
        label(u.Frame5[0], text::digitColourNames[k], 12, kColourRows[k], 120, 21);
        u.Command8[k] = colourButton(u.Frame5[0], kDigitColours[k], 136, kColourRows[k] - 2);
    }
    label(u.Frame5[0], text::preview, 260, 20, 120, 18);
    u.M_Degit1 = new M_Degit(u.Frame5[0]);
    u.M_Degit1->move(260, 42);

    QGroupBox* info = u.Frame5[1] = frame(p, text::infoFrame, 8, 118, 517, 130);
    const int listX = 214, listW = 52, afterX = 272;
    // k is the Check3 index, not a row number: the fifth box, Check3[4], is placed separately
    // because it belongs to the first row.
    auto infoRow = [&](int k, const QString& caption, int y, int width) {
        u.Check3[k] = place(new QCheckBox(caption, info), 10, y, width, 21);
    };
    infoRow(0, text::stopOrder, 22, 200);
    infoRow(1, text::ticketNumber, 48, 200);
    infoRow(2, text::routeNumber, 74, 200);
    infoRow(3, text::dataOf, 100, 70);
    // Box k and cell list k share a row for 0 to 3. The heights in kRows have to match those
    // passed to infoRow.
    static constexpr int kCellLists[4] = {0, 1, 2, 3};
    static constexpr int kRows[4] = {22, 48, 74, 100};
    for (int k : kCellLists) {
        u.Combo4[k] = dropDown(info, listX, kRows[k], listW);
        label(info, text::inCell, afterX, kRows[k], 120, 21);
    }
    // The last row has two lists: this one picks the data column whose value is shown, Combo4[3]
    // the cell that shows it.
    u.Combo4[4] = dropDown(info, 80, 100, 58);
    label(info, text::columnValue, 142, 100, 72, 21);
    u.Check3[4] = place(new QCheckBox(text::fromZero, info), 400, 22, 110, 21);
    u.Label7 = label(p, text::infoNote, 12, 254, 510, 44, true);
}

// Page 3: stop-name strip.
void frmOption::buildStripPage() {
    Ui& u = *m_ui;
    QWidget* p = u.Frame1[3];
    for (int k = 0; k < 2; ++k) {
        label(p, text::stripColourNames[k], 16, 28 + k * 28, 120, 21);
        // Button 0 is the strip's background and button 1 its dots, in the order of
        // stripColourNames.
        u.Command9[k] = colourButton(p, kStripColours[k], 140, 28 + k * 28);
    }
    label(p, text::fontOption, 16, 92, 130, 21);
    u.Combo3 = dropDown(p, 150, 92, 260);
    u.Check4 = place(new QCheckBox(text::bold, p), 16, 124, 300, 21);
}

// Option buttons that belong together form a group of their own: sharing a frame with other buttons
// (the play-mode frames lie inside the sound groups) must not tie them to those.
void frmOption::groupOptionButtons(int page) {
    const Ui& u = *m_ui;
    std::vector<std::vector<QRadioButton*>> groups;
    switch (page) {
    case 1:
        // Panel choice and the picture source of each mode are four separate decisions, so each
        // pair needs its own group.
        groups = {{u.Option3[kAutoPanels], u.Option3[kIndividualPanels]},
                  {u.Option3[kOffBuiltIn], u.Option3[kOffUser]},
                  {u.Option3[kOn1BuiltIn], u.Option3[kOn1User]},
                  {u.Option3[kOn2BuiltIn], u.Option3[kOn2User]}};
        break;
    case 4:
        groups = {{u.Option6[0], u.Option6[1]},
                  {u.Option7[0], u.Option7[1]},
                  {u.Option2[0], u.Option2[1]},
                  {u.Option2[2], u.Option2[3]}};
        break;
    case 5:
        groups = {{u.Option4[0], u.Option4[1], u.Option4[2]}};
        break;
    default:
        // Pages 0, 2 and 3 have no option buttons.
        return;
    }
    for (const auto& members : groups) {
        // Exclusive by default, and owned by the dialog. Once a button is in a group, Qt no longer
        // ties it to others that merely share its parent.
        auto* group = new QButtonGroup(this);
        for (QRadioButton* b : members)
            group->addButton(b);
    }
}

void frmOption::buildSoundPage() {
    Ui& u = *m_ui;
    QWidget* p = u.Frame1[4];
    // Ties text box k to chooser button k; cmdSelectSound_Click depends on the two having the same
    // index.
    auto soundRow = [&](QWidget* parent, int k, int x, int y, int width) {
        u.txtSelectSound[k] = textBox(parent, x, y, width);
        u.cmdSelectSound[k] = button(parent, text::ellipsis, x + width + 4, y, 30, 21);
    };
    u.Label1[0] = label(p, text::routeSound, 10, 20, 136, 21);
    soundRow(p, 0, 150, 20, 330);
    u.Label1[1] = label(p, text::resetSound, 10, 44, 136, 21);
    soundRow(p, 1, 150, 44, 330);

    u.soundGroup = new QButtonGroup(this);
    // The index is that of the Frame2 group the button opens: 1 for forward/back, 0 for before
    // announcements. The buttons stand the other way round on the page.
    u.Option5[1] = button(p, text::stepGroupButton, 10, 70, 200, 24);
    u.Option5[0] = button(p, text::announceGroupButton, 214, 70, 200, 24);
    for (int k = 0; k < 2; ++k) {
        u.Option5[k]->setCheckable(true);
        u.soundGroup->addButton(u.Option5[k], k);
    }

    // Forward/back sounds.
    QGroupBox* g = u.Frame2[1] = frame(p, text::stepGroup, 6, 96, 521, 196);
    u.Frame8 = frame(g, text::playMode, 6, 16, 509, 52);
    u.Option6[0] = place(new QRadioButton(text::stepSync, u.Frame8), 8, 14, 490, 18);
    u.Option6[1] = place(new QRadioButton(text::stepAsync, u.Frame8), 8, 32, 490, 18);
    u.Option2[0] = place(new QRadioButton(text::alwaysThis, g), 8, 72, 200, 21);
    // Sound boxes 7 to 10 belong to this group: 7 for the fixed sound, 8 to 10 for the data values
    // 1 to 3.
    soundRow(g, 7, 210, 72, 266);
    u.Option2[1] = place(new WrapRadioButton(text::byColumn, g), 8, 96, 505, 32);
    // The column list sits in the gap of its label's caption.
    const QString gap(4, QChar(0x3000));
    const QString gapAfter(1, QChar(0x3000));
    u.Label1[2] = label(g, text::columnBefore + gap + text::columnAfter + gapAfter + text::columnTail, 26,
                        134, 220, 21);
    // Measured from the font instead of fixed, so the list meets the gap whatever the text's
    // width. If the text before the gap takes 72 pixels and the gap 48, the list starts at 26 + 72
    // + 2 = 100 and is 44 wide, leaving two pixels free on each side.
    const int listLeft = 26 + u.Label1[2]->fontMetrics().horizontalAdvance(text::columnBefore) + 2;
    u.Combo1 = dropDown(g, listLeft, 134, u.Label1[2]->fontMetrics().horizontalAdvance(gap) - 4);
    for (int k = 0; k < 3; ++k) {
        label(g, text::whenValue[k], 246, 132 + k * 21, 68, 21);
        soundRow(g, 8 + k, 316, 132 + k * 21, 160);
    }

    // Pre-announcement sounds, lying on the forward/back group.
    g = u.Frame2[0] = frame(p, text::announceGroup, 6, 96, 521, 196);
    // This group has the same rectangle as the forward/back group, so Option5_Click must keep one
    // of the two hidden.
    u.Frame9 = frame(g, text::playMode, 6, 16, 509, 52);
    u.Option7[0] = place(new QRadioButton(text::announceSync, u.Frame9), 8, 14, 490, 18);
    u.Option7[1] = place(new QRadioButton(text::announceAsync, u.Frame9), 8, 32, 490, 18);
    u.Option2[2] = place(new QRadioButton(text::alwaysThis, g), 8, 72, 200, 21);
    // Sound boxes 3 to 6 belong here: 3 for the fixed sound, 4 to 6 for the flag values 1 to 3.
    // Number 2 is not used on this page.
    soundRow(g, 3, 210, 72, 266);
    u.Option2[3] = place(new WrapRadioButton(text::byFlag, g), 8, 96, 505, 32);
    for (int k = 0; k < 3; ++k) {
        label(g, text::whenValue[k], 246, 132 + k * 21, 68, 21);
        soundRow(g, 4 + k, 316, 132 + k * 21, 160);
    }

    u.Label1[7] = label(p, text::soundNote, 10, 296, 515, 32, true);
}

void frmOption::buildPreviewPage() {
    Ui& u = *m_ui;
    QWidget* p = u.Frame1[5];
    u.chkUseSeiriPrev = place(new QCheckBox(text::usePreview, p), 12, 18, 300, 21);

    QGroupBox* g = u.Frame10 = frame(p, text::pluginFrame, 8, 42, 517, 150);
    u.txtSeiriPlgDir = textBox(g, 8, 20, 436);
    u.Command1 = button(g, text::ellipsis, 448, 20, 30, 21);
    u.Command11 = button(g, text::clearPlugin, 482, 20, 26, 21);
    u.txtPlginComment = place(new QPlainTextEdit(g), 8, 48, 246, 94);
    // The text comes from the plug-in and is for reading; it is not one of the settings.
    u.txtPlginComment->setReadOnly(true);
    u.List1 = place(new QListWidget(g), 260, 48, 249, 94);

    g = u.Frame7 = frame(p, text::dateFrame, 8, 196, 517, 132);
    // Created in the order of the date policies, so the index is the policy, but placed one by one
    // because the note on the held date takes up the space between the second and third.
    for (int k = 0; k < 3; ++k)
        u.Option4[k] = new QRadioButton(text::datePolicies[k], g);
    place(u.Option4[0], 8, 18, 500, 20);
    place(u.Option4[1], 8, 38, 500, 20);
    label(g, text::heldDateNote, 28, 58, 480, 32, true);
    place(u.Option4[2], 8, 96, 140, 21);
    // The fixed date is kept as this label's text. It can be changed through the date chooser but
    // not typed in.
    u.Label10 = label(g, QString(), 150, 96, 90, 21);
    u.Label10->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    u.Label10->setAlignment(Qt::AlignCenter);
    u.Command7 = button(g, text::chooseDate, 248, 95, 96, 23);
}

void frmOption::connectHandlers(int page) {
    Ui& u = *m_ui;
    switch (page) {
    case 0:
        for (int k = 0; k < 2; ++k) {
            // k is captured by value; a reference would point at a loop variable that is gone when
            // the click comes.
            connect(u.Command3[k], &QPushButton::clicked, this, [this, k] { Command3_Click(k); });
            connect(u.Command10[k], &QPushButton::clicked, this, [this, k] { Command10_Click(k); });
        }
        break;
    case 1:
        connect(u.Check1, &QCheckBox::stateChanged, this, &frmOption::Check1_Click);
        for (int k = 0; k < 3; ++k) {
            connect(u.Command5[k], &QPushButton::clicked, this, [this, k] { Command5_Click(k); });
            connect(u.Command6[k], &QPushButton::clicked, this, [this, k] { Command6_Click(k); });
        }
        // The eight buttons share one handler, which looks at the first button's state. A change
        // within a pair runs it twice, with the same result.
        for (int k = 0; k < 8; ++k)
            connect(u.Option3[k], &QRadioButton::toggled, this, [this, k] { Option3_Click(k); });
        break;
    case 2:
        for (int k = 0; k < 3; ++k)
            connect(u.Command8[k], &QPushButton::clicked, this, [this, k] { Command8_Click(k); });
        for (int k = 0; k < 5; ++k)
            connect(u.Check3[k], &QCheckBox::stateChanged, this, [this, k] { Check3_Click(k); });
        break;
    case 3:
        for (int k = 0; k < 2; ++k)
            connect(u.Command9[k], &QPushButton::clicked, this, [this, k] { Command9_Click(k); });
        break;
    case 4:
        for (int k = 0; k < int(u.cmdSelectSound.size()); ++k)
            if (u.cmdSelectSound[k])
                connect(u.cmdSelectSound[k], &QPushButton::clicked, this,
                        [this, k] { cmdSelectSound_Click(k); });
        connect(u.soundGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
            // As with the pages, the button going off sends a signal too and is ignored.
            if (on) Option5_Click(id);
        });
        break;
    default:
        connect(u.Command7, &QPushButton::clicked, this, &frmOption::Command7_Click);
        connect(u.Command1, &QPushButton::clicked, this, &frmOption::Command1_Click);
        connect(u.Command11, &QPushButton::clicked, this, &frmOption::Command11_Click);
        connect(u.chkUseSeiriPrev, &QCheckBox::stateChanged, this, &frmOption::chkUseSeiriPrev_Click);
        break;
    }
}

// A page's loading steps and the first state of its controls, before the page takes its values. The
// dependent states start consistent with boxes that are all clear.
void frmOption::load(int page) {
    Ui& u = *m_ui;
    switch (page) {
    case 1:
        // Fills the style list before bindPage runs; an index cannot be selected in an empty list.
        AddComboItem();
        u.Frame3->setEnabled(false);
        // No option button is checked yet, which counts as "individual", so the three picture
        // groups show until bindPage runs this again with the real values.
        Option3_Click(0);
        break;
    case 2:
        u.M_Degit1->setDegitSize(0);
        // Entries count from 1 but list indexes from 0: index 0 reads "1", index 4 reads "5".
        for (int n = 1; n <= kFareCells; ++n)
            for (int k = 0; k < 4; ++k)
                u.Combo4[k]->addItem(QString::number(n));
        for (int n = 1; n <= kDataColumns; ++n)
            u.Combo4[4]->addItem(QString::number(n));
        for (QComboBox* c : u.Combo4) {
            c->setCurrentIndex(0);
            // Matches the boxes, which are still clear; Check3_Click enables a list once its box
            // is checked.
            c->setEnabled(false);
        }
        // A sample number on which the chosen colours can be seen. The type is spelled out because
        // a plain 123 would make an int variant.
        u.M_Degit1->setValue(QVariant::fromValue<int16_t>(123));
        u.Check3[4]->setEnabled(false);
        break;
    case 3:
        for (const QString& rule : text::fontRules)
            u.Combo3->addItem(rule);
        // Adding the first entry to an empty list selects it; -1 takes that back, so no font rule
        // is chosen until a value says so, and -1 is also the record's default.
        u.Combo3->setCurrentIndex(-1);
        break;
    case 4:
        for (int n = 1; n <= kDataColumns; ++n)
            u.Combo1->addItem(QString::number(n));
        u.Combo1->setCurrentIndex(0);
        // Opens the forward/back sounds: the signal runs Option5_Click(1), which hides the other
        // group. This needs connectHandlers to have run.
        u.Option5[1]->setChecked(true);
        break;
    case 5:
        // The box is still clear, so this hides both groups of the page.
        chkUseSeiriPrev_Click();
        break;
    default:
        break;
    }
}

// After its values are in, a page's dependent controls follow them, and page 5 describes the plug-in
// described before it was built.
void frmOption::bindPage(int page) {
    bindValues(page);
    switch (page) {
    case 1:
        // Called directly, because a box given the state it already has sends no signal and its
        // frame would keep the state from load.
        Check1_Click();
        Option3_Click(0);
        break;
    case 2:
        // Boxes 0 to 3 have lists that depend on them; Check3[4] has nothing to switch and is
        // itself switched by box 0.
        for (int k = 0; k < 4; ++k)
            Check3_Click(k);
        // The preview digit is not connected to the colour buttons, so it has to be repainted
        // whenever they may have changed.
        showPreviewColors();
        break;
    case 5:
        chkUseSeiriPrev_Click();
        describePlugin();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Operations

void frmOption::AddComboItem() {
    QComboBox* c = m_ui->Combo2;
    // Entries are added in style order, so the list index is the style number that SetProp hands
    // to SeirikenNumSet.
    for (int style = 0; style < kSeirikenStyleCount; ++style)
        c->addItem(seirikenStyleListEntry(style));
    c->setCurrentIndex(0);
}

QString frmOption::GetPathString() {
    // Callers take an empty result to mean that no folder was chosen.
    return Kx3FolderDlg(this, text::folderTitle);
}

void frmOption::GetBtnColor(ColorButton* objBtn) {
    if (!objBtn) return;
    int32_t colour = objBtn->BackColor();
    // The chooser starts from the button's colour and writes its choice into the same variable; on
    // a result of 0 the button keeps its colour. The custom colours are one array shared by the
    // dialog's colour buttons.
    if (Kx3ChooseColor(this, colour, m_customColors.data()) != 0) objBtn->setBackColor(colour);
}

void frmOption::SetProp() {
    // Without a board there is nothing to apply to; Command4_Click still closes the dialog.
    if (!m_board) return;
    const SettingsRecord v = current();
    // 1. labels shown or hidden
    const bool showLabels = v.panel.labelsShown != 0;
    // Fare cells and their labels are numbered from 1 to kFareCells, while the clock digits
    // further down are numbered from 0.
    for (int i = 1; i <= kFareCells; ++i)
        m_board->lblSeiriNum(i)->setVisible(showLabels);

    // 2. label texts in the chosen style
    SeirikenNumSet(*m_board, v.panel.labelStyle, int16_t(v.panel.twoDigits == 0 ? 0 : 1));

    // 3. label colour of the console's backlight mode
    const int16_t mode = m_backlightMode ? m_backlightMode() : int16_t(0);
    // The mode comes from a callback, 0 when none is set, and is used as an array index. Outside
    // the known modes the labels keep their colour, though the signal at the end still carries the
    // mode.
    if (mode >= 0 && mode < kBacklightModeCount)
        setSeirikenLabelColor(*m_board, v.panel.labelColor[size_t(mode)]);

    // 4, 5. cell colours
    auto paint = [&](M_Degit* cell) {
        // Fare cells and clock digits go through the same three calls, so the clock always has the
        // colours of the fares.
        cell->setBackColor(v.digits.backColor);
        cell->setBaseForeColor(v.digits.baseForeColor);
        cell->setDegitForeColor(v.digits.degitForeColor);
    };
    for (int i = 1; i <= kFareCells; ++i)
        paint(m_board->Degit(i));
    for (int i = 0; i < 2; ++i)
        paint(m_board->TimeDegit(i));

    // 6. the stop-name strip; its new ground clears it until the next name
    ChimeiCtl_B* strip = m_board->ChimeiCtl();
    strip->setBackColor(v.stopName.backColor);
    strip->setForeColor(v.stopName.dotColor);
    strip->setFontMode(v.stopName.fontMode);
    strip->setFontBold(v.stopName.bold != 0);

    // 7. the panel picture the page now selects for the mode
    emit panelPictureChanged(mode);
}

BacklightSettings frmOption::backlightSettings() const {
    // Works on a copy of the values as they stand now, so the result does not follow later changes
    // in the dialog.
    const PanelRecord p = current().panel;
    BacklightSettings s;
    s.individual = p.individual != 0;
    // Ordered by mode: OFF, ON1, ON2. The "user" half of each pair decides; the "built-in" half is
    // not consulted.
    s.userPanel = {p.offUser != 0, p.on1User != 0, p.on2User != 0};
    s.panelFile = p.panelFile;
    s.labelColor = p.labelColor;
    return s;
}

// The preview digit of page 2 shows the three colours of its buttons.
void frmOption::showPreviewColors() {
    const Ui& u = *m_ui;
    // Page 2 may not be built yet, and a repaint is no reason to build it; bindPage calls this
    // again when it is.
    if (!u.M_Degit1) return;
    u.M_Degit1->setBackColor(u.Command8[0]->BackColor());
    u.M_Degit1->setBaseForeColor(u.Command8[1]->BackColor());
    u.M_Degit1->setDegitForeColor(u.Command8[2]->BackColor());
}

// ---------------------------------------------------------------------------------------------------
// Handlers

void frmOption::Option1_Click(int index) {
    if (index < 0 || index >= 6) return;
    ensureShell();
    // One pass hides the old page and shows the new one, whichever was open before. No page is
    // built here, since setVisible has done that by the time a user can click.
    for (int k = 0; k < 6; ++k)
        m_ui->Frame1[k]->setVisible(k == index);
    m_ui->Frame1[index]->raise();
}

void frmOption::Command4_Click() {
    // Applied before accept(), so whoever waits for the dialog to be accepted finds the board
    // already up to date.
    SetProp();
    accept();
}

void frmOption::Command3_Click(int index) {
    // Going through the accessor builds the page if needed and gives null for an index outside 0
    // and 1.
    QLineEdit* box = Text2(index);
    if (!box) return;
    const QString path = GetPathString();
    // An empty path leaves the box as it was.
    if (!path.isEmpty()) box->setText(path);
}

// Only an existing folder is handed to the desktop: a file, a program or an address typed into the box
// is never opened or run from here.
void frmOption::Command10_Click(int index) {
    const QLineEdit* box = Text2(index);
    if (!box || box->text().isEmpty()) return;
    const QFileInfo folder(platform::withSeparator(box->text()));
    if (!folder.isDir()) return;
    // The path is made absolute first, so a relative folder is resolved against the program's
    // current directory before it becomes a file URL.
    m_openFolder(QUrl::fromLocalFile(folder.absoluteFilePath())); // a refusal is not reported
}

void frmOption::Check1_Click() {
    ensurePage(1);
    // Anything but clear counts as on, a partly checked box included; Check3_Click tests its boxes
    // the same way.
    m_ui->Frame3->setEnabled(m_ui->Check1->checkState() != Qt::Unchecked);
}

void frmOption::Command5_Click(int index) {
    GetBtnColor(Command5(index));
}

// The index is ignored: the state is read from the first button alone, so load and bindPage can
// pass 0 and the outcome does not depend on which button changed.
void frmOption::Option3_Click(int) {
    ensurePage(1);
    const bool individual = !m_ui->Option3[0]->isChecked();
    for (QGroupBox* g : m_ui->Frame6) {
        // The picture groups are both disabled and hidden while the built-in panels are assigned
        // automatically; their choices are kept, not cleared.
        g->setEnabled(individual);
        g->setVisible(individual);
    }
}

void frmOption::Command6_Click(int index) {
    QLineEdit* box = txtSelectPanel(index);
    if (!box) return;
    // The result goes into the text box alone; the board learns of a new picture when SetProp
    // sends panelPictureChanged.
    const QString path = Kx3FileDlg(this, 0, pictureFilter(), QString(), text::pictureTitle);
    if (!path.isEmpty()) box->setText(path);
}

void frmOption::Command8_Click(int index) {
    GetBtnColor(Command8(index));
    // Runs after a cancelled choice as well, which merely sets the same colours again.
    showPreviewColors();
}

void frmOption::Check3_Click(int index) {
    ensurePage(2);
    const Ui& u = *m_ui;
    auto on = [&](int k) { return u.Check3[k]->checkState() != Qt::Unchecked; };
    switch (index) {
    case 0:
        // The first row has two dependents, its cell list and the "count from 0" box, so both
        // follow it.
        u.Combo4[0]->setEnabled(on(0));
        u.Check3[4]->setEnabled(on(0));
        break;
    case 1:
        u.Combo4[1]->setEnabled(on(1));
        break;
    case 2:
        u.Combo4[2]->setEnabled(on(2));
        break;
    case 3:
        // The data column row also has two: the cell to show the value in and the column to take
        // it from.
        u.Combo4[3]->setEnabled(on(3));
        u.Combo4[4]->setEnabled(on(3));
        break;
    default:
        break;
    }
}

void frmOption::Command9_Click(int index) {
    GetBtnColor(Command9(index));
}

void frmOption::cmdSelectSound_Click(int index) {
    // The index is that of the chooser button, which soundRow made equal to the box's; the box is
    // where the chosen file is kept.
    QLineEdit* box = txtSelectSound(index);
    if (!box) return;
    const QString path = Kx3FileDlg(this, 0, soundFilter(), QString(), text::soundTitle);
    if (!path.isEmpty()) box->setText(path);
}

void frmOption::Option5_Click(int index) {
    if (index < 0 || index >= 2) return;
    ensurePage(4);
    m_ui->Frame2[index]->setVisible(true);
    // There are just two groups, 0 and 1, so 1 - index is the other one.
    m_ui->Frame2[1 - index]->setVisible(false);
    m_ui->Frame2[index]->raise();
}

void frmOption::Command7_Click() {
    ensurePage(5);
    DateRecord date;
    // A result of 0 means no date was chosen, and the label keeps the old one.
    if (Call_dlg111(this, date) == 0) return;
    // Month and day are padded to two digits: 5 March 2024 becomes 2024/03/05, the form the
    // constructor uses for today's date.
    m_ui->Label10->setText(QStringLiteral("%1/%2/%3")
                               .arg(date.wYear)
                               .arg(date.wMonth, 2, 10, QChar(u'0'))
                               .arg(date.wDay, 2, 10, QChar(u'0')));
}

// --- page 5: ticket preview ---

int32_t frmOption::SetPlgin(const QString& path) {
    // Returns 1 when the plug-in was taken and 0 for an empty path or a refused file. On 0 nothing
    // has been changed yet, so the plug-in in use stays described. The path box is left to the
    // caller.
    if (path.isEmpty()) return 0;
    PlgInfo info;
    if (KX4_GetPlgInfo(path, info) == 0) return 0;
    // Remembered even when page 5 is not built; bindPage then describes the plug-in once the page
    // exists.
    m_describedPlugin = path;
    if (m_pageBuilt[5]) showPlugin(path, info);
    // The preview window and the company list lie outside this page, so they are updated whether
    // or not it has been built.
    if (m_preview) m_preview->setPreviewSize(info.PrevWidth, info.PrevHeight);
    if (info.CorpSwitch >= 1 && m_companies) KX4_SetCorpAddList(path, m_companies);
    return 1;
}

void frmOption::showPlugin(const QString& path, const PlgInfo& info) {
    KX4_SetPlgComment(path, m_ui->txtPlginComment);
    // Emptied first, as addItems appends and the previous plug-in's lines would otherwise stay
    // above the new ones.
    m_ui->List1->clear();
    m_ui->List1->addItems(plgInfoLines(info));
}

void frmOption::describePlugin() {
    PlgInfo info;
    // Just the path is remembered, so the details are read again here. If that fails, the page's
    // boxes stay as they are.
    if (!m_describedPlugin.isEmpty() && KX4_GetPlgInfo(m_describedPlugin, info) != 0)
        showPlugin(m_describedPlugin, info);
}

void frmOption::Command1_Click() {
    ensurePage(5);
    const QString path = Kx3FileDlg(this, 0, pluginFilter(), QString(), text::pluginTitle);
    // The company list is emptied for the new plug-in; when the file is refused, the plug-in still in
    // use keeps its companies and the one chosen.
    QStringList companies;
    // -1 is Qt's index for "nothing selected", which is also right to restore when no company was
    // chosen.
    int chosenCompany = -1;
    if (m_companies) {
        for (int i = 0; i < m_companies->count(); ++i)
            companies << m_companies->itemText(i);
        // Must be read before clear(), which resets the index.
        chosenCompany = m_companies->currentIndex();
        m_companies->clear();
    }
    // SetPlgin may fill the company list itself, which is why the list has to be empty at this
    // point.
    if (SetPlgin(path) != 0) {
        m_ui->txtSeiriPlgDir->setText(path);
        return;
    }
    if (m_companies) {
        // Entries before index: a selection cannot be set while the list is still empty.
        m_companies->addItems(companies);
        m_companies->setCurrentIndex(chosenCompany);
    }
    MsgBox(this, {text::pluginError, text::pluginErrorTitle, MsgIcon::Critical, MsgButtons::Ok});
}

void frmOption::Command11_Click() {
    ensurePage(5);
    // Forgotten along with the boxes, or describePlugin would still have a path to describe.
    m_describedPlugin.clear();
    m_ui->txtSeiriPlgDir->clear();
    m_ui->List1->clear();
    m_ui->txtPlginComment->setPlainText(QString());
}

void frmOption::chkUseSeiriPrev_Click() {
    ensurePage(5);
    const bool inUse = m_ui->chkUseSeiriPrev->isChecked();
    // Plug-in and date settings are disabled and hidden together while the preview is not in use;
    // their contents remain and return with the box.
    for (QGroupBox* frame : {m_ui->Frame10, m_ui->Frame7}) {
        frame->setEnabled(inUse);
        frame->setVisible(inUse);
    }
}

void frmOption::closeEvent(QCloseEvent* event) {
    // Refuses a close request from the window system, such as Alt+F4. With the empty reject()
    // below, accept() in Command4_Click remains as the dialog's way out.
    event->ignore();
}

void frmOption::reject() {} // Escape does not close the dialog either

// ---------------------------------------------------------------------------------------------------
// Controls

QPushButton* frmOption::Option1(int i) const {
    // The accessors share a pattern: build what the control needs, then return it. They can be
    // called before the dialog was ever shown, and the indexed ones give null outside their array.
    ensureShell();
    return at(m_ui->Option1, i);
}
QGroupBox* frmOption::Frame1(int i) const {
    // Here the index is also the page to build, so the frame comes back filled. An index outside 0
    // to 5 builds nothing and gives null.
    ensurePage(i);
    return at(m_ui->Frame1, i);
}
QPushButton* frmOption::Command4() const {
    ensureShell();
    return m_ui->Command4;
}
int frmOption::currentPage() const {
    ensureShell();
    // The buttons exclude one another and buildShell checks the first, so there is a checked page
    // from the start.
    return m_ui->pageGroup->checkedId();
}

QLabel* frmOption::Label3(int i) const {
    ensurePage(0);
    return at(m_ui->Label3, i);
}
QLineEdit* frmOption::Text2(int i) const {
    ensurePage(0);
    return at(m_ui->Text2, i);
}
QPushButton* frmOption::Command3(int i) const {
    ensurePage(0);
    return at(m_ui->Command3, i);
}
QPushButton* frmOption::Command10(int i) const {
    ensurePage(0);
    return at(m_ui->Command10, i);
}

QCheckBox* frmOption::Check1() const {
    ensurePage(1);
    return m_ui->Check1;
}
QGroupBox* frmOption::Frame3() const {
    ensurePage(1);
    return m_ui->Frame3;
}
QLabel* frmOption::Label15() const {
    ensurePage(1);
    return m_ui->Label15;
}
QLabel* frmOption::Label4(int i) const {
    ensurePage(1);
    return at(m_ui->Label4, i);
}
ColorButton* frmOption::Command5(int i) const {
    ensurePage(1);
    // Command5_Click passes this result straight to GetBtnColor, which accepts the null of a bad
    // index.
    return at(m_ui->Command5, i);
}
QComboBox* frmOption::Combo2() const {
    ensurePage(1);
    return m_ui->Combo2;
}
QCheckBox* frmOption::Check2() const {
    ensurePage(1);
    return m_ui->Check2;
}
QGroupBox* frmOption::Frame4() const {
    ensurePage(1);
    return m_ui->Frame4;
}
QRadioButton* frmOption::Option3(int i) const {
    ensurePage(1);
    // The indexes are those named by constants such as kAutoPanels and kOffUser; 0 and 1 choose
    // the panels, the rest pair up by mode.
    return at(m_ui->Option3, i);
}
QGroupBox* frmOption::Frame6(int i) const {
    ensurePage(1);
    return at(m_ui->Frame6, i);
}
QLineEdit* frmOption::txtSelectPanel(int i) const {
    ensurePage(1);
    return at(m_ui->txtSelectPanel, i);
}
QPushButton* frmOption::Command6(int i) const {
    ensurePage(1);
    return at(m_ui->Command6, i);
}
QLabel* frmOption::Label5(int i) const {
    ensurePage(1);
    return at(m_ui->Label5, i);
}
QLabel* frmOption::Label12() const {
    ensurePage(1);
    return m_ui->Label12;
}

QGroupBox* frmOption::Frame5(int i) const {
    ensurePage(2);
    return at(m_ui->Frame5, i);
}
ColorButton* frmOption::Command8(int i) const {
    ensurePage(2);
    return at(m_ui->Command8, i);
}
M_Degit* frmOption::M_Degit1() const {
    ensurePage(2);
    return m_ui->M_Degit1;
}
QCheckBox* frmOption::Check3(int i) const {
    ensurePage(2);
    return at(m_ui->Check3, i);
}
QComboBox* frmOption::Combo4(int i) const {
    ensurePage(2);
    // Lists 0 to 3 hold cell numbers, list 4 data column numbers.
    return at(m_ui->Combo4, i);
}
QLabel* frmOption::Label7() const {
    ensurePage(2);
    return m_ui->Label7;
}

ColorButton* frmOption::Command9(int i) const {
    ensurePage(3);
    return at(m_ui->Command9, i);
}
QComboBox* frmOption::Combo3() const {
    ensurePage(3);
    return m_ui->Combo3;
}
QCheckBox* frmOption::Check4() const {
    ensurePage(3);
    return m_ui->Check4;
}

QLabel* frmOption::Label1(int i) const {
    ensurePage(4);
    return at(m_ui->Label1, i);
}
QLineEdit* frmOption::txtSelectSound(int i) const {
    ensurePage(4);
    // 0 is the route sound, 1 the reset sound, 3 to 6 sound before announcements, 7 to 10 on
    // forward and back.
    return at(m_ui->txtSelectSound, i);
}
QPushButton* frmOption::cmdSelectSound(int i) const {
    ensurePage(4);
    return at(m_ui->cmdSelectSound, i);
}
QPushButton* frmOption::Option5(int i) const {
    ensurePage(4);
    return at(m_ui->Option5, i);
}
QGroupBox* frmOption::Frame2(int i) const {
    ensurePage(4);
    return at(m_ui->Frame2, i);
}
QGroupBox* frmOption::Frame8() const {
    ensurePage(4);
    return m_ui->Frame8;
}
QGroupBox* frmOption::Frame9() const {
    ensurePage(4);
    return m_ui->Frame9;
}
QRadioButton* frmOption::Option6(int i) const {
    ensurePage(4);
    return at(m_ui->Option6, i);
}
QRadioButton* frmOption::Option7(int i) const {
    ensurePage(4);
    return at(m_ui->Option7, i);
}
QRadioButton* frmOption::Option2(int i) const {
    ensurePage(4);
    return at(m_ui->Option2, i);
}
QComboBox* frmOption::Combo1() const {
    ensurePage(4);
    return m_ui->Combo1;
}
int frmOption::currentSoundGroup() const {
    ensurePage(4);
    // 1 for forward/back, 0 for before announcements; it is 1 after building, as load opens that
    // group.
    return m_ui->soundGroup->checkedId();
}

QCheckBox* frmOption::chkUseSeiriPrev() const {
    ensurePage(5);
    return m_ui->chkUseSeiriPrev;
}
QGroupBox* frmOption::Frame10() const {
    ensurePage(5);
    return m_ui->Frame10;
}
QLineEdit* frmOption::txtSeiriPlgDir() const {
    ensurePage(5);
    return m_ui->txtSeiriPlgDir;
}
QPushButton* frmOption::Command1() const {
    ensurePage(5);
    return m_ui->Command1;
}
QPushButton* frmOption::Command11() const {
    ensurePage(5);
    return m_ui->Command11;
}
QPlainTextEdit* frmOption::txtPlginComment() const {
    ensurePage(5);
    return m_ui->txtPlginComment;
}
QListWidget* frmOption::List1() const {
    ensurePage(5);
    return m_ui->List1;
}
QGroupBox* frmOption::Frame7() const {
    ensurePage(5);
    return m_ui->Frame7;
}
QRadioButton* frmOption::Option4(int i) const {
    ensurePage(5);
    // 0 uses the system date, 1 the date held since the route was set, 2 the fixed date in
    // Label10.
    return at(m_ui->Option4, i);
}
QLabel* frmOption::Label10() const {
    ensurePage(5);
    return m_ui->Label10;
}
QPushButton* frmOption::Command7() const {
    ensurePage(5);
    return m_ui->Command7;
}
