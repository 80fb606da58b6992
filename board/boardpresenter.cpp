/*
 * Builds the board's context menu and carries out its choices on the board. Two copies of the
 * choices are held: m_current drives what the board shows, and m_stored mirrors what is meant for
 * the settings file. A menu choice changes m_current, is applied to the board, goes through keep
 * into m_stored and the file, and ends in syncMenu, which sets the ticks again. Choices for one
 * run change m_current alone. Pictures are taken from the board's snapshot and either go to the
 * clipboard or are written as PNG.
 */
#include "board/boardpresenter.h"

#include "board/Form1.h"
#include "board/boardpresentation.h"
#include "companion/messagebox.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <array>
#include <utility>

namespace {

using Scale = ProgramSettings::Scale;
using Background = ProgramSettings::Background;

// The order here is the order in the menu. The enum value, not the position, goes into each
// action's data, so rows can be moved without upsetting syncMenu.
constexpr std::array kScaleItems{
    std::pair{Scale::x1, u"1倍"}, std::pair{Scale::x1_5, u"1.5倍"}, std::pair{Scale::x2, u"2倍"},
    std::pair{Scale::x3, u"3倍"}, std::pair{Scale::x4, u"4倍"},     std::pair{Scale::Fit, u"画面に合わせる"},
};
constexpr std::array kBackgroundItems{
    std::pair{Background::Black, u"黒"},
    std::pair{Background::Green, u"クロマキー緑 (#00FF00)"},
    std::pair{Background::Blue, u"クロマキー青 (#0000FF)"},
    std::pair{Background::Magenta, u"マゼンタ (#FF00FF)"},
    std::pair{Background::Transparent, u"透明"},
};
const QString kNoCompositing = QStringLiteral("透明（合成機能なし：黒）");

QString text(const char16_t* s) {
    return QString::fromUtf16(s);
}

} // namespace

// The menu has to be built before syncMenu, which uses its actions without checking them.
// m_current must be set before the apply methods, which read nothing else for the choices.
BoardPresenter::BoardPresenter(Form1& board, QString iniPath, bool compositing, QObject* parent)
    : QObject(parent), m_board(board), m_iniPath(std::move(iniPath)), m_compositing(compositing) {
    if (!m_iniPath.isEmpty()) m_stored = ProgramSettings::load(m_iniPath).board;
    m_current = m_stored;
    m_chooser = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(&m_board, QStringLiteral("画像を保存"), suggested,
                                            QStringLiteral("PNG 画像 (*.png)"));
    };
    buildMenu();
    // The ticks are refreshed just before the menu opens, because the board's full screen state is
    // read from the board and may have changed since the last choice.
    connect(&m_board, &Form1::contextMenuRequested, this, [this](const QPoint& at) {
        syncMenu();
        m_menu->popup(at);
    });
    applyScale();
    applyBackground();
    applyAlwaysOnTop();
    syncMenu();
    // A board that fits its screen is fitted again whenever it moves to another screen.
    m_board.installEventFilter(this);
}

// The event is only observed: it is passed on to the base class, so the board still receives it.
bool BoardPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_board && event->type() == QEvent::ScreenChangeInternal && m_current.scale == Scale::Fit)
        applyScale();
    return QObject::eventFilter(watched, event);
}

// The menu is the board's child, not this object's, so it would otherwise stay behind with the
// board. The presenter must go before the board, which deletes its own children.
BoardPresenter::~BoardPresenter() {
    delete m_menu;
}

void BoardPresenter::buildMenu() {
    m_menu = new QMenu(&m_board);
    m_menu->setObjectName(QStringLiteral("boardMenu"));

    QMenu* scales = m_menu->addMenu(QStringLiteral("表示倍率"));
    m_scaleGroup = new QActionGroup(scales);
    for (const auto& [scale, label] : kScaleItems) {
        QAction* a = scales->addAction(text(label));
        a->setCheckable(true);
        a->setData(int(scale));
        m_scaleGroup->addAction(a);
        // triggered comes from the user's activation and not from setChecked, so syncMenu can set
        // ticks without running the setters again.
        connect(a, &QAction::triggered, this, [this, scale = scale] { setScale(scale); });
    }

    m_fullScreen = m_menu->addAction(QStringLiteral("全画面"));
    m_fullScreen->setCheckable(true);
    m_fullScreen->setShortcut(Qt::Key_F11);
    m_fullScreen->setShortcutContext(Qt::WindowShortcut);
    connect(m_fullScreen, &QAction::triggered, this, [this](bool on) { setFullScreen(on); });
    // F11 works on the board without the menu open; Esc only leaves full screen.
    m_board.addAction(m_fullScreen);
    m_leaveFullScreen = new QAction(QStringLiteral("全画面を終了"), &m_board);
    m_leaveFullScreen->setShortcut(Qt::Key_Escape);
    m_leaveFullScreen->setShortcutContext(Qt::WindowShortcut);
    // While disabled, the action does not take Esc from the board's window; syncMenu enables it in
    // full screen.
    m_leaveFullScreen->setEnabled(false);
    connect(m_leaveFullScreen, &QAction::triggered, this, [this] { setFullScreen(false); });
    m_board.addAction(m_leaveFullScreen);

    QMenu* backgrounds = m_menu->addMenu(QStringLiteral("背景色"));
    m_backgroundGroup = new QActionGroup(backgrounds);
    for (const auto& [background, label] : kBackgroundItems) {
        // Only the caption differs: the item still selects Transparent, and applyBackground puts
        // black in its place.
        const bool fallback = background == Background::Transparent && !m_compositing;
        QAction* a = backgrounds->addAction(fallback ? kNoCompositing : text(label));
        a->setCheckable(true);
        a->setData(int(background));
        m_backgroundGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, background = background] { setBackground(background); });
    }

    m_onTop = m_menu->addAction(QStringLiteral("最前面に表示"));
    m_onTop->setCheckable(true);
    connect(m_onTop, &QAction::triggered, this, [this](bool on) { setAlwaysOnTop(on); });
    m_strip = m_menu->addAction(QStringLiteral("停名表示器を表示"));
    m_strip->setCheckable(true);
    connect(m_strip, &QAction::triggered, this, [this](bool on) { setStripShown(on); });

    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("画像をコピー")), &QAction::triggered, this,
            [this] { copyPicture(); });
    connect(m_menu->addAction(QStringLiteral("画像を保存…")), &QAction::triggered, this,
            [this] { savePicture(); });
}

void BoardPresenter::syncMenu() {
    for (QAction* a : m_scaleGroup->actions())
        a->setChecked(a->data().toInt() == int(m_current.scale));
    for (QAction* a : m_backgroundGroup->actions())
        a->setChecked(a->data().toInt() == int(m_current.background));
    // Full screen is asked of the board rather than m_current, so the tick and the Esc action
    // follow what is really shown.
    m_fullScreen->setChecked(m_board.boardFullScreen());
    m_leaveFullScreen->setEnabled(m_board.boardFullScreen());
    m_onTop->setChecked(m_current.alwaysOnTop);
    m_strip->setChecked(m_current.showStrip);
}

// Runs the same change on m_stored and on a fresh copy of the file, so `change` must set only the
// field that was chosen. If a run was started with another scale and the user picks a background,
// only the background is written and the scale stays out of the file.
void BoardPresenter::keep(const std::function<void(ProgramSettings::Board&)>& change) {
    change(m_stored);
    if (m_iniPath.isEmpty()) return;
    ProgramSettings all = ProgramSettings::load(m_iniPath);
    change(all.board);
    // A later failure is silent, but each new choice still tries to save.
    if (all.save(m_iniPath) || m_keepFailedTold) return;
    // Said once: the choice holds for this run all the same.
    m_keepFailedTold = true;
    MsgBox(
        &m_board,
        {QStringLiteral("表示の設定を保存できませんでした。\r\n%1").arg(QDir::toNativeSeparators(m_iniPath)),
         kAppTitle, MsgIcon::Exclamation, MsgButtons::Ok, MsgResult::Ok});
}

// m_stored is left alone, and no stripWindowRequested is emitted even if showStrip differs.
void BoardPresenter::setForThisRun(const ProgramSettings::Board& board) {
    m_current = board;
    applyScale();
    applyBackground();
    applyAlwaysOnTop();
    syncMenu();
}

// Only enters full screen, never leaves it; a board already in full screen is not moved.
void BoardPresenter::applyFullScreen() {
    // The board's place is restored by now: fitted, it fits the screen it is about to be shown on.
    if (m_current.scale == Scale::Fit) applyScale();
    if (m_current.fullScreen && !m_board.boardFullScreen()) m_board.setFullScreenOn(fullScreenScreen());
    syncMenu();
}

// The chosen screen is an index from 0. With two screens, 0 and 1 are used as given, while -1 or 2
// falls back to the screen the board is on, then to the primary one.
QScreen* BoardPresenter::fullScreenScreen() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (m_current.screen >= 0 && m_current.screen < screens.size()) return screens[m_current.screen];
    if (QScreen* own = m_board.screen()) return own;
    return QGuiApplication::primaryScreen();
}

void BoardPresenter::applyScale() {
    qreal factor = ProgramSettings::scaleFactor(m_current.scale);
    if (m_current.scale == Scale::Fit) {
        QScreen* screen = m_board.screen() ? m_board.screen() : QGuiApplication::primaryScreen();
        // The available geometry leaves out space reserved by the desktop, such as a taskbar.
        factor = screen ? presentation::fitScale(screen->availableGeometry().size()) : 1.0;
    }
    if (factor != m_board.boardScale()) m_board.setBoardScale(factor);
}

void BoardPresenter::applyBackground() {
    // Without a compositor the desktop cannot show through a window: black stands in for transparent.
    Background shown = m_current.background;
    // Only the local value changes. m_current keeps Transparent, so the menu still ticks that item
    // and the choice is not lost for a desktop that does composite.
    if (shown == Background::Transparent && !m_compositing) shown = Background::Black;
    m_board.setBackground(presentation::backgroundColor(shown), shown == Background::Transparent);
}

void BoardPresenter::applyAlwaysOnTop() {
    // Changing a window flag hides a visible window, so nothing is touched when the flag is
    // already right.
    if (bool(m_board.windowFlags() & Qt::WindowStaysOnTopHint) == m_current.alwaysOnTop) return;
    const bool shown = m_board.isVisible();
    m_board.setWindowFlag(Qt::WindowStaysOnTopHint, m_current.alwaysOnTop);
    // Shown again only if it was visible before; the constructor also comes through here, and must
    // not bring up a board that is not shown yet.
    if (shown && !m_board.isVisible()) m_board.show();
}

// Like the other setters, applies the choice before keeping it, so the board has already changed
// if the save fails and a message appears.
void BoardPresenter::setScale(Scale scale) {
    m_current.scale = scale;
    applyScale();
    keep([scale](ProgramSettings::Board& b) { b.scale = scale; });
    syncMenu();
}

void BoardPresenter::setFullScreen(bool on) {
    m_current.fullScreen = on;
    // A null screen means leaving full screen.
    m_board.setFullScreenOn(on ? fullScreenScreen() : nullptr);
    keep([on](ProgramSettings::Board& b) { b.fullScreen = on; });
    syncMenu();
}

void BoardPresenter::setBackground(Background background) {
    m_current.background = background;
    applyBackground();
    keep([background](ProgramSettings::Board& b) { b.background = background; });
    syncMenu();
}

void BoardPresenter::setAlwaysOnTop(bool on) {
    m_current.alwaysOnTop = on;
    applyAlwaysOnTop();
    keep([on](ProgramSettings::Board& b) { b.alwaysOnTop = on; });
    syncMenu();
}

void BoardPresenter::setStripShown(bool shown) {
    // Compared before m_current is overwritten. The choice is kept even when unchanged, since it
    // may so far have held for this run only, but the signal goes out only on a real change.
    const bool changed = shown != m_current.showStrip;
    m_current.showStrip = shown;
    keep([shown](ProgramSettings::Board& b) { b.showStrip = shown; });
    syncMenu();
    if (changed) emit stripWindowRequested(shown);
}

void BoardPresenter::copyPicture() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(m_board.snapshot());
}

QString BoardPresenter::suggestedPicturePath() const {
    // With no subject source set, route and stop are empty and the name is just 運賃表示器.png.
    const Subject subject = m_subject ? m_subject() : Subject{};
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The pictures location can name a folder that does not exist; the home folder is offered
    // then.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return QDir(folder).filePath(presentation::snapshotFileName(subject.route, subject.stop));
}

void BoardPresenter::savePicture() {
    QString path = m_chooser ? m_chooser(suggestedPicturePath()) : QString();
    // An empty path means the chooser was cancelled, which is no error and gets no message.
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
    const QString problem = savePictureTo(path);
    if (problem.isEmpty()) return;
    MsgBox(&m_board, {QStringLiteral("画像を保存できませんでした。\r\n%1\r\n%2")
                          .arg(QDir::toNativeSeparators(path), problem),
                      kAppTitle, MsgIcon::Exclamation, MsgButtons::Ok, MsgResult::Ok});
}

QString BoardPresenter::savePictureTo(const QString& path) {
    const QImage picture = m_board.snapshot();
    // Written beside the file and renamed over it at the end: a failure leaves no half-written picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // The format is named because the picture is written to a device, not to a file name whose
    // ending could decide it.
    if (!picture.save(&file, "PNG")) {
        file.cancelWriting();
        return file.error() != QFileDevice::NoError ? file.errorString()
                                                    : QStringLiteral("PNG に書き出せませんでした");
    }
    // The target is replaced only here, so success cannot be reported before commit has returned
    // true.
    if (!file.commit()) return file.errorString();
    return {};
}
