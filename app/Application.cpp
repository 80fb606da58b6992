#include "app/Application.h"

#include "app/consolekeys.h"
#include "app/frmCtl.h"
#include "app/paintreport.h"
#include "app/remoteconsole.h"
#include "app/remoteloader.h"
#include "board/Form1.h"
#include "board/SeirikenNumSet.h"
#include "board/boardpresenter.h"
#include "board/compositing.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "companion/programsettings.h"
#include "options/frmOption.h"
#include "options/mdlIniIo.h"
#include "remote/remoteendpoint.h"
#include "remote/remotemodule.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlM_Tape.h"
#include "sound/soundbackend.h"
#include "strip/ChimeiCtl_B.h"
#include "strip/stripwindow.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {
// Start-up makes the first sound ready once the windows are painted, and at the latest this long after.
constexpr int kPrepareSoundAtLatestMs = 1000;

// The options the tape plays by, as the options dialog answers them.
class OptionsForTape final : public TapeOptions {
  public:
    explicit OptionsForTape(const frmOption& options) : m_options(options) {}
    QString selectSound(int index) const override { return m_options.soundFile(SoundSlot(index)); }
    bool alwaysSound() const override { return m_options.alwaysChime(); }
    bool synchronousSound() const override { return m_options.chimeSynchronous(); }

  private:
    const frmOption& m_options;
};
} // namespace

Application::Application(Outputs outputs, QObject* parent)
    : QObject(parent), m_remoteFactory(outputs.remote), m_exit([] { QCoreApplication::exit(0); }) {
    // Asked now, answered while the windows are built.
    CompositingQuery composites;
    // The console first: building its controls needs no font yet, while the font database loads.
    m_panel = std::make_unique<frmCtl>();
    m_board = std::make_unique<Form1>();
    m_options = std::make_unique<frmOption>(m_board.get());
    m_panel->setBoard(m_board.get());
    m_panel->setOptions(m_options.get());
    m_panel->setFareData(&m_fares);
    connect(m_panel.get(), &frmCtl::quitConfirmed, this, &Application::quit);
    m_board->setControlPanel(m_panel.get());
    m_panel->lendPreviewTo(*m_options);
    m_options->setBacklightModeSource([panel = m_panel.get()] { return panel->backlightMode(); });
    connect(m_options.get(), &frmOption::panelPictureChanged, m_panel.get(), &frmCtl::Option4_Click);

    m_ini = std::make_unique<mdlIniIo>(*m_board, *m_options, m_panel.get(), m_panel.get());
    wireSound(std::move(outputs));
    // Keys reach the console's buttons from either window, ahead of whatever control has the focus.
    m_keys = std::make_unique<ConsoleKeys>(m_panel.get(), m_board.get());
    qApp->installEventFilter(m_keys.get());

    m_presenter = std::make_unique<BoardPresenter>(*m_board, platform::programIniPath(), composites.answer());
    // A saved picture is named after the route and the stop on the board.
    m_presenter->setSubjectSource([this] {
        BoardPresenter::Subject subject;
        if (m_fares.StopCount <= 0) return subject;
        subject.route = m_panel->RouteNo();
        subject.stop = m_fares.row(m_fares.CurrentStop).Chimei;
        return subject;
    });
    // The strip window shows the strip at the board's own scale (the fit factor when the board fits its
    // screen), and follows it when the board's scale changes.
    connect(m_presenter.get(), &BoardPresenter::stripWindowRequested, this, &Application::showStripWindow);
    connect(m_board.get(), &Form1::presentationChanged, this, [this] {
        if (m_stripWindow) m_stripWindow->setScale(m_board->boardScale());
    });
    addRemoteToBoardMenu();
}

void Application::showStripWindow(bool shown) {
    if (!shown) {
        if (m_stripWindow && m_stripWindow->isVisible()) {
            keepStripPlace();
            m_stripWindow->hide();
        }
        return;
    }
    if (!m_stripWindow) {
        // Built when first asked for: a run that never shows it pays nothing for it.
        m_stripWindow = std::make_unique<StripWindow>(m_board->ChimeiCtl());
        // Shown, it takes the focus (at start-up too, when it was left open): the console's keys work
        // there as in the board and the console.
        m_keys->alsoFrom(m_stripWindow.get());
        // Closed by the user: the menu item is cleared and the choice kept, as if unticked there.
        connect(m_stripWindow.get(), &StripWindow::closedByUser, this, [this] {
            keepStripPlace();
            m_presenter->setStripShown(false);
        });
        const std::optional<QPoint> place =
            ProgramSettings::load(platform::programIniPath()).board.stripPlace;
        // A place on a screen no longer there is left to the window system.
        if (place && QGuiApplication::screenAt(*place + QPoint(8, 8))) m_stripWindow->move(*place);
    }
    m_stripWindow->setScale(m_board->boardScale());
    m_stripWindow->show();
}

void Application::keepStripPlace() {
    if (!m_stripWindow || !m_stripWindow->isVisible()) return;
    const QString path = platform::programIniPath();
    ProgramSettings all = ProgramSettings::load(path);
    all.board.stripPlace = m_stripWindow->pos();
    all.save(path); // a place not kept is no loss: the window system places the window next time
}

void Application::addRemoteToBoardMenu() {
    QMenu* menu = m_presenter->menu();
    menu->addSeparator();
    QAction* item = menu->addAction(remote::kWindowTitle);
    item->setObjectName(QStringLiteral("remoteMenuItem"));
    item->setCheckable(true);
    connect(menu, &QMenu::aboutToShow, item, [this, item] { item->setChecked(m_remote != nullptr); });
    // Kept like the menu's other choices: the next start has the remote as it was left.
    connect(item, &QAction::triggered, this, [this, item](bool on) {
        if (on) {
            if (!startRemoteAsSet().isEmpty()) {
                item->setChecked(false);
                return;
            }
        } else {
            stopRemote();
        }
        const QString path = platform::programIniPath();
        ProgramSettings all = ProgramSettings::load(path);
        all.remote.enabled = on;
        all.save(path);
    });
}

void Application::setBoardPresentation(const CommandLine::Board& options) {
    ProgramSettings::Board board = m_presenter->current();
    if (options.scale) board.scale = *options.scale;
    if (options.screen) board.screen = *options.screen;
    if (options.fullScreen) board.fullScreen = true;
    if (options.background) board.background = *options.background;
    m_presenter->setForThisRun(board);
}

void Application::loadKeys() {
    LoadedKeyMap loaded = loadKeyMap(m_keyMapFile);
    m_keys->setMap(std::move(loaded.map));
    if (loaded.problems.isEmpty()) return;
    // Told once, all lines together; the lines are skipped and everything else works. A file of many
    // bad lines names the first few, so that the message stays on the screen with its button.
    constexpr qsizetype kLinesTold = 10;
    QStringList lines;
    for (const KeyMapProblem& p : loaded.problems) {
        if (lines.size() == kLinesTold) {
            lines << QStringLiteral("ほか %1 件").arg(loaded.problems.size() - kLinesTold);
            break;
        }
        lines << (p.line > 0 ? QStringLiteral("%1 行目: %2").arg(p.line).arg(p.text) : p.text);
    }
    MsgBox(m_panel.get(), {QStringLiteral("キー割り当てファイル「%1」の次の行は使いません。\r\n%2")
                               .arg(loaded.file, lines.join(QStringLiteral("\r\n"))),
                           kAppTitle, MsgIcon::Exclamation, MsgButtons::Ok, MsgResult::Ok});
}

void Application::wireSound(Outputs outputs) {
    m_sound = outputs.sound->makePlayer(std::move(outputs.soundSink));
    frmCtl* panel = m_panel.get();
    frmOption* options = m_options.get();

    // Every sound of the program plays with no wait after it; once the program has ended, none does.
    auto play = [this](const QString& path, const QString& channel, bool synchronous) {
        if (!m_ended) m_sound->PlaySnd(path, channel, synchronous, 0);
    };
    panel->setSoundPlayer(play);

    m_tapeOptions = std::make_unique<OptionsForTape>(*options);
    // Left empty, the tape gets the machine's own engine.
    if (!outputs.speech)
        outputs.speech = [backend = outputs.sound] {
            return backend->makeSpeechEngine(SpeechEngineOptions{});
        };
    m_tape = std::make_unique<mdlM_Tape>(m_tapeOptions.get(), std::move(outputs.speech));
    mdlM_Tape* tape = m_tape.get();

    // One thread, so every connection is a direct call: a synchronous chime has played, and an announced
    // step has shown its stop, before the tape goes on with the next thing.
    connect(tape, &mdlM_Tape::groupCaptionChanged, panel, &frmCtl::setTapeGroupCaption);
    connect(tape, &mdlM_Tape::groupEnabledChanged, panel, &frmCtl::setTapeGroupEnabled);
    connect(tape, &mdlM_Tape::buttonsEnabledChanged, panel, &frmCtl::setTapeButtonsEnabled);
    connect(tape, &mdlM_Tape::groupToolTipChanged, panel, &frmCtl::setTapeGroupToolTip);
    connect(tape, &mdlM_Tape::speechReadyChanged, panel, &frmCtl::setTapeAvailable);
    connect(tape, &mdlM_Tape::soundRequested, this, play);
    // An announcement that moves the fares steps exactly as the step buttons do, sound and all.
    connect(tape, &mdlM_Tape::dataStepRequested, panel, &frmCtl::stepAsAnnounced);

    connect(panel, &frmCtl::tapeInitRequested, tape, &mdlM_Tape::InitTape);
    connect(panel, &frmCtl::tapeLoadRequested, tape, &mdlM_Tape::LoadTape);
    connect(panel, &frmCtl::tapeNextRequested, tape, &mdlM_Tape::pressNext);
    connect(panel, &frmCtl::tapeBackRequested, tape, &mdlM_Tape::pressBack);
    connect(panel, &frmCtl::tapeStopRequested, tape, &mdlM_Tape::StopSpeech);
    // The adjustment dialog belongs over the control panel.
    connect(panel, &frmCtl::tapeAdjustRequested, tape, [tape, panel] { tape->ShowSpeechSetting(panel); });
}

Application::~Application() {
    stopRemote();
    m_stripWindow.reset();
    m_presenter.reset();
    m_keys.reset();
    // The tape and the sound refer to the panel and the options, the panel to the board and the
    // options, the options to the board.
    m_tape.reset();
    m_tapeOptions.reset();
    m_sound.reset();
    m_ini.reset();
    m_panel.reset();
    m_options.reset();
    m_board.reset();
}

QString Application::startRemote(const QString& address, quint16 port, bool tell) {
    stopRemote();
    const auto problemTold = [this, tell](const QString& problem) {
        stopRemote();
        if (tell)
            MsgBox(m_panel.get(), {problem, kAppTitle, MsgIcon::Exclamation, MsgButtons::Ok, MsgResult::Ok});
        return problem;
    };
    m_remoteConsole = std::make_unique<RemoteConsole>(*m_keys, *m_panel, m_fares, *m_tape);
    if (m_remoteFactory) {
        m_remote = m_remoteFactory(*m_remoteConsole);
    } else {
        const remoteloader::Opened module =
            remoteloader::open(remoteloader::moduleFolders(platform::exeFolder()));
        if (!module.create) return problemTold(module.problem);
        m_remote.reset(module.create(m_remoteConsole.get()));
    }
    if (!m_remote) return problemTold(QStringLiteral("リモート操作盤を始められません。"));
    const QString problem = m_remote->listen(address, port);
    if (!problem.isEmpty()) return problemTold(problem);
    m_remote->showWindow();
    return {};
}

QString Application::startRemoteAsSet() {
    const ProgramSettings::Remote settings = ProgramSettings::load(platform::programIniPath()).remote;
    QString address;
    uint16_t port = 0;
    const QString portText = QString::number(settings.port);
    if (!remote::parseEndpoint(settings.address + u':' + portText, &address, &port) &&
        !remote::parseEndpoint(QStringLiteral("[%1]:%2").arg(settings.address, portText), &address, &port)) {
        const QString problem =
            QStringLiteral(
                "リモート操作盤を始められません。\r\n%1 の Address「%2」は IP アドレスではありません。")
                .arg(QDir::toNativeSeparators(platform::programIniPath()), settings.address);
        MsgBox(m_panel.get(), {problem, kAppTitle, MsgIcon::Exclamation, MsgButtons::Ok, MsgResult::Ok});
        return problem;
    }
    return startRemote(address, port);
}

void Application::stopRemote() {
    m_remote.reset();
    m_remoteConsole.reset();
}

remote::Server* Application::remoteServer() const {
    return m_remote ? m_remote->server() : nullptr;
}

remote::Window* Application::remoteWindow() const {
    return m_remote ? m_remote->window() : nullptr;
}

void Application::start() {
    m_starting = true;
    m_board->InitDegit();
    SeirikenDefaults defaults;
    connect(&defaults, &SeirikenDefaults::labelsShownChanged, m_options.get(), &frmOption::setLabelsShown);
    connect(&defaults, &SeirikenDefaults::labelColorChanged, m_options.get(), &frmOption::setLabelColor);
    defaults.SetDefaultInfo(*m_board);
    m_options->hide();

    m_panel->Form_Load();
    // Not painted while start-up waits for its frame: it is painted once start-up is done, while the
    // window system maps the board, instead of the board's mapping waiting for the panel's paint. A
    // message of the settings' loading (a modal loop) paints it as well.
    m_panel->setUpdatesEnabled(false);
    m_panel->show();
    m_panel->raise();
    placeWindows();
    m_panel->setUpdatesEnabled(true);
    // A paint request that arrived while updates were held counts as still pending to the toolkit, which
    // then asks for none anew: this one makes sure the held paint happens (pending ones merge with it).
    QCoreApplication::postEvent(m_panel.get(), new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    m_board->applyRegion();
    m_board->update();
    m_ini->LoadIni();
    m_presenter->applyFullScreen();
    m_board->show();
    if (m_presenter->current().showStrip) showStripWindow(true);
    loadKeys();
    // A run's first sound is a key click of the keypad, on the first channel: it is made ready once both
    // windows are on screen (the sound code loads then, rather than beside their first paints), or a
    // moment after start-up where a window is not shown at once.
    auto* latest = new QTimer(this);
    latest->setSingleShot(true);
    auto* painted = new FirstPaint({m_board.get(), m_panel.get()}, [latest] { latest->start(0); });
    painted->setParent(latest);
    connect(latest, &QTimer::timeout, this, [this, latest] {
        latest->deleteLater();
        if (!m_ended) m_sound->expectSnd(m_options->soundFile(SoundSlot::Reset), QStringLiteral("S1"));
    });
    latest->start(kPrepareSoundAtLatestMs);
    m_starting = false;
    if (m_endAsked) quit();
}

void Application::endWithoutQuestion() {
    if (m_starting) {
        if (m_endAsked) return;
        m_endAsked = true;
        // Nobody is there to answer a message of start-up (the settings' or the key map's loading, each
        // with only OK): each one is closed, as it shows or now, so that start-up ends and the shut-down
        // follows it.
        auto* closer = new QTimer(this);
        closer->setInterval(20);
        const auto closeMessage = [this, closer] {
            if (!m_starting) {
                closer->deleteLater();
                return;
            }
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        };
        connect(closer, &QTimer::timeout, this, closeMessage);
        closer->start();
        closeMessage();
        return;
    }
    quit();
}

namespace {
// Waits (a bounded while) until the window system shows `w`: a window manager frames a window before
// it maps it, so from then on the frame's extents are known and the frame and client origins differ by
// them. Placed earlier, the window would be placed by its client origin now and by its frame later.
void waitUntilFramed(QWidget* w) {
    QWindow* window = w->windowHandle();
    if (!window || window->isExposed()) return;
    // The wait ends with the expose that shows the window, not at the next look after it.
    class Shown final : public QObject {
      public:
        Shown(QWindow* window, QEventLoop& loop) : m_window(window), m_loop(loop) {}

      protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
                m_loop.quit();
            return false;
        }

      private:
        QWindow* m_window;
        QEventLoop& m_loop;
    };
    QEventLoop loop;
    Shown shown(window, loop);
    window->installEventFilter(&shown);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    platform::runWithoutInput(loop);
    window->removeEventFilter(&shown);
}
} // namespace

void Application::placeWindows() {
    m_board->move(0, 0);
    // The panel's bottom-right corner on the screen's, task bar included; the window frame counts.
    QScreen* screen = m_panel->screen() ? m_panel->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    waitUntilFramed(m_panel.get());
    const QRect whole = screen->geometry();
    const QSize frame = m_panel->frameGeometry().size();
    m_panel->moveFrameTo(
        QPoint(whole.x() + whole.width() - frame.width(), whole.y() + whole.height() - frame.height()));
}

void Application::quit() {
    if (m_ended) return;
    m_ended = true;
    // No page presses anything once the program ends; the server itself goes with the application.
    if (m_remote) m_remote->close();
    m_panel->setEnded();
    m_board->Timer1()->stop();
    // The stop name goes first, and with it any scroll: nothing moves once the settings are written.
    m_board->ChimeiCtl()->SetChimei(QString());
    m_board->ChimeiCtl()->stopScroll();
    m_board->DeleteRgn();
    // The channels fall silent and the speech engine goes before the settings are written.
    m_sound->CloseAllSnd();
    m_tape->ReleaseTape();
    m_ini->SaveIni();
    m_options->hide();
    m_panel->hide();
    m_board->hide();
    // Hidden, not closed: the strip window comes back at the next start when it was open at the end.
    keepStripPlace();
    if (m_stripWindow) m_stripWindow->hide();
    if (m_exit) m_exit();
}
