#include "app/Application.h"
#include "app/commandline.h"
#include "app/endsignals.h"
#include "app/frmCtl.h"
#include "app/paintreport.h"
#include "board/Form1.h"
#include "companion/fontload.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "companion/programsettings.h"
#include "sound/SpeechChoice.h"
#include "sound/SpeechEngine.h"
#include "sound/soundbackend.h"
#include "sound/tapefile.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {
QStringList argumentList(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

// Every byte, a NUL of a damaged announcement file too: the lines after it are not lost.
void print(FILE* to, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

// --reading and --reading-file: the readings the announcement voice speaks, without any window.
int printReadings(int argc, char** argv, const CommandLine& command, bool japanese) {
    QCoreApplication core(argc, argv);
    QStringList texts;
    if (command.action == CommandLine::Action::PrintReadingFile) {
        const tapefile::TapeFile file = tapefile::readTape(command.value);
        if (!file.ok()) {
            print(stderr, QStringLiteral("%1: %2\n").arg(command.value, file.message));
            return 1;
        }
        for (const TapeEntry& entry : file.entries)
            texts << entry.Text;
    } else {
        texts << command.value;
    }
    QStringList problems;
    const QStringList readings = speechReadings(texts, {}, &problems);
    for (const QString& problem : problems)
        print(stderr, problem + u'\n');
    // Nothing to say at all comes from a missing synthesiser, or from a text of nothing but marks that no
    // voice says (★★★); only the first is a failure.
    if (readings.join(QString()).isEmpty() && !texts.join(QString()).trimmed().isEmpty() &&
        !speech::synthCanStart(SpeechSettings::load(speech::settingsPath({})))) {
        print(stderr, japanese ? QStringLiteral("使用できる音声合成がありません\n")
                               : QStringLiteral("no speech synthesiser is available\n"));
        return 1;
    }
    if (command.action == CommandLine::Action::PrintReading) {
        print(stdout, readings.value(0) + u'\n');
        return 0;
    }
    // One line per entry of the file: its line number, its text and its reading.
    for (qsizetype i = 0; i < texts.size(); ++i)
        print(stdout, QStringLiteral("%1\t%2\t%3\n").arg(i + 1).arg(texts[i], readings.value(i)));
    return 0;
}
// The remote console starts when the command line names it, or else when the program's INI has it on.
void startRemoteIfAsked(Application& program, const CommandLine& command) {
    if (command.remote)
        program.startRemote(command.remoteAddress, command.remotePort);
    else if (ProgramSettings::load(platform::programIniPath()).remote.enabled)
        program.startRemoteAsSet();
}
} // namespace

int main(int argc, char** argv) {
    // The command line is read before any window exists, so --help and --version need no display.
    const bool japanese = localeIsJapanese();
    const CommandLine command = parseCommandLine(argumentList(argc, argv), japanese);
    switch (command.action) {
    case CommandLine::Action::PrintReading:
    case CommandLine::Action::PrintReadingFile:
        return printReadings(argc, argv, command, japanese);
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

    // Under a file size limit (ulimit -f) a write past it must fail with EFBIG, which the settings' save
    // reports as a full disk, rather than end the process by SIGXFSZ: at the save at exit, or already at
    // start-up, where the sound output sets up its shared memory. Set before any thread or child exists.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before any thread exists: which sound output answers is found out in a child process.
    snd::programBackend().probeOutputInChild();
    // The fonts load while the toolkit starts and the windows build what needs none (the controls, the
    // board's labels and cells); the board's picture and the captions measured ahead wait for them.
    FontLoad fonts;
    QApplication app(argc, argv);
    fonts.toolkitStarted();
    // Only the control panel's quit question ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The program speaks Japanese throughout: the toolkit's own buttons and dialogs too (はい / いいえ).
    QTranslator toolkit;
    if (toolkit.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkit);
    Application program;
    program.setKeyMapFile(command.keyMapFile);
    program.setBoardPresentation(command.board);
    // Logout, shutdown, a terminal's Ctrl+C and the end of the desktop session find nobody to answer the
    // quit question: the shut-down runs as after "Yes", settings saved, and the program exits 0.
    endsignals::install(&program, [&program] { program.endWithoutQuestion(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &program,
                     [&program](QSessionManager&) { program.endWithoutQuestion(); });
    // For start-up measurements: a line on standard output once both windows are first on screen.
    std::unique_ptr<PaintReport> painted;
    if (qEnvironmentVariableIsSet("FB_REPORT_PAINTED"))
        painted = std::make_unique<PaintReport>(QList<QWidget*>{program.board(), program.panel()});
    program.start();
    // Ended as start-up finished (a signal taken meanwhile): the event loop is not entered.
    if (program.hasEnded()) return 0;
    // Start-up needs no font until the windows' first paints, which the event loop runs: the fonts have
    // loaded meanwhile, or are waited for here rather than loaded a second time.
    FontLoad::waitUntilLoaded();
    startRemoteIfAsked(program, command);
    // Ended while the remote console's message waited (a signal meanwhile): its loop was left, and an
    // event loop entered now would run on with every window gone.
    if (program.hasEnded()) return 0;
    return QApplication::exec();
}
