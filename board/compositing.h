#pragma once
// Whether the desktop composites its windows, so that a window's transparent pixels show what lies
// behind it. On X11 that is so while a compositing manager holds the screen's _NET_WM_CM_S<n>
// selection; a Wayland desktop always composites; other platforms (offscreen, framebuffers) never do.

#include <future>

class QScreen;

bool desktopComposites(const QScreen* screen = nullptr);

// The same question, asked when this is made and answered on a thread of its own: the window system's
// round trips run while the caller builds what needs no answer yet.
class CompositingQuery {
  public:
    CompositingQuery();
    // Waits for the answer where it is not in yet. Once only.
    bool answer();

  private:
    std::future<bool> m_answer;
    bool m_now = false;
};
