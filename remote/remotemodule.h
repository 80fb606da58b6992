#pragma once
// The remote console as the program sees it: a module of its own (fareboard-remote.so) that the program
// opens only when the remote console is first turned on, so that a run without it never loads the
// network libraries. This header is all the two sides share: the console the server drives, the module's
// few operations and the two C functions the program looks up. It names nothing of the network.

#include "remote/remoteprotocol.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace remote {

class Server;
class Window;

inline const QString kWindowTitle = QStringLiteral("リモート操作盤");

// What the server drives: the program's console. The application implements it over the console's own
// buttons, so that a press is a click.
class Console {
  public:
    virtual ~Console() = default;
    // Clicks the key's button now; false when it would take no click (nothing was done then).
    virtual bool press(const QString& key) = 0;
    // What the page shows, read from the console now.
    virtual State state() = 0;
    // True while the program is inside one of its blocking pauses (the lamp test, a sound played to its
    // end): a press must wait for its end, as a click does.
    virtual bool inputHeld() = 0;
    // Runs `run` once the pause is over (at once when there is none); nothing when `context` is gone.
    virtual void whenInputTaken(QObject* context, std::function<void()> run) = 0;
};

// The remote console while it is on: its server and, once listening, its window.
class Module {
  public:
    virtual ~Module() = default;
    // Listens on `address` (an IP address in digits, as parseEndpoint gives it) with a new pairing code.
    // Returns "" when listening, or the message the user is to read.
    virtual QString listen(const QString& address, quint16 port) = 0;
    // Shows the window "リモート操作盤" with the page's addresses and the pairing code.
    virtual void showWindow() = 0;
    // Ends every connection and takes the window down: no page presses anything any more.
    virtual void close() = 0;
    virtual Server* server() = 0;
    virtual Window* window() = 0; // nullptr while no window is shown
};

// The module's server and window over `console`, which outlives it.
std::unique_ptr<Module> createModule(Console& console);

} // namespace remote

// What the module file exports, looked up by these names. The tag names the build the module belongs
// to; the program opens only a module whose tag is its own, since the two share these classes' layout.
#define FB_REMOTE_TAG_FUNCTION "fareboard_remote_tag"
#define FB_REMOTE_CREATE_FUNCTION "fareboard_remote_create"
#define FB_REMOTE_MODULE_FILE "fareboard-remote.so"
// Raised whenever the classes above change their virtual functions or State its fields.
#define FB_REMOTE_INTERFACE "1"
#define FB_REMOTE_TAG(version)                                                                               \
    "fareboard-remote interface " FB_REMOTE_INTERFACE " program " version " Qt " QT_VERSION_STR              \
    " " __VERSION__

using FbRemoteTagFunction = const char* (*)();
using FbRemoteCreateFunction = remote::Module* (*)(remote::Console*);
