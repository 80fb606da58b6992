#include "board/compositing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

bool x11Composites(xcb_connection_t* connection, int screenNumber) {
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false; // nobody ever took the selection
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// Where the answer needs no X server, that answer; otherwise the display's connection, which may be used
// from any thread.
struct Platform {
    bool composites = false;
    xcb_connection_t* connection = nullptr;
};

Platform platformAnswer() {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) return {true, nullptr};
    if (platform != QLatin1String("xcb")) return {};
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return {};
    return {false, x11->connection()};
#else
    return {};
#endif
}

// Every screen of one X display shares its default screen's compositor in practice (Xinerama and RandR
// show all monitors as one X screen).
int screenNumber() {
    int number = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        const QByteArray d(display);
        const int dot = d.lastIndexOf('.'), colon = d.lastIndexOf(':');
        if (dot > colon && colon >= 0) number = d.mid(dot + 1).toInt();
    }
    return number;
}

} // namespace

bool desktopComposites(const QScreen*) {
    const Platform platform = platformAnswer();
    return platform.connection ? x11Composites(platform.connection, screenNumber()) : platform.composites;
}

CompositingQuery::CompositingQuery() {
    const Platform platform = platformAnswer();
    if (!platform.connection) {
        m_now = platform.composites;
        return;
    }
    m_answer = std::async(std::launch::async, [connection = platform.connection, number = screenNumber()] {
        return x11Composites(connection, number);
    });
}

bool CompositingQuery::answer() {
    return m_answer.valid() ? m_answer.get() : m_now;
}
