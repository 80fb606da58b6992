/*
 * Turns the program's argument list into a CommandLine value that says what to do and, for an
 * ordinary run, which choices to apply. One table of options feeds both the Qt parser and the help
 * text, so the two agree on names and on which options take a value. Parsing runs in stages:
 * syntax, stray arguments, the value of each run option, then the choice of action, and the first
 * problem ends it with a Fail result. Nothing here prints or exits; messages are returned as text
 * in the language the caller picks.
 */
#include "app/commandline.h"

#include "remote/remoteendpoint.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <vector>

namespace {

// One option of the command line: its names, the name of its value ("" for a switch) and what it does.
struct OptionSpec {
    // Written without dashes: optionLabel adds them for the help, and QCommandLineOption expects
    // bare names.
    QStringList names;
    // Both are filled or both empty. The parser decides from valueEn alone whether the option
    // takes a value; valueJa only appears in the Japanese help.
    QString valueJa, valueEn;
    QString helpJa, helpEn;
};

// The rows are built on the first call and kept, and their order is the order of the help. A new
// row is accepted by the parser and listed at once, but has no effect until parseCommandLine reads
// it by name.
const std::vector<OptionSpec>& optionSpecs() {
    static const std::vector<OptionSpec> specs = {
        {{QStringLiteral("h"), QStringLiteral("help")},
         {},
         {},
         QStringLiteral("この説明を表示して終了します。"),
         QStringLiteral("Show this help and exit.")},
        {{QStringLiteral("v"), QStringLiteral("version")},
         {},
         {},
         QStringLiteral("版数を表示して終了します。"),
         QStringLiteral("Show the version and exit.")},
        {{QStringLiteral("reading")},
         QStringLiteral("文"),
         QStringLiteral("TEXT"),
         QStringLiteral("文を放送するときのよみをカタカナで表示して終了します。"),
         QStringLiteral("Print, in katakana, how the announcement voice reads TEXT, and exit.")},
        {{QStringLiteral("reading-file")},
         QStringLiteral("ファイル"),
         QStringLiteral("FILE"),
         QStringLiteral("放送用データ（*tp.csv）の一行ごとのよみを表示して終了します。"),
         QStringLiteral("Print the reading of each entry of an announcement file (*tp.csv), and exit.")},
        {{QStringLiteral("keys")},
         QStringLiteral("ファイル"),
         QStringLiteral("FILE"),
         QStringLiteral("集中操作盤のキー割り当てをこのファイルから読みます（ファイルは書き換えません）。"),
         QStringLiteral("Read the console's key map from FILE (the file is never written).")},
        {{QStringLiteral("remote")},
         QStringLiteral("[アドレス:]ポート"),
         QStringLiteral("[ADDRESS:]PORT"),
         QStringLiteral("リモート操作盤を始めます。スマートフォンなどのブラウザで集中操作盤を操作できます"
                        "（アドレスを省くと 127.0.0.1、このコンピュータからだけ）。"),
         QStringLiteral("Start the remote console: a phone's browser drives the console (the address is "
                        "127.0.0.1, this computer only, unless named).")},
        {{QStringLiteral("board-scale")},
         QStringLiteral("倍率"),
         QStringLiteral("S"),
         QStringLiteral("運賃表示器の表示倍率: 1, 1.5, 2, 3, 4, fit（画面に合わせる）。"),
         QStringLiteral("Draw the fare board at scale S: 1, 1.5, 2, 3, 4 or fit (to its screen).")},
        {{QStringLiteral("board-screen")},
         QStringLiteral("番号"),
         QStringLiteral("N"),
         QStringLiteral("全画面にする画面の番号（0 から）。"),
         QStringLiteral("Show the board full screen on screen N (counted from 0).")},
        {{QStringLiteral("fullscreen")},
         {},
         {},
         QStringLiteral("運賃表示器を全画面で表示します。"),
         QStringLiteral("Show the fare board full screen.")},
        {{QStringLiteral("background")},
         QStringLiteral("色"),
         QStringLiteral("NAME"),
         QStringLiteral("盤の周りの背景色: black, green, blue, magenta, transparent。"),
         QStringLiteral("The colour round the board: black, green, blue, magenta or transparent.")},
    };
    return specs;
}

// Gives the left column of the help: one-letter names get one dash, longer ones two, and the
// value's name follows if there is one. The results look like "-h, --help" and "--keys FILE".
QString optionLabel(const OptionSpec& spec, bool japanese) {
    QStringList names;
    for (const QString& n : spec.names)
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString label = names.join(QStringLiteral(", "));
    const QString value = japanese ? spec.valueJa : spec.valueEn;
    if (!value.isEmpty()) label += QLatin1Char(' ') + value;
    return label;
}

QString helpText(const QString& program, bool japanese) {
    QString out = japanese
                      ? QStringLiteral("使い方: %1 [オプション]\n"
                                       "路線バスの運賃表示器と集中操作盤のシミュレータです。\n"
                                       "オプションを付けずに起動すると、いつもどおり二つの窓を開きます。\n\n"
                                       "オプション:\n")
                            .arg(program)
                      : QStringLiteral("Usage: %1 [options]\n"
                                       "A simulator of a Japanese route bus's fare board and driver's "
                                       "console.\n"
                                       "Started without options it opens both windows as always.\n\n"
                                       "Options:\n")
                            .arg(program);
    // A first pass finds the longest label so that the second can pad the others to it. In English
    // that is "--remote [ADDRESS:]PORT" with 23 characters, so with two spaces on either side
    // every description starts after 27.
    int width = 0;
    for (const OptionSpec& spec : optionSpecs())
        width = std::max(width, int(optionLabel(spec, japanese).size()));
    for (const OptionSpec& spec : optionSpecs())
        out +=
            QStringLiteral("  %1  %2\n")
                .arg(optionLabel(spec, japanese).leftJustified(width), japanese ? spec.helpJa : spec.helpEn);
    return out;
}

} // namespace

// Asks for the system's locale, not one the program may have set as its default. The parsing below
// takes the language as an argument instead of calling this, so either language can be produced on
// any machine.
bool localeIsJapanese() {
    return QLocale::system().language() == QLocale::Japanese;
}

QString programVersion() {
    // FB_VERSION has to be defined as a plain string literal, because QStringLiteral works on
    // literals only.
    return QStringLiteral(FB_VERSION);
}

CommandLine parseCommandLine(const QStringList& arguments, bool japanese) {
    // The usual start names nothing: the program runs as it always has, without building the parser.
    if (arguments.size() <= 1) return CommandLine{};
    const QString program =
        arguments.isEmpty() ? QStringLiteral("731") : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    // Lets "-keys" mean "--keys"; in Qt's default mode it would be split into the switches k, e, y
    // and s.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec& spec : optionSpecs())
        parser.addOption(QCommandLineOption(spec.names, spec.helpEn, spec.valueEn));

    CommandLine result;
    // Fills the shared result and returns a copy, so each check can leave with "return fail(...)".
    // Choices read before the problem stay in it, so a caller must look at the action first. Both
    // texts go into one arg call, which keeps a "%1" typed by the user from being replaced.
    auto fail = [&](const QString& problem) {
        result.action = CommandLine::Action::Fail;
        result.text = QStringLiteral("%1: %2\n\n").arg(program, problem) + helpText(program, japanese);
        return result;
    };
    // parse, unlike process, reports an error by returning false instead of printing and ending
    // the program.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return fail(japanese ? QStringLiteral("知らないオプションです: %1").arg(unknown.first())
                                 : QStringLiteral("unknown option: %1").arg(unknown.first()));
        // Other syntax errors, such as "--keys" with no value after it, are told in Qt's wording
        // whatever `japanese` says.
        return fail(parser.errorText());
    }
    // Catches a value given to a switch, as in "--fullscreen 1", and unquoted text, as in
    // "--reading two words", where "words" is left over.
    if (!parser.positionalArguments().isEmpty())
        return fail(
            japanese ? QStringLiteral("余分な引数です: %1").arg(parser.positionalArguments().first())
                     : QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

    // Empty without --keys, which Application::setKeyMapFile takes as the user's own key file. Of
    // a repeated option, value gives the last.
    result.keyMapFile = parser.value(QStringLiteral("keys"));
    if (parser.isSet(QStringLiteral("remote"))) {
        const QString spec = parser.value(QStringLiteral("remote"));
        QString address;
        uint16_t port = 0;
        if (!remote::parseEndpoint(spec, &address, &port))
            return fail(
                japanese ? QStringLiteral("--remote の値が読めません: %1（例: 8731、0.0.0.0:8731）").arg(spec)
                         : QStringLiteral("cannot read the value of --remote: %1 (for example 8731 or "
                                          "0.0.0.0:8731)")
                               .arg(spec));
        result.remote = true;
        result.remoteAddress = address;
        result.remotePort = port;
    }
    // The board's presentation for this run; a value that names nothing is the user's mistake.
    const auto badValue = [&](const QString& option, const QString& value, const QString& allowed) {
        return fail(japanese
                        ? QStringLiteral("--%1 の値が正しくありません: %2（%3）").arg(option, value, allowed)
                        : QStringLiteral("bad value for --%1: %2 (%3)").arg(option, value, allowed));
    };
    if (parser.isSet(QStringLiteral("board-scale"))) {
        ProgramSettings::Scale scale;
        const QString value = parser.value(QStringLiteral("board-scale"));
        if (!ProgramSettings::scaleFromName(value, &scale))
            return badValue(QStringLiteral("board-scale"), value, QStringLiteral("1, 1.5, 2, 3, 4, fit"));
        // Set only when the option was given: Application::setBoardPresentation leaves the current
        // scale alone otherwise. The screen and the background work the same way.
        result.board.scale = scale;
    }
    if (parser.isSet(QStringLiteral("board-screen"))) {
        const QString value = parser.value(QStringLiteral("board-screen"));
        bool ok = false;
        // Spaces round the number are accepted; "", "2.5", "-1" and "64" are refused. Whether such
        // a screen is connected is not checked here.
        const int screen = value.trimmed().toInt(&ok);
        if (!ok || screen < 0 || screen > 63)
            return badValue(QStringLiteral("board-screen"), value,
                            japanese ? QStringLiteral("0 から 63") : QStringLiteral("0 to 63"));
        result.board.screen = screen;
    }
    // False means "not asked for": setBoardPresentation only ever turns full screen on, so a kept
    // full-screen setting survives a start without the switch.
    result.board.fullScreen = parser.isSet(QStringLiteral("fullscreen"));
    if (parser.isSet(QStringLiteral("background"))) {
        ProgramSettings::Background background;
        const QString value = parser.value(QStringLiteral("background"));
        if (!ProgramSettings::backgroundFromName(value, &background))
            return badValue(QStringLiteral("background"), value,
                            QStringLiteral("black, green, blue, magenta, transparent"));
        result.board.background = background;
    }
    // One action is chosen, the earlier test winning: "--version --help" shows the help. The
    // values above are checked first, so "--help --board-screen 99" fails instead of showing it.
    // With none of the four, the action keeps its initial value.
    if (parser.isSet(QStringLiteral("help"))) {
        result.action = CommandLine::Action::ShowHelp;
        result.text = helpText(program, japanese);
    } else if (parser.isSet(QStringLiteral("version"))) {
        result.action = CommandLine::Action::ShowVersion;
        result.text = QStringLiteral("%1 %2\n").arg(program, programVersion());
    } else if (parser.isSet(QStringLiteral("reading"))) {
        // Chosen by the option's presence, not its text, so an empty TEXT still selects this
        // action, with an empty value.
        result.action = CommandLine::Action::PrintReading;
        result.value = parser.value(QStringLiteral("reading"));
    } else if (parser.isSet(QStringLiteral("reading-file"))) {
        result.action = CommandLine::Action::PrintReadingFile;
        result.value = parser.value(QStringLiteral("reading-file"));
    }
    return result;
}
