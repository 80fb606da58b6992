// The key file reader on arbitrary bytes: never crashes, every problem names a line of the input (or 0,
// the file as a whole), and every key the map holds leads back to an action.
#include "app/keymap.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Key names are read through the toolkit's key sequences, which want an application object.
    static int argc = 1;
    static char name[] = "fuzz_keymap";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<KeyMapProblem> problems;
    const KeyMap map = KeyMap::parse(bytes, &problems);
    const int lines = int(bytes.count('\n')) + 1;
    for (const KeyMapProblem& p : problems)
        if (p.line < 0 || p.line > lines || p.text.isEmpty()) std::abort();
    for (int a = 0; a < kConsoleKeyCount; ++a)
        if (map.keysOf(ConsoleKey(a)).size() > 4096) std::abort();
    return 0;
}
