// Writes the board's built-in panel picture as a PNG, drawn as the board draws it at run time:
//   make_panel board/panel.png
// The PNG in the tree is the reference the board's drawing is checked against, and a picture for the
// documentation; the board itself no longer reads it.
#include "board/paneldrawing.h"

#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: make_panel OUTPUT.png\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!panel::drawBuiltInPanel().save(out, "PNG")) {
        err << "make_panel: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
