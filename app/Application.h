#pragma once
// The application: it builds the fare board, the options dialog and the control panel, wires them
// together, and runs start-up and shut-down in their order. It owns the fare table and every window.

#include "app/commandline.h"
#include "app/faretable.h"
#include "sound/snd_output.h"
#include "sound/soundbackend.h"

#include <QObject>
#include <functional>
#include <memory>

class BoardPresenter;
class StripWindow;
class ConsoleKeys;
class RemoteConsole;
namespace remote {
class Console;
class Module;
class Server;
class Window;
} // namespace remote
class Form1;
class SpeechEngine;
class TapeOptions;
class mdlM_Tape;
class mdlSndAPI;
class frmCtl;
class frmOption;
class mdlIniIo;

class Application : public QObject {
    Q_OBJECT
  public:
    // Where the program's sounds and announcements go. Left empty: the desktop's sound output and the
    // best speech engine this machine has. Tests send them to sinks and engines of their own.
    struct Outputs {
        snd::SinkFactory soundSink;
        std::function<std::unique_ptr<SpeechEngine>()> speech;
        // Where the remote console comes from. Left empty: its module, opened when it is first turned
        // on. Tests that link its code give its factory here.
        std::unique_ptr<remote::Module> (*remote)(remote::Console&) = nullptr;
        // Where the player and the engine come from: the sound module in the program, the sound code
        // itself where that is linked in. Taken where the outputs are made, so that each program gets
        // the one it links.
        snd::Backend* sound = &snd::programBackend();
    };

    explicit Application(QObject* parent = nullptr) : Application(Outputs{}, parent) {}
    explicit Application(Outputs outputs, QObject* parent = nullptr);
    ~Application() override;

    // Start-up: the cells blank, the options loaded hidden, the control panel shown and put at the
    // screen's bottom-right, the board at the top-left with its rounded shape, then the board shown.
    void start();

    // Shut-down after the quit question was answered Yes: timers stopped, the windows taken down and
    // the event loop left. Nothing of the program runs afterwards.
    void quit();
    bool hasEnded() const { return m_ended; }

    // The end of the session or a signal to end: the shut-down as after "Yes", without the question.
    // Asked during start-up, it runs when start-up is done, so that what is saved is what was loaded; a
    // message that start-up shows meanwhile is closed rather than left waiting for an answer.
    void endWithoutQuestion();

    // The console's key map for this run: a file named on the command line, or "" for the user's own
    // key file in the configuration folder. Read at the end of start-up.
    void setKeyMapFile(const QString& path) { m_keyMapFile = path; }
    ConsoleKeys* keys() const { return m_keys.get(); }

    // How the board is presented in this run (the command line's choices), over what the program's
    // settings keep. Applied at once; full screen when the board is first shown.
    void setBoardPresentation(const CommandLine::Board& board);
    BoardPresenter* presenter() const { return m_presenter.get(); }
    // The remote console: a phone's browser drives the console through a page this program serves.
    // Off until started; starting shows the window "リモート操作盤" with the address and a new pairing
    // code. `address` is an IP address in digits. Returns "" when it listens, or the message the user
    // was shown (and the program goes on without it) when `tell` is set: the port in use, or the
    // remote console's module missing or unusable.
    QString startRemote(const QString& address, quint16 port, bool tell = true);
    void stopRemote();
    // Starts it on the address and port of the program's INI ([Remote]); an address there that is not
    // an IP address is told, as a port in use is.
    QString startRemoteAsSet();
    remote::Server* remoteServer() const;
    remote::Window* remoteWindow() const;
    // The separate stop-name strip window, once it has been asked for (nullptr before).
    StripWindow* stripWindow() const { return m_stripWindow.get(); }

    // How the event loop is left (QCoreApplication::exit by default).
    void setExitHandler(std::function<void()> exit) { m_exit = std::move(exit); }

    Form1* board() const { return m_board.get(); }
    frmOption* options() const { return m_options.get(); }
    frmCtl* panel() const { return m_panel.get(); }
    DataIo& fares() { return m_fares; }
    mdlIniIo* settings() const { return m_ini.get(); }
    // The four channels where the sound code is linked in (tests); nullptr in the program, which has them
    // behind its sound module.
    mdlSndAPI* sound() const { return m_sound ? m_sound->channels() : nullptr; }
    mdlM_Tape* tape() const { return m_tape.get(); }

  private:
    void placeWindows();
    void addRemoteToBoardMenu();
    void wireSound(Outputs outputs);
    void loadKeys();
    void showStripWindow(bool shown);
    void keepStripPlace();

    DataIo m_fares;
    std::unique_ptr<Form1> m_board;
    std::unique_ptr<frmOption> m_options;
    std::unique_ptr<frmCtl> m_panel;
    std::unique_ptr<mdlIniIo> m_ini;
    std::unique_ptr<SoundPlayer> m_sound;
    std::unique_ptr<TapeOptions> m_tapeOptions;
    std::unique_ptr<mdlM_Tape> m_tape;
    std::unique_ptr<ConsoleKeys> m_keys;
    std::unique_ptr<BoardPresenter> m_presenter;
    std::unique_ptr<RemoteConsole> m_remoteConsole;
    std::unique_ptr<remote::Module> (*m_remoteFactory)(remote::Console&) = nullptr;
    std::unique_ptr<remote::Module> m_remote;
    std::unique_ptr<StripWindow> m_stripWindow;
    QString m_keyMapFile;
    std::function<void()> m_exit;
    bool m_ended = false;
    bool m_starting = false;
    bool m_endAsked = false;
};
