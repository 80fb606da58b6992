#pragma once
// Whether the desktop composites its windows, so that a window's transparent pixels show what lies
// behind it. On X11 that is so while a compositing manager holds the screen's _NET_WM_CM_S<n>
// selection; a Wayland desktop always composites; other platforms (offscreen, framebuffers) never do.

class QScreen;

bool desktopComposites(const QScreen* screen = nullptr);
