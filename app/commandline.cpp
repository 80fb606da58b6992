#include "app/commandline.h"

#include "remote/remoteendpoint.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <vector>

namespace {

// One option of the command line: its names, the name of its value ("" for a switch) and what it does.
struct OptionSpec {
    QStringList names;
    QString valueJa, valueEn;
    QString helpJa, helpEn;
};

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
    };
    return specs;
}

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

bool localeIsJapanese() {
    return QLocale::system().language() == QLocale::Japanese;
}

QString programVersion() {
    return QStringLiteral(FB_VERSION);
}

CommandLine parseCommandLine(const QStringList& arguments, bool japanese) {
    const QString program =
        arguments.isEmpty() ? QStringLiteral("731") : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec& spec : optionSpecs())
        parser.addOption(QCommandLineOption(spec.names, spec.helpEn, spec.valueEn));

    CommandLine result;
    auto fail = [&](const QString& problem) {
        result.action = CommandLine::Action::Fail;
        result.text = QStringLiteral("%1: %2\n\n").arg(program, problem) + helpText(program, japanese);
        return result;
    };
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return fail(japanese ? QStringLiteral("知らないオプションです: %1").arg(unknown.first())
                                 : QStringLiteral("unknown option: %1").arg(unknown.first()));
        return fail(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(
            japanese ? QStringLiteral("余分な引数です: %1").arg(parser.positionalArguments().first())
                     : QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

    result.keyMapFile = parser.value(QStringLiteral("keys"));
    if (parser.isSet(QStringLiteral("remote"))) {
        const QString spec = parser.value(QStringLiteral("remote"));
        QHostAddress address;
        uint16_t port = 0;
        if (!remote::parseEndpoint(spec, &address, &port))
            return fail(
                japanese ? QStringLiteral("--remote の値が読めません: %1（例: 8731、0.0.0.0:8731）").arg(spec)
                         : QStringLiteral("cannot read the value of --remote: %1 (for example 8731 or "
                                          "0.0.0.0:8731)")
                               .arg(spec));
        result.remote = true;
        result.remoteAddress = address.toString();
        result.remotePort = port;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        result.action = CommandLine::Action::ShowHelp;
        result.text = helpText(program, japanese);
    } else if (parser.isSet(QStringLiteral("version"))) {
        result.action = CommandLine::Action::ShowVersion;
        result.text = QStringLiteral("%1 %2\n").arg(program, programVersion());
    } else if (parser.isSet(QStringLiteral("reading"))) {
        result.action = CommandLine::Action::PrintReading;
        result.value = parser.value(QStringLiteral("reading"));
    } else if (parser.isSet(QStringLiteral("reading-file"))) {
        result.action = CommandLine::Action::PrintReadingFile;
        result.value = parser.value(QStringLiteral("reading-file"));
    }
    return result;
}
