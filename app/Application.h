#pragma once
// The application: it builds the fare board, the options dialog and the control panel, wires them
// together, and runs start-up and shut-down in their order. It owns the fare table and every window.

#include "app/faretable.h"

#include <QObject>
#include <functional>
#include <memory>

class Form1;
class frmCtl;
class frmOption;

class Application : public QObject {
    Q_OBJECT
  public:
    explicit Application(QObject* parent = nullptr);
    ~Application() override;

    // Start-up: the cells blank, the options loaded hidden, the control panel shown and put at the
    // screen's bottom-right, the board at the top-left with its rounded shape, then the board shown.
    void start();

    // Shut-down after the quit question was answered Yes: timers stopped, the windows taken down and
    // the event loop left. Nothing of the program runs afterwards.
    void quit();
    bool hasEnded() const { return m_ended; }

    // How the event loop is left (QCoreApplication::exit by default).
    void setExitHandler(std::function<void()> exit) { m_exit = std::move(exit); }

    Form1* board() const { return m_board.get(); }
    frmOption* options() const { return m_options.get(); }
    frmCtl* panel() const { return m_panel.get(); }
    DataIo& fares() { return m_fares; }

  private:
    void placeWindows();

    DataIo m_fares;
    std::unique_ptr<Form1> m_board;
    std::unique_ptr<frmOption> m_options;
    std::unique_ptr<frmCtl> m_panel;
    std::function<void()> m_exit;
    bool m_ended = false;
};
