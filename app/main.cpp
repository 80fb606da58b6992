#include "app/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Only the control panel's quit question ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The program speaks Japanese throughout: the toolkit's own buttons and dialogs too (はい / いいえ).
    QTranslator toolkit;
    if (toolkit.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkit);
    Application program;
    program.start();
    return QApplication::exec();
}
