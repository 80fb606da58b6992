// The control panel window: its controls at their places, and the handlers that need nothing but the
// panel itself. Route setting, the stop display and the handlers that reach the board and the options
// are in frmCtl_route.cpp.
#include "app/frmCtl.h"

#include "app/commandline.h"
#include "app/panelwidgets.h"
#include "board/Form1.h"
#include "companion/companion.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "options/SettingsRecord.h"
#include "strip/ChimeiCtl_B.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDataStream>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <cmath>
#include <limits>

namespace {

using platform::twipsToPixels;

// The console's own texts.
namespace text {
const QString kCaption = QStringLiteral("集中操作盤");
const QString kEntryFrame = QStringLiteral("系統設定");
const QString kRouteCaption = QStringLiteral("系　統");
const QString kSectionCaption = QStringLiteral("区間");
const QString kReset = QStringLiteral("リセット");
const QString kKeyRoute = QStringLiteral("系統");
const QString kKeySection = QStringLiteral("区間");
const QString kClear = QStringLiteral("表示消去");
const QString kDataBack = QStringLiteral("データ戻し");
const QString kDataForward = QStringLiteral("データ送り");
const QString kTapeUnavailable = QStringLiteral("音合使用不可");
const QString kTapeBack = QStringLiteral("戻し");
const QString kTapeNext = QStringLiteral("送り");
const QString kTapeStop = QStringLiteral("■");
const QString kTapeSet = QStringLiteral("調整");
const QString kBacklight = QStringLiteral("バックライト");
const QString kBacklightModes[3] = {QStringLiteral("OFF"), QStringLiteral("ON1"), QStringLiteral("ON2")};
const QString kScrollSpeed = QStringLiteral("ｽｸﾛｰﾙ速度");
const QString kScrollInterval = QStringLiteral("ｽｸﾛｰﾙ間隔");
const QString kLateNight = QStringLiteral("深夜料金");
const QString kSettings = QStringLiteral("設定...");
const QString kVersion = QStringLiteral("ﾊﾞｰｼﾞｮﾝ");
const QString kPreview = QStringLiteral(">>");
const QString kPreviewTip = QStringLiteral("整理券プレビューを開きます");
const QString kQuitPrompt = QStringLiteral("ポルカノを終了しますか？");
const QString kQuitTitle = QStringLiteral("ポルカノの終了確認");
const QString kModel = QStringLiteral("型番：");
const QString kVersionLabel = QStringLiteral("バージョン：");
const QString kDistributor = QStringLiteral("配布：ソラネコ運賃表示器研究会");
// Ends in an open dash because versionText() appends the current year straight after it.
const QString kDeveloper = QStringLiteral("開発：ポルカノ開発チーム　2024-");
} // namespace text

// Colours of the console (red, green, blue).
const QColor kBlack(0, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kTapeGrey(150, 150, 150);
const QColor kTapeGreen(0, 192, 0);
const QColor kNavy(0, 0, 128);
const QColor kLightYellow(255, 255, 192);
const QColor kOrange(255, 192, 128);
const QColor kCaptionWhite(255, 255, 255);
const QColor kKeyFace(212, 208, 200);
// The backlight buttons are lettered black (OFF), red (ON1) and blue (ON2).
const QColor kBacklightText[3] = {QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 0, 255)};

constexpr int kWidthPx = 353;
constexpr int kHeightPx = 173;

// Places in twips: left, top, width, height.
struct Twips {
    // The places that follow are multiples of 15, so at 96 dpi, where 15 twips make one pixel,
    // they fall on whole pixels: kFrame1 becomes 133 x 175 pixels at (2, -4).
    int left, top, width, height;
    // Each number is converted by itself, so the size does not depend on the position.
    QRect px() const {
        return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
    }
};
// Shared by the list frame and the keypad frame, which cover each other exactly. The negative top
// puts the frame's first few pixels above the window's edge, where they are cut off.
constexpr Twips kFrame1{30, -60, 1995, 2625};
constexpr Twips kCheck1{2130, 75, 1275, 375};
constexpr Twips kCommand2[2] = {{2070, 495, 645, 750}, {2730, 495, 690, 750}};
constexpr Twips kTapeGroup{2085, 1260, 1290, 1275};
constexpr Twips kFrame2{3465, 60, 1695, 720};
constexpr Twips kFrame6{3450, 780, 1725, 1410};
constexpr Twips kCommand4{3450, 2250, 840, 300};
constexpr Twips kCommand8{4290, 2250, 870, 300};
// Overlaps the right end of kFrame2 by a few pixels. The button is built after that frame and so
// lies on top of it; built earlier, it would be partly covered.
constexpr Twips kCheck4{4935, 45, 330, 300};

// Keypad: 4 columns of 30 x 26 pixel keys; the digits laid out as on a calculator, the two target keys
// at the right.
constexpr int kKeyWidth = 30;
constexpr int kKeyHeight = 26;
// Each entry is both what the key stands for and its index in CommandButton1. The twelve values
// must stay distinct and within 0 to 11, or a slot would stay null and connectHandlers() would
// fail on it.
constexpr int kKeyLayout[3][4] = {{7, 8, 9, 10}, {4, 5, 6, 11}, {1, 2, 3, 0}};

// The digit lists show one item with a slim spin of arrows beside it. The eight bars are alike: each
// look of a bar is drawn once and copied, where the style covers every pixel of it (drawn on black
// and on white, it comes out the same), so that the copy is the picture the style draws in place.
class SlimScrollStyle : public QProxyStyle {
  public:
    // Narrows the bar to 11 pixels, since a digit list is only 24 pixels wide and the digit needs
    // the rest. Other metrics come from the underlying style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent) return 11;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // Looks the bar up by everything its picture depends on, draws it on a miss and pastes the
    // stored image on a hit. Whatever cannot be copied this way goes to the underlying style
    // unchanged.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        // The cast gives null for an option of another type, which the test below sends to the
        // plain drawing.
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        const QImage::Format format = looks::copyFormat(*painter);
        if (control != CC_ScrollBar || !bar || !widget || painter->device() != widget ||
            format == QImage::Format_Invalid || bar->rect.isEmpty()) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The key names no widget, and that is what lets the eight lists share one picture. A
        // field that the style reads but the key leaves out would give one bar the look of
        // another, so a new dependency has to be added here.
        QByteArray key;
        {
            QDataStream out(&key, QIODevice::WriteOnly);
            out << bar->rect << int(bar->state) << int(bar->direction) << int(bar->subControls)
                << int(bar->activeSubControls) << int(bar->orientation) << bar->minimum << bar->maximum
                << bar->sliderPosition << bar->sliderValue << bar->singleStep << bar->pageStep
                << bar->upsideDown << int(format) << painter->pen().color().rgba()
                << int(painter->renderHints());
            looks::writePalette(out, bar->palette);
        }
        auto look = m_looks.constFind(key);
        if (look == m_looks.cend()) {
            // Dropping the whole store at the limit keeps its size bounded without tracking age;
            // looks still in use are simply drawn again. It has to happen before the insertion
            // below, which gives the iterator a valid place again.
            if (m_looks.size() >= kMostBarLooks) m_looks.clear();
            const QImage onBlack = drawn(*bar, *painter, widget, format, Qt::black);
            // A pixel the style leaves open, or paints half transparent, shows the ground and so
            // differs between the two pictures. Equal pictures mean that nothing of the ground
            // comes through.
            const bool covered = onBlack == drawn(*bar, *painter, widget, format, Qt::white);
            // A look that is not fully covered is stored as a null image. That remembers the
            // verdict, so later paints go straight to the style without repeating the two trial
            // drawings.
            look = m_looks.insert(key, covered ? onBlack : QImage());
        }
        if (look->isNull())
            QProxyStyle::drawComplexControl(control, option, painter, widget);
        else
            painter->drawImage(bar->rect.topLeft(), *look);
    }

  private:
    static constexpr int kMostBarLooks = 64;

    // Draws the bar into an image of its own size on the given ground, with the painter state
    // taken from the widget's painter, so that the result can stand in for drawing in place.
    QImage drawn(const QStyleOptionSlider& bar, const QPainter& like, const QWidget* widget,
                 QImage::Format format, const QColor& ground) const {
        QImage image(bar.rect.size(), format);
        image.fill(ground);
        QPainter p(&image);
        looks::takeState(p, like);
        // Shifts the bar's top left corner to the image's (0, 0); a bar whose rectangle does not
        // start at the origin would otherwise be drawn partly outside the image.
        p.translate(-bar.rect.topLeft());
        // Names the base class on purpose: a call to the override would come back to the store
        // that is just being filled.
        QProxyStyle::drawComplexControl(CC_ScrollBar, &bar, &p, widget);
        return image;
    }

    // Mutable because the style's drawing functions are const. A null image is a valid entry and
    // means "draw in place".
    mutable QHash<QByteArray, QImage> m_looks;
};

// Returns a changed copy of the palette. The background goes into all three groups, but the text
// colour only into Active and Inactive, so a disabled control keeps the palette's own disabled
// lettering and can still be told apart.
QPalette withColors(QPalette pal, const QColor& background, const QColor& text) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, background);
        pal.setColor(group, QPalette::Button, background);
        pal.setColor(group, QPalette::Base, background);
    }
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::ButtonText, text);
        pal.setColor(group, QPalette::Text, text);
    }
    return pal;
}

QLabel* makeLabel(QWidget* parent, const QString& caption, const QRect& place, const QColor& color,
                  Qt::Alignment align = Qt::AlignCenter) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(place);
    label->setAlignment(align);
    // The black background shows only where auto fill is switched on, as makeValueBox() does. A
    // plain label lets its parent show through.
    label->setPalette(withColors(label->palette(), kBlack, color));
    return label;
}

// A value display: black box, border, orange text at the right.
QLabel* makeValueBox(QWidget* parent, const QRect& place) {
    auto* label = makeLabel(parent, QString(), place, kOrange, Qt::AlignRight | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    label->setMargin(1);
    return label;
}

CaptionButton* makeButton(QWidget* parent, const QString& caption, const QRect& place) {
    auto* button = new CaptionButton(caption, parent);
    button->setGeometry(place);
    // Tab reaches the button, but a mouse click does not move the focus to it, so the focus stays
    // where it was while the panel is worked with the mouse.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The shape given to each keypad key: a rounded rectangle from (x1, y1) to (x2, y2), right and bottom
// exclusive, whose corners follow an ellipse of w x h pixels, as the console's key regions are made.
QRegion roundRectRegion(int x1, int y1, int x2, int y2, int w, int h) {
    // Built one scan line at a time: each row is a strip one pixel high, shortened equally at both
    // ends where it runs through the corners.
    QRegion region;
    const int width = x2 - x1;
    const int height = y2 - y1;
    const double rx = w / 2.0;
    const double ry = h / 2.0;
    for (int row = 0; row < height; ++row) {
        // Distance of this scan line's centre from the corner ellipses' centres, if it runs through them.
        const double fromTop = ry - (row + 0.5);
        const double fromBottom = (row + 0.5) - (height - ry);
        // At most one of the two is positive unless the corners overlap. When neither is, the row
        // lies in the straight part of the sides and keeps its full width.
        const double dy = std::max(fromTop, fromBottom);
        int inset = 0;
        if (dy > 0 && ry > 0) {
            const double t = std::min(1.0, dy / ry);
            // Ellipse equation solved for the horizontal distance, rounded up so that a partly
            // covered pixel is left out. With w = h = 2 the first row has dy = 0.5 and t = 0.5,
            // giving 1 - 0.866 = 0.134 and so an inset of 1; the second row has dy = -0.5 and no
            // inset. Just the four corner pixels are cut.
            inset = int(std::ceil(rx - rx * std::sqrt(1.0 - t * t)));
        }
        // A row whose two insets meet or cross adds nothing.
        if (width - 2 * inset > 0) region += QRect(x1 + inset, y1 + row, width - 2 * inset, 1);
    }
    return region;
}

} // namespace

// Pointers to the panel's controls, filled by the build functions. The structure does not own
// them: they belong to their Qt parents, so deleting it in the destructor leaves the controls to
// the panel's own destruction.
struct frmCtl::Ui {
    // Index 0 is the frame with the digit lists, 1 the frame with the keypad. Command1 holds the
    // reset button of the frame with the same index.
    std::array<PanelFrame*, 2> Frame1{};
    std::array<QListWidget*, 5> List2{};
    std::array<QListWidget*, 3> List3{};
    std::array<QPushButton*, 2> Command1{};
    // 0 is the route display, 1 the dash between the displays, 2 the section display.
    std::array<QLabel*, 3> Label2{};
    std::array<QPushButton*, 12> CommandButton1{};
    QPushButton* Check1 = nullptr;
    std::array<QPushButton*, 2> Command2{};
    PanelFrame* grpM_Tape = nullptr;
    QPushButton* cmdTapeBack = nullptr;
    QPushButton* cmdTapeNext = nullptr;
    QPushButton* cmdTapeStop = nullptr;
    QPushButton* cmdTapeSet = nullptr;
    PanelFrame* Frame2 = nullptr;
    // The index equals the button's id in backlightGroup and the mode number that backlightMode()
    // returns.
    std::array<QPushButton*, 3> Option4{};
    QButtonGroup* backlightGroup = nullptr;
    PanelFrame* Frame6 = nullptr;
    std::array<QLabel*, 2> Label3{};
    // 0 is the scroll speed, 1 the scroll interval; Label3 (caption) and Label1 (value) go by the
    // same index.
    std::array<QScrollBar*, 2> HScroll1{};
    std::array<QLabel*, 2> Label1{};
    QCheckBox* Check2 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Check4 = nullptr;
    SlimScrollStyle* slimScroll = nullptr;
};

// The order matters: the slim style must exist before the lists that use it, the handlers need the
// finished controls, and the captions can be collected once the buttons and frames are there.
frmCtl::frmCtl(QWidget* parent) : QWidget(parent), m_ui(new Ui) {
    // A fixed dialog window with a close box only, kept off the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(text::kCaption);
    setObjectName(QStringLiteral("frmCtl"));
    setFixedSize(kWidthPx, kHeightPx);
    setAutoFillBackground(true);
    // Children inherit this palette and the font set below unless they are given their own. The
    // disabled group gets the backgrounds but keeps its own text colours, so greyed controls look
    // greyed.
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, kBlack);
        pal.setColor(group, QPalette::Button, kKeyFace);
    }
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, kCaptionWhite);
        pal.setColor(group, QPalette::ButtonText, Qt::black);
    }
    setPalette(pal);
    setFont(QFont(QStringLiteral("IPAPGothic"), 9));

    m_ui->slimScroll = new SlimScrollStyle;
    // QWidget::setStyle() does not take ownership, so the panel is made the parent and deletes the
    // style with its other children.
    m_ui->slimScroll->setParent(this);
    buildRouteEntry();
    buildRightSide();
    buildPreviewArea();
    // Connected after building, so that the starting values set by the builders do not run the
    // handlers, which would play sounds for the lists.
    connectHandlers();
    takeFocusInFrontFrame();
    measureCaptionsAhead();
}

void frmCtl::measureCaptionsAhead() {
    // The captions of the first picture first, the frames' before the buttons', since the frames are
    // painted before what lies on them; the keypad behind the lists is shown later, if at all.
    QList<CaptionMeasures::Job> jobs;
    // Kept apart so that these jobs can be put behind the others at the end.
    QList<CaptionMeasures::Job> keypad;
    for (PanelFrame* frame : findChildren<PanelFrame*>())
        if (!frame->caption().isEmpty())
            jobs.append({frame->caption(), frame->font(), 0, -1, frame->background(), frame->textColor()});
    for (CaptionButton* button : findChildren<CaptionButton*>()) {
        const CaptionMeasures::Job job{button->text(), button->font(), button->logicalDpiY(),
                                       button->captionWidth()};
        (m_ui->Frame1[1]->isAncestorOf(button) ? keypad : jobs).append(job);
    }
    // showEvent() uses this object without testing it, so it has to be created even if there is
    // nothing to measure.
    m_captionMeasures = std::make_unique<CaptionMeasures>(jobs + keypad);
}

frmCtl::~frmCtl() {
    delete m_ui;
}

void frmCtl::buildRouteEntry() {
    // The keypad frame first, so that the list frame lies in front of it.
    for (int k : {1, 0}) {
        auto* frame = new PanelFrame(this);
        frame->setObjectName(QStringLiteral("Frame1_%1").arg(k));
        frame->setGeometry(kFrame1.px());
        frame->setCaption(text::kEntryFrame);
        frame->setColors(kBlack, kCaptionWhite);
        m_ui->Frame1[size_t(k)] = frame;
    }

    // Digit lists.
    PanelFrame* lists = m_ui->Frame1[0];
    // The digits are larger and bolder than the panel's own font, which the captions around them
    // keep.
    QFont drumFont(QStringLiteral("IPAPGothic"), 12, QFont::Bold);
    auto* sameLook = new SameLookWhenInactive(this);
    // All eight show the same item in the same size: its look is drawn once and copied.
    auto* looks = new RepeatedLookDelegate(this);
    auto makeList = [&](const QRect& place) {
        auto* list = new QListWidget(lists);
        // The view does not own its delegate; the panel does, as parent of the one delegate that
        // the lists share.
        list->setItemDelegate(looks);
        list->setGeometry(place);
        list->setFont(drumFont);
        list->setUniformItemSizes(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->verticalScrollBar()->setStyle(m_ui->slimScroll);
        // One step of the arrows moves by a whole digit, so the list does not come to rest between
        // two digits.
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        // Digits are added in order, so the row number of an item is the digit it shows.
        for (int d = 0; d <= 9; ++d) {
            auto* item = new QListWidgetItem(QString::number(d), list);
            item->setTextAlignment(Qt::AlignCenter);
            // The item is made as high as the list less 4 pixels for its frame, 27 - 4 = 23, so
            // that one digit fills the view.
            item->setSizeHint(QSize(10, place.height() - 4));
        }
        // No digit is chosen at the start: "nothing entered" is a state of its own, different from
        // 0.
        list->setCurrentRow(-1);
        list->clearSelection();
        list->installEventFilter(sameLook);
        return list;
    };
    makeLabel(lists, text::kRouteCaption, {6, 20, 121, 16}, kCaptionWhite);
    for (int i = 0; i < 5; ++i) {
        m_ui->List2[size_t(i)] = makeList({6 + i * 25, 37, 24, 27});
        m_ui->List2[size_t(i)]->setAccessibleName(text::kRouteCaption + QString::number(i + 1));
    }
    makeLabel(lists, text::kSectionCaption, {6, 70, 121, 16}, kCaptionWhite);
    for (int i = 0; i < 3; ++i) {
        m_ui->List3[size_t(i)] = makeList({29 + i * 25, 87, 24, 27});
        m_ui->List3[size_t(i)]->setAccessibleName(text::kSectionCaption + QString::number(i + 1));
    }
    m_ui->Command1[0] = makeButton(lists, text::kReset, {18, 128, 97, 32});

    // Keypad.
    PanelFrame* keypad = m_ui->Frame1[1];
    QFont displayFont(QStringLiteral("IPAPGothic"), 12, QFont::Bold);
    m_ui->Label2[0] = makeValueBox(keypad, {6, 21, 66, 24});
    m_ui->Label2[1] = makeLabel(keypad, QStringLiteral("-"), {72, 21, 12, 24}, kCaptionWhite);
    m_ui->Label2[2] = makeValueBox(keypad, {84, 21, 43, 24});
    for (QLabel* display : m_ui->Label2)
        display->setFont(displayFont);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The table value decides caption, font and array slot, the loop counters only the
            // place. Row 0, column 3 holds 10, the route key, at x = 6 + 3 * 30 = 96 and y = 49;
            // row 2, column 3 holds 0, at (96, 101).
            const int key = kKeyLayout[r][c];
            const QString caption = key == routeentry::kKeyRoute     ? text::kKeyRoute
                                    : key == routeentry::kKeySection ? text::kKeySection
                                                                     : QString::number(key);
            auto* button =
                makeButton(keypad, caption, {6 + c * kKeyWidth, 49 + r * kKeyHeight, kKeyWidth, kKeyHeight});
            static_cast<CaptionButton*>(button)->setFaceColor(kKeyFace);
            // The two target keys carry two full-width characters and need a smaller font to fit a
            // 30 pixel key.
            if (key >= 10) button->setFont(QFont(QStringLiteral("IPAPGothic"), 8));
            m_ui->CommandButton1[size_t(key)] = button;
        }
    }
    m_ui->Command1[1] = makeButton(keypad, text::kReset, {18, 132, 97, 30});
    // Makes the front frame explicit instead of leaving it to the order of creation above.
    m_ui->Frame1[0]->raise();
}

void frmCtl::buildRightSide() {
    auto* clear = makeButton(this, text::kClear, kCheck1.px());
    clear->setCheckable(true);
    // Greyed from the start, like the two step buttons below; building the panel enables none of
    // them.
    clear->setEnabled(false);
    m_ui->Check1 = clear;

    const QString steps[2] = {text::kDataBack, text::kDataForward};
    for (int i = 0; i < 2; ++i) {
        auto* step = makeButton(this, steps[i], kCommand2[i].px());
        step->setFaceColor(kYellow);
        step->setTextColor(Qt::black);
        step->setEnabled(false);
        m_ui->Command2[size_t(i)] = step;
    }

    auto* tape = new PanelFrame(this);
    tape->setObjectName(QStringLiteral("grpM_Tape"));
    tape->setGeometry(kTapeGroup.px());
    tape->setCaption(text::kTapeUnavailable);
    tape->setColors(kTapeGrey, kYellow);
    m_ui->grpM_Tape = tape;
    m_ui->cmdTapeBack = makeButton(tape, text::kTapeBack, {4, 17, 39, 46});
    m_ui->cmdTapeNext = makeButton(tape, text::kTapeNext, {44, 17, 38, 46});
    // The structure stores plain QPushButton pointers. The cast holds because makeButton() creates
    // nothing but CaptionButton objects.
    for (QPushButton* b : {m_ui->cmdTapeBack, m_ui->cmdTapeNext})
        static_cast<CaptionButton*>(b)->setFaceColor(kTapeGreen);
    m_ui->cmdTapeStop = makeButton(tape, text::kTapeStop, {4, 63, 39, 20});
    m_ui->cmdTapeSet = makeButton(tape, text::kTapeSet, {44, 63, 38, 20});
    // The buttons wait for a loaded tape, even once the speech engine has enabled their group.
    for (QPushButton* b : {m_ui->cmdTapeBack, m_ui->cmdTapeNext, m_ui->cmdTapeStop, m_ui->cmdTapeSet})
        b->setEnabled(false);
    // Qt keeps a child disabled by its own call disabled when its parent is enabled. Greying the
    // group alone would bring the four buttons to life together with it.
    tape->setEnabled(false);

    auto* backlight = new PanelFrame(this);
    backlight->setObjectName(QStringLiteral("Frame2"));
    backlight->setGeometry(kFrame2.px());
    backlight->setCaption(text::kBacklight);
    backlight->setColors(kBlack, kCaptionWhite);
    m_ui->Frame2 = backlight;
    m_ui->backlightGroup = new QButtonGroup(this);
    m_ui->backlightGroup->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        auto* mode = makeButton(backlight, text::kBacklightModes[i], {5 + i * 35, 21, 34, 25});
        mode->setCheckable(true);
        mode->setTextColor(kBacklightText[i]);
        // The explicit id is the mode number: 0 for OFF, 1 for ON1, 2 for ON2. Option4_Click() and
        // backlightMode() both work with it.
        m_ui->backlightGroup->addButton(mode, i);
        m_ui->Option4[size_t(i)] = mode;
    }
    // An exclusive group starts with nothing checked. Once one button is down, a click can move
    // the choice but not clear it.
    m_ui->Option4[0]->setChecked(true);

    auto* scroll = new PanelFrame(this);
    scroll->setObjectName(QStringLiteral("Frame6"));
    scroll->setGeometry(kFrame6.px());
    scroll->setColors(kBlack, kCaptionWhite);
    scroll->setBorderShown(true);
    m_ui->Frame6 = scroll;
    const QString scrollCaptions[2] = {text::kScrollSpeed, text::kScrollInterval};
    // Speed runs from 2000 at the left end to 1 at the right, the interval from 3000 to 0.
    const int ranges[2][2] = {{1, 2000}, {0, 3000}};
    for (int i = 0; i < 2; ++i) {
        // The two rows are 31 pixels apart: caption, then the bar, with the value box beside the
        // bar.
        const int top = 5 + i * 31;
        m_ui->Label3[size_t(i)] = makeLabel(scroll, scrollCaptions[i], {6, top, 80, 13}, kCaptionWhite,
                                            Qt::AlignLeft | Qt::AlignVCenter);
        auto* bar = new HighLeftScrollBar(scroll);
        bar->setGeometry(6, top + 14, 68, 15);
        // The range has to be set before the value, because a scroll bar clamps its value to the
        // range it has at that moment.
        bar->setRange(ranges[i][0], ranges[i][1]);
        bar->setSingleStep(1);
        bar->setPageStep(100);
        // Both start at their low end, speed 1 and interval 0, which on these bars is the right
        // end.
        bar->setValue(ranges[i][0]);
        bar->setAccessibleName(scrollCaptions[i]);
        m_ui->HScroll1[size_t(i)] = bar;
        m_ui->Label1[size_t(i)] = makeValueBox(scroll, {76, top + 13, 34, 17});
        // Written by hand here, since HScroll1_Change(), which keeps the box in step later, is not
        // connected yet.
        m_ui->Label1[size_t(i)]->setText(QString::number(bar->value()));
    }
    auto* lateNight = new QCheckBox(text::kLateNight, scroll);
    lateNight->setGeometry(6, 68, 104, 20);
    lateNight->setAutoFillBackground(true);
    lateNight->setPalette(withColors(lateNight->palette(), kNavy, kLightYellow));
    // withColors() has also turned the inside of the tick box navy with a yellow tick. These two
    // roles are set back to black on white, while the caption keeps light yellow on navy.
    QPalette boxPal = lateNight->palette();
    boxPal.setColor(QPalette::Base, Qt::white);
    boxPal.setColor(QPalette::Text, Qt::black);
    lateNight->setPalette(boxPal);
    m_ui->Check2 = lateNight;

    m_ui->Command4 = makeButton(this, text::kSettings, kCommand4.px());
    m_ui->Command8 = makeButton(this, text::kVersion, kCommand8.px());
    auto* preview = makeButton(this, text::kPreview, kCheck4.px());
    preview->setCheckable(true);
    preview->setToolTip(text::kPreviewTip);
    m_ui->Check4 = preview;
}

void frmCtl::connectHandlers() {
    for (int i = 0; i < 12; ++i)
        connect(m_ui->CommandButton1[size_t(i)], &QPushButton::clicked, this,
                [this, i] { CommandButton1_Click(i); });
    // The selection signal also comes when code or the keyboard changes the selection, so those
    // changes sound like a mouse click.
    for (int i = 0; i < 5; ++i)
        connect(m_ui->List2[size_t(i)], &QListWidget::itemSelectionChanged, this,
                [this, i] { List2_Click(i); });
    for (int i = 0; i < 3; ++i)
        connect(m_ui->List3[size_t(i)], &QListWidget::itemSelectionChanged, this,
                [this, i] { List3_Click(i); });
    // The frames, reset buttons, step buttons and scroll bars come in pairs, so one loop serves
    // them. Each lambda copies its index, which must not be captured by reference.
    for (int k = 0; k < 2; ++k) {
        connect(m_ui->Frame1[size_t(k)], &PanelFrame::surfaceDoubleClicked, this,
                [this, k] { Frame1_DblClick(k); });
        connect(m_ui->Command1[size_t(k)], &QPushButton::clicked, this, [this, k] { Command1_Click(k); });
        connect(m_ui->Command2[size_t(k)], &QPushButton::clicked, this, [this, k] { Command2_Click(k); });
        connect(m_ui->HScroll1[size_t(k)], &QScrollBar::valueChanged, this,
                [this, k] { HScroll1_Change(k); });
    }
    connect(m_ui->Check1, &QPushButton::clicked, this, &frmCtl::Check1_Click);
    // A greyed state comes only from the settings file; once the user clicks, the box has two states.
    connect(m_ui->Check2, &QCheckBox::clicked, this, [this] { m_ui->Check2->setTristate(false); });
    // Listens to clicked, which setChecked() does not emit. A greyed state restored from the
    // record therefore lasts until the user presses the button.
    connect(m_ui->Check4, &QPushButton::clicked, this, [this] { m_previewGreyed = false; });
    connect(m_ui->Command4, &QPushButton::clicked, this, &frmCtl::Command4_Click);
    // Emitted for a user's click, also on the mode already chosen, but not when code checks a
    // button.
    connect(m_ui->backlightGroup, &QButtonGroup::idClicked, this,
            [this](int id) { Option4_Click(int16_t(id)); });
    connect(m_ui->Command8, &QPushButton::clicked, this, &frmCtl::Command8_Click);
    connect(m_ui->cmdTapeNext, &QPushButton::clicked, this, &frmCtl::cmdTapeNext_Click);
    connect(m_ui->cmdTapeBack, &QPushButton::clicked, this, &frmCtl::cmdTapeBack_Click);
    connect(m_ui->cmdTapeStop, &QPushButton::clicked, this, &frmCtl::cmdTapeStop_Click);
    connect(m_ui->cmdTapeSet, &QPushButton::clicked, this, &frmCtl::cmdTapeSet_Click);
}

// --- accessors ---

PanelFrame* frmCtl::Frame1(int i) const {
    // The indexed accessors answer null for an index outside the array instead of reading past it,
    // so a caller with a computed index has to test the result. The controls remain the panel's.
    return i >= 0 && i < 2 ? m_ui->Frame1[size_t(i)] : nullptr;
}
QListWidget* frmCtl::List2(int i) const {
    return i >= 0 && i < 5 ? m_ui->List2[size_t(i)] : nullptr;
}
QListWidget* frmCtl::List3(int i) const {
    return i >= 0 && i < 3 ? m_ui->List3[size_t(i)] : nullptr;
}
QPushButton* frmCtl::Command1(int i) const {
    return i >= 0 && i < 2 ? m_ui->Command1[size_t(i)] : nullptr;
}
QLabel* frmCtl::Label2(int i) const {
    return i >= 0 && i < 3 ? m_ui->Label2[size_t(i)] : nullptr;
}
QPushButton* frmCtl::CommandButton1(int i) const {
    return i >= 0 && i < 12 ? m_ui->CommandButton1[size_t(i)] : nullptr;
}
QPushButton* frmCtl::Check1() const {
    return m_ui->Check1;
}
QPushButton* frmCtl::Command2(int i) const {
    return i >= 0 && i < 2 ? m_ui->Command2[size_t(i)] : nullptr;
}
PanelFrame* frmCtl::grpM_Tape() const {
    return m_ui->grpM_Tape;
}
QPushButton* frmCtl::cmdTapeBack() const {
    return m_ui->cmdTapeBack;
}
QPushButton* frmCtl::cmdTapeNext() const {
    return m_ui->cmdTapeNext;
}
QPushButton* frmCtl::cmdTapeStop() const {
    return m_ui->cmdTapeStop;
}
QPushButton* frmCtl::cmdTapeSet() const {
    return m_ui->cmdTapeSet;
}
PanelFrame* frmCtl::Frame2() const {
    return m_ui->Frame2;
}
QPushButton* frmCtl::Option4(int i) const {
    return i >= 0 && i < 3 ? m_ui->Option4[size_t(i)] : nullptr;
}
PanelFrame* frmCtl::Frame6() const {
    return m_ui->Frame6;
}
QLabel* frmCtl::Label3(int i) const {
    return i >= 0 && i < 2 ? m_ui->Label3[size_t(i)] : nullptr;
}
QScrollBar* frmCtl::HScroll1(int i) const {
    return i >= 0 && i < 2 ? m_ui->HScroll1[size_t(i)] : nullptr;
}
QLabel* frmCtl::Label1(int i) const {
    return i >= 0 && i < 2 ? m_ui->Label1[size_t(i)] : nullptr;
}
QCheckBox* frmCtl::Check2() const {
    return m_ui->Check2;
}
QPushButton* frmCtl::Command4() const {
    return m_ui->Command4;
}
QPushButton* frmCtl::Command8() const {
    return m_ui->Command8;
}
QPushButton* frmCtl::Check4() const {
    return m_ui->Check4;
}

int16_t frmCtl::backlightMode() const {
    // The group reports -1 when no button is checked; that counts as mode 0, OFF.
    const int id = m_ui->backlightGroup->checkedId();
    return int16_t(id < 0 ? 0 : id);
}

// --- load and close ---

void frmCtl::showEvent(QShowEvent* event) {
    // What the measuring thread has not done by now, the first paint does.
    m_captionMeasures->stop();
    // Done before the base class handles the event, so the loading comes ahead of the first
    // picture.
    if (!m_loaded) Form_Load();
    QWidget::showEvent(event);
}

// Cuts each 30 x 26 key to the pixels 2 to 27 across and 2 to 24 down. Neighbouring keys so show a
// gap of 4 pixels across and 3 down. The masked edge is neither painted nor clickable: a press
// there reaches the frame behind the key.
void frmCtl::applyKeypadRegions() {
    // Every key has the same shape.
    const QRegion shape = roundRectRegion(2, 2, 28, 25, 2, 2);
    for (QPushButton* key : m_ui->CommandButton1)
        key->setMask(shape);
}

// The panel closes for good only when m_ended is set. Without it each request either waits for the
// lamp test or asks the user, and even a Yes leaves the window open, so whoever acts on
// quitConfirmed() must see to it that m_ended is set before closing the panel, or the question
// comes again.
void frmCtl::closeEvent(QCloseEvent* event) {
    if (m_ended) {
        event->accept();
        return;
    }
    // A close asked for during the lamp test waits until the board shows the route, like every click.
    if (m_inLampTest) {
        event->ignore();
        // Remembers the request, as the ignored event itself is gone after this call.
        m_closeDeferred = true;
        return;
    }
    const MsgResult answer = MsgBox(
        this, {text::kQuitPrompt, text::kQuitTitle, MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes});
    if (answer != MsgResult::Yes) {
        event->ignore();
        return;
    }
    // The application takes down both windows; the panel is closed with them.
    event->ignore();
    emit quitConfirmed();
}

// --- route entry ---

void frmCtl::play(const QString& path, const QString& channel, bool synchronous) {
    // Without a player set, the panel works silently.
    if (m_playSound) m_playSound(path, channel, synchronous);
}

// A target key selects which display the following digits go to and empties it; a digit key
// appends to the selected one. Pressing the route key, then 1 and 2, clears the route display and
// adds the two digits there, while the section display keeps its number.
void frmCtl::CommandButton1_Click(int index) {
    play(soundPath(1), QStringLiteral("S1"));
    if (index == routeentry::kKeyRoute) {
        m_keyTarget = routeentry::kTargetRoute;
        m_ui->Label2[0]->clear();
    } else if (index == routeentry::kKeySection) {
        m_keyTarget = routeentry::kTargetSection;
        m_ui->Label2[2]->clear();
    } else if (index >= 0 && index <= 9) {
        // Any target other than the route means the section display, so a digit has somewhere to
        // go.
        QLabel* target = m_keyTarget == routeentry::kTargetRoute ? m_ui->Label2[0] : m_ui->Label2[2];
        // The limit depends on the target, since the two displays take numbers of their own
        // length.
        target->setText(routeentry::appendDigit(target->text(), index, routeentry::digitLimit(m_keyTarget)));
    }
}

// Plays the same sound as the keypad; which list was touched makes no difference, and the digit is
// not read here.
void frmCtl::List2_Click(int) {
    play(soundPath(1), QStringLiteral("S1"));
}
void frmCtl::List3_Click(int) {
    // The section lists have a sound of their own, number 0 instead of 1.
    play(soundPath(0), QStringLiteral("S1"));
}

// The double-clicked frame goes behind, which uncovers the other one.
void frmCtl::Frame1_DblClick(int index) {
    setRouteEntryMode(int16_t(index));
}

// The mode is the index of the frame that lies behind, not of the one in use: mode 0 shows the
// keypad, mode 1 the lists. Other values are ignored and leave everything as it was.
void frmCtl::setRouteEntryMode(int16_t mode) {
    if (mode != 0 && mode != 1) return;
    m_routeEntryMode = mode;
    // Sending a frame behind brings the other one to the front. A frame already behind stays where it
    // is: restacking repaints both frames, lists and all.
    PanelFrame* behind = m_ui->Frame1[size_t(mode)];
    PanelFrame* front = m_ui->Frame1[size_t(1 - mode)];
    // Qt keeps children() in stacking order with the topmost last, so a larger index means that
    // the frame still lies above the other.
    if (children().indexOf(behind) > children().indexOf(front)) behind->stackUnder(front);
    takeFocusInFrontFrame();
}

// A frame behind the other takes no keyboard focus, so no key reaches a list or key that is hidden.
void frmCtl::setTakesFocus(QWidget* frame, bool takes) {
    for (QWidget* w : frame->findChildren<QWidget*>()) {
        // A widget whose focus goes to another (a list's viewport) passes its policy on to that one.
        if (w->focusProxy()) continue;
        const auto own = m_ownFocusPolicy.constFind(w);
        // The policy is recorded at the first visit, before it is ever overwritten. Read later
        // from a widget that had been behind, it would be NoFocus, and the widget could not get
        // its focus back. A policy changed elsewhere after the first visit is overridden by the
        // recorded one.
        const Qt::FocusPolicy policy = own != m_ownFocusPolicy.cend() ? *own : w->focusPolicy();
        if (own == m_ownFocusPolicy.cend()) m_ownFocusPolicy.insert(w, policy);
        w->setFocusPolicy(takes ? policy : Qt::NoFocus);
    }
}

// Switches the focus policies to match the mode, then moves the focus if it is stuck in the frame
// that went behind.
void frmCtl::takeFocusInFrontFrame() {
    QWidget* front = m_ui->Frame1[size_t(1 - m_routeEntryMode)];
    QWidget* behind = m_ui->Frame1[size_t(m_routeEntryMode)];
    setTakesFocus(behind, false);
    setTakesFocus(front, true);
    QWidget* focus = QApplication::focusWidget();
    // Changing the policy does not take the focus from a widget that already has it, so it must be
    // moved by hand. Focus elsewhere on the panel or in another window is left alone.
    if (!focus || !behind->isAncestorOf(focus)) return;
    for (QWidget* w : front->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    // Reached when nothing in the front frame can take the focus; the frame itself takes it, so
    // that keys no longer go to the hidden one.
    front->setFocus(Qt::OtherFocusReason);
}

// --- scroll settings ---

void frmCtl::HScroll1_Change(int index) {
    // The value box follows the bar even while there is no board to pass the setting to.
    m_ui->Label1[size_t(index)]->setText(QString::number(m_ui->HScroll1[size_t(index)]->value()));
    // Both bars reach the strip on every change; a running scroll takes them up at once.
    if (!m_board) return;
    // The bar's range of 1 to 2000 fits 16 bits, so the cast loses nothing.
    m_board->ChimeiCtl()->setSpeed(int16_t(m_ui->HScroll1[0]->value()));
    m_board->ChimeiCtl()->setScrollStartWait(m_ui->HScroll1[1]->value());
}

// --- version box ---

QString frmCtl::versionText() const {
    // Lines are separated by carriage return and line feed, with an empty line between the version
    // and the credits. The closing year comes from the computer's clock.
    const QString crlf = QStringLiteral("\r\n");
    return text::kModel + platform::exeBaseName() + crlf + text::kVersionLabel + programVersion() + crlf +
           crlf + text::kDistributor + crlf + text::kDeveloper +
           QString::number(QDate::currentDate().year()) + crlf;
}

// --- the control panel record ---

void frmCtl::moveFrameTo(const QPoint& frameTopLeft) {
    // setGeometry() places the area inside the window frame, while the caller gives the corner of
    // the frame itself, so the difference is added. With a title bar of 22 pixels and no side
    // border, a frame at (100, 50) needs the inside at (100, 72). Without a frame the difference
    // is zero.
    const QPoint inside = geometry().topLeft() - frameGeometry().topLeft();
    setGeometry(QRect(frameTopLeft + inside, size()));
}

void frmCtl::GetCtrlDataInfo(ControlPanelRecord& record) const {
    // Stores the corner of the window frame, the same point that moveFrameTo() takes when the
    // record is read back. Storing the inner corner would shift the window by the title bar at
    // each save and load.
    m_place.fromPixels(frameGeometry().topLeft(), record.left, record.top);
    record.scrollSpeed = m_ui->HScroll1[0]->value();
    record.scrollWait = m_ui->HScroll1[1]->value();
    record.entryMode = m_routeEntryMode;
    // The greyed state is kept in m_previewGreyed because the button knows only up and down. It is
    // tested first, so a 2 that was read goes out again as 2 unless the user has clicked.
    record.previewOpen = m_previewGreyed ? 2 : m_ui->Check4->isChecked() ? 1 : 0;
    switch (m_ui->Check2->checkState()) {
    case Qt::Checked:
        record.lateNight = 1;
        break;
    case Qt::PartiallyChecked:
        record.lateNight = 2;
        break;
    default:
        record.lateNight = 0;
    }
}

// Applies the record field by field and returns 0, or an error number at the first scroll value
// that does not fit. There is no undo: the window has moved by then, a good speed stays set when
// the interval fails, and the entry mode, preview and late-night box are not touched.
int frmCtl::SetCtrlDataInfo(const ControlPanelRecord& record) {
    constexpr int kOverflow = 6;
    constexpr int kInvalidPropertyValue = 380;
    moveFrameTo(m_place.toPixels(record.left, record.top));
    for (int i = 0; i < 2; ++i) {
        // The 16-bit limit is tested before the bar's range, so the two faults give different
        // numbers. A speed of 40000 returns 6 and one of 2500 returns 380; 0 is refused as a
        // speed, whose minimum is 1, but accepted as an interval.
        const int32_t stored = i == 0 ? record.scrollSpeed : record.scrollWait;
        if (stored < std::numeric_limits<int16_t>::min() || stored > std::numeric_limits<int16_t>::max())
            return kOverflow;
        QScrollBar* bar = m_ui->HScroll1[size_t(i)];
        if (stored < bar->minimum() || stored > bar->maximum()) return kInvalidPropertyValue;
        // A changed value runs HScroll1_Change(), which updates the value box and, if there is a
        // board, the strip.
        bar->setValue(int(stored));
    }
    // Anything but 0 counts as 1, so the value passes the range check in setRouteEntryMode()
    // below.
    m_routeEntryMode = record.entryMode == 0 ? 0 : 1;
    // A stored greyed state (2) is kept as it is for the next save; only 1 opens the preview or
    // doubles the fares.
    m_ui->Check4->setChecked(record.previewOpen == 1);
    m_previewGreyed = record.previewOpen == 2;
    // Values other than 1 and 2 mean unchecked. Setting PartiallyChecked makes a QCheckBox
    // three-state, which the click handler in connectHandlers() takes back.
    const Qt::CheckState lateNight = record.lateNight == 1   ? Qt::Checked
                                     : record.lateNight == 2 ? Qt::PartiallyChecked
                                                             : Qt::Unchecked;
    // Set again unchanged, the box would repaint for nothing.
    if (m_ui->Check2->checkState() != lateNight) m_ui->Check2->setCheckState(lateNight);
    // The assignment above changes the number alone; this call restacks the frames and moves the
    // focus to match.
    setRouteEntryMode(m_routeEntryMode);
    return 0;
}
