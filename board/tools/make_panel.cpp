// Writes the board's built-in panel picture as a PNG, drawn as the board draws it at run time:
//   make_panel board/panel.png [SCALE]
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
    bool scaleOk = true;
    const double scale = argc == 3 ? QString::fromLocal8Bit(argv[2]).toDouble(&scaleOk) : 1.0;
    if (argc < 2 || argc > 3 || !scaleOk || scale < 0.25 || scale > 8) {
        err << "usage: make_panel OUTPUT.png [SCALE (0.25 to 8)]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!panel::drawBuiltInPanel(scale).save(out, "PNG")) {
        err << "make_panel: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
