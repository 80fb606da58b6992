#include "app/Application.h"

#include "app/frmCtl.h"
#include "board/Form1.h"
#include "options/frmOption.h"
#include "strip/ChimeiCtl_B.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

Application::Application(QObject* parent)
    : QObject(parent), m_board(std::make_unique<Form1>()), m_exit([] { QCoreApplication::exit(0); }) {
    m_options = std::make_unique<frmOption>(m_board.get());
    m_panel = std::make_unique<frmCtl>();
    m_panel->setBoard(m_board.get());
    m_panel->setOptions(m_options.get());
    m_panel->setFareData(&m_fares);
    m_panel->setQuitHandler([this] { quit(); });
    m_board->setControlPanel(m_panel.get());
    m_options->setPreviewTarget(m_panel->picSeirikenPrev(), m_panel->Combo1());
    m_options->setBacklightModeSource([panel = m_panel.get()] { return panel->backlightMode(); });
}

Application::~Application() {
    // The panel refers to the board and the options, the options to the board.
    m_panel.reset();
    m_options.reset();
    m_board.reset();
}

void Application::start() {
    m_board->InitDegit();
    m_options->hide();

    m_panel->Form_Load();
    m_panel->show();
    m_panel->raise();
    placeWindows();
    m_board->applyRegion();
    m_board->update();
    m_board->show();
}

void Application::placeWindows() {
    m_board->move(0, 0);
    // The panel's bottom-right corner on the screen's, task bar included; the window frame counts, so
    // the frame's size is taken once the window system has given the panel one.
    QScreen* screen = m_panel->screen() ? m_panel->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QRect whole = screen->geometry();
    const QSize frame = m_panel->frameGeometry().size();
    m_panel->move(whole.x() + whole.width() - frame.width(), whole.y() + whole.height() - frame.height());
}

void Application::quit() {
    if (m_ended) return;
    m_ended = true;
    m_panel->setEnded();
    m_board->Timer1()->stop();
    // The stop name goes first, and with it any scroll: nothing moves once the settings are written.
    m_board->ChimeiCtl()->SetChimei(QString());
    m_board->ChimeiCtl()->stopScroll();
    m_board->DeleteRgn();
    m_options->hide();
    m_panel->hide();
    m_board->hide();
    if (m_exit) m_exit();
}
