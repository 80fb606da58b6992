#pragma once
// The fonts made ready while the program starts, on a thread of their own: the font configuration is
// read at once (its files parsed, its caches opened: most of the wait, and it needs no toolkit), the
// toolkit's font database is filled as soon as the application object exists, and then the code page's
// tables are built. The database is filled once, by that thread: whoever needs a font before then waits
// for it (waitUntilLoaded) rather than filling the database itself, which would read the configuration
// a second time alongside the first and hold the database's lock while doing so.

#include <thread>

class FontLoad {
  public:
    // Starts reading the font configuration. One at a time per process.
    FontLoad();
    // Waits for the thread; a database never begun (no application object came) is not filled.
    ~FontLoad();
    FontLoad(const FontLoad&) = delete;
    FontLoad& operator=(const FontLoad&) = delete;

    // The application object exists: the database is filled now.
    void toolkitStarted();

    // Returns once the font database is filled; at once where no loading is under way (a program or a
    // test that began none) or where it is done.
    static void waitUntilLoaded();

  private:
    std::thread m_thread;
};
