#pragma once
// The program's command line, declared in this one place. Without arguments the program starts exactly
// as it always has; every option that changes a run is listed here with its help text in Japanese and in
// English, and parsed before any window exists, so --help and --version need no display.

#include "companion/programsettings.h"

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    enum class Action {
        Run,              // start the program
        ShowHelp,         // print `text` on standard output, exit 0
        ShowVersion,      // print `text` on standard output, exit 0
        Fail,             // print `text` (the problem, then the help) on standard error, exit kUsageExit
        PrintReading,     // print the spoken reading of `value`, exit 0; no window
        PrintReadingFile, // print the spoken reading of each entry of the announcement file `value`
    };
    static constexpr int kUsageExit = 2;

    Action action = Action::Run;
    QString text;
    QString value; // --reading TEXT: the text; --reading-file FILE: the file

    // --keys FILE: the console's key map for this run, read from FILE instead of the user's key file.
    QString keyMapFile;

    // --remote [ADDRESS:]PORT: the remote console started for this run on that address (127.0.0.1
    // unless named) and port, whatever the program's INI says.
    bool remote = false;
    QString remoteAddress;
    quint16 remotePort = 0;
    // How the board is presented in this run, over what the program's settings keep (and never kept):
    // --board-scale S, --board-screen N (0-based), --fullscreen, --background NAME.
    struct Board {
        std::optional<ProgramSettings::Scale> scale;
        std::optional<int> screen;
        bool fullScreen = false;
        std::optional<ProgramSettings::Background> background;
    };
    Board board;
};

// `arguments` as main() receives them, the program's own path first. `japanese` chooses the language of
// every text printed.
CommandLine parseCommandLine(const QStringList& arguments, bool japanese);

// True when the user's locale (LC_ALL, LC_MESSAGES, LANG) is Japanese.
bool localeIsJapanese();

// The program's version, as the build's project declares it.
QString programVersion();
