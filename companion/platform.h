#pragma once
// Small platform helpers shared by every window: twips and pixels, paths, the executable, pauses.

#include <QEventLoop>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>

namespace platform {

// 15 twips per pixel (96 dots per inch); Qt's device-independent pixels make HiDPI scale everything.
constexpr int kTwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}
constexpr int pixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// A folder counts as ending in a separator when it ends in "/" or "\" (a trailing "\" becomes "/");
// "/" is appended otherwise.
// An empty folder stays empty (the current folder).
QString withSeparator(const QString& folder);

// Runs `loop` as the program's blocking pauses do (the lamp test, a sound played to its end): the windows
// keep painting while user input waits until the pause is over. Input held meanwhile (a click, a close
// request) is taken as soon as the handler that paused returns, not only at the next mouse move.
void runWithoutInput(QEventLoop& loop);

// "Process pending events" inside a handler: what was drawn reaches the screen; clicks wait until the
// handler is done, and are taken as soon as it returns.
void processPaintEvents();

// True while one of the two above runs: input from outside the window system (the remote console) must
// wait for its end, as the window system's input does.
bool inputHeld();
// Runs `run` once input is taken again: at once when nothing holds it, else as soon as the handler that
// paused has returned. Nothing runs when `context` is gone by then.
void whenInputTaken(QObject* context, std::function<void()> run);

// The executable's base name ("731"), the model number.
QString exeBaseName();
// The folder that holds the executable, ending in "/".
QString exeFolder();

// Finds `name` in `folder` without regard to case when no file of exactly that name exists there.
// Returns the path to use: the exact path when it exists or nothing matches.
QString findCaseInsensitive(const QString& folder, const QString& name);

// The program's own settings beyond the settings file (how the board is presented, the remote
// console): fareboard.ini in the user's configuration folder, one group per feature ([Board],
// [Remote]). The settings file itself never holds them, so it stays as every other copy reads it.
QString programIniPath();

} // namespace platform

namespace platform {

// A window position kept in twips. Pixels are coarser than twips, so a position set in twips reads back
// exactly as long as the window has not moved since; after a move it reads from the pixels.
class TwipsPlace {
  public:
    QPoint toPixels(int32_t left, int32_t top) {
        m_left = left;
        m_top = top;
        m_pixels = QPoint(twipsToPixels(left), twipsToPixels(top));
        m_set = true;
        return m_pixels;
    }
    void fromPixels(const QPoint& now, int32_t& left, int32_t& top) const {
        if (m_set && now == m_pixels) {
            left = m_left;
            top = m_top;
            return;
        }
        left = pixelsToTwips(now.x());
        top = pixelsToTwips(now.y());
    }

  private:
    int32_t m_left = 0, m_top = 0;
    QPoint m_pixels;
    bool m_set = false;
};

} // namespace platform
