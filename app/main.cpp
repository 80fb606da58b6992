#include "app/Application.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Only the control panel's quit question ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    Application program;
    program.start();
    return QApplication::exec();
}
