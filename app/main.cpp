#include "app/Application.h"
#include "app/commandline.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace {
QStringList argumentList(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}
} // namespace

int main(int argc, char** argv) {
    // The command line is read before any window exists, so --help and --version need no display.
    const CommandLine command = parseCommandLine(argumentList(argc, argv), localeIsJapanese());
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
        std::fputs(command.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Fail:
        std::fputs(command.text.toLocal8Bit().constData(), stderr);
        return CommandLine::kUsageExit;
    case CommandLine::Action::Run:
        break;
    }

    QApplication app(argc, argv);
    // Only the control panel's quit question ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The program speaks Japanese throughout: the toolkit's own buttons and dialogs too (はい / いいえ).
    QTranslator toolkit;
    if (toolkit.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkit);
    Application program;
    program.setKeyMapFile(command.keyMapFile);
    program.start();
    return QApplication::exec();
}
