#include "app/keymap.h"

#include "companion/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QStandardPaths>

namespace {

// A key file is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxKeyFileBytes = 64 * 1024;

struct ActionSpec {
    ConsoleKey action;
    const char* name;
    const char* keys; // the defaults, separated by spaces
    const char* what; // the console button, for the file's comments
};

const ActionSpec kActions[kConsoleKeyCount] = {
    {ConsoleKey::Digit0, "Digit0", "0", "0"},
    {ConsoleKey::Digit1, "Digit1", "1", "1"},
    {ConsoleKey::Digit2, "Digit2", "2", "2"},
    {ConsoleKey::Digit3, "Digit3", "3", "3"},
    {ConsoleKey::Digit4, "Digit4", "4", "4"},
    {ConsoleKey::Digit5, "Digit5", "5", "5"},
    {ConsoleKey::Digit6, "Digit6", "6", "6"},
    {ConsoleKey::Digit7, "Digit7", "7", "7"},
    {ConsoleKey::Digit8, "Digit8", "8", "8"},
    {ConsoleKey::Digit9, "Digit9", "9", "9"},
    {ConsoleKey::Route, "Route", "/ R", "系統"},
    {ConsoleKey::Section, "Section", "* S", "区間"},
    {ConsoleKey::Reset, "Reset", "Return Enter", "リセット"},
    {ConsoleKey::DataForward, "DataForward", "+ Right PgDown", "データ送り"},
    {ConsoleKey::DataBack, "DataBack", "- Left PgUp", "データ戻し"},
    {ConsoleKey::TapeNext, "TapeNext", "Space", "音合 送り"},
    {ConsoleKey::TapeBack, "TapeBack", "Backspace", "音合 戻し"},
    {ConsoleKey::TapeStop, "TapeStop", ". Num+Del", "音合 ■"},
    {ConsoleKey::BacklightOff, "BacklightOff", "F5", "バックライト OFF"},
    {ConsoleKey::BacklightOn1, "BacklightOn1", "F6", "バックライト ON1"},
    {ConsoleKey::BacklightOn2, "BacklightOn2", "F7", "バックライト ON2"},
    {ConsoleKey::LateNight, "LateNight", "N", "深夜料金"},
    {ConsoleKey::DisplayClear, "DisplayClear", "Del C", "表示消去"},
    {ConsoleKey::Preview, "Preview", "P", ">>（整理券プレビュー）"},
};

const QString kSection = QStringLiteral("Keys");

std::optional<QKeyCombination> parseKey(const QString& name) {
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    if (sequence.count() != 1) return std::nullopt;
    const QKeyCombination key = sequence[0];
    if (key.key() == Qt::Key_unknown || key.key() == 0) return std::nullopt;
    return key;
}

// A name from the file as a message quotes it: a long one is cut short.
QString quoted(const QString& name) {
    constexpr qsizetype kMaxQuoted = 40;
    return name.size() <= kMaxQuoted ? name : name.left(kMaxQuoted - 1) + QChar(0x2026);
}

QStringList splitKeys(const QString& value) {
    return value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

QString KeyMap::actionName(ConsoleKey action) {
    return QString::fromLatin1(kActions[int(action)].name);
}

std::optional<ConsoleKey> KeyMap::actionFromName(const QString& name) {
    for (const ActionSpec& spec : kActions)
        if (name.compare(QLatin1String(spec.name), Qt::CaseInsensitive) == 0) return spec.action;
    return std::nullopt;
}

void KeyMap::bind(QKeyCombination key, ConsoleKey action) {
    // A key names one action: the last line that names it wins.
    if (const auto old = m_actions.constFind(key.toCombined()); old != m_actions.cend())
        m_keys[int(*old)].removeAll(key);
    m_actions.insert(key.toCombined(), action);
    m_keys[int(action)].append(key);
}

KeyMap KeyMap::defaults() {
    KeyMap map;
    for (const ActionSpec& spec : kActions)
        for (const QString& name : splitKeys(QString::fromLatin1(spec.keys)))
            if (const auto key = parseKey(name)) map.bind(*key, spec.action);
    return map;
}

QByteArray KeyMap::defaultFileText() {
    QString text = QStringLiteral(
        "# 集中操作盤のキー割り当て（運賃表示器シミュレータ）\n"
        "# 一行に「動作 = キー キー …」と書きます。キーは空白で区切り、名前は Qt の書き方です\n"
        "# （0〜9, A〜Z, Return, Enter, Space, Backspace, Del, Left, Right, PgUp, PgDown, F1〜F12,\n"
        "# テンキーだけのキーは Num+ を付けて Num+0, Num+Del など）。テンキーのキーは、Num+ で\n"
        "# 割り当てていなければ同じ名前のキーと同じ動作になります。行を消した動作はキーなしになります。\n"
        "# Keys of the driver's console: one \"action = key key ...\" per line, Qt key names.\n"
        "\n[Keys]\n");
    for (const ActionSpec& spec : kActions)
        text += QStringLiteral("%1 = %2\n")
                    .arg(QString::fromLatin1(spec.name).leftJustified(12), QString::fromLatin1(spec.keys));
    // The comments name each button; written apart so the lines above stay easy to read.
    text += QStringLiteral("\n# 動作の名前: ");
    QStringList names;
    for (const ActionSpec& spec : kActions)
        names << QStringLiteral("%1 %2").arg(QString::fromLatin1(spec.name), QString::fromUtf8(spec.what));
    text += names.join(QStringLiteral(" / ")) + QLatin1Char('\n');
    return text.toUtf8();
}

KeyMap KeyMap::parse(const QByteArray& bytes, QList<KeyMapProblem>* problems) {
    KeyMap map;
    auto problem = [problems](int line, const QString& text) {
        if (problems) problems->append({line, text});
    };
    QString content = QString::fromUtf8(bytes);
    if (content.startsWith(QChar(0xFEFF))) content.remove(0, 1);
    const QStringList lines = content.split(QLatin1Char('\n'));
    bool inKeys = false;
    bool keysSeen = false;
    bool othersSeen = false; // lines outside [Keys], which are not used
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inKeys = line.mid(1, line.size() - 2).trimmed().compare(kSection, Qt::CaseInsensitive) == 0;
            keysSeen = keysSeen || inKeys;
            continue;
        }
        if (!inKeys) {
            othersSeen = true;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            problem(lineNo, QStringLiteral("「動作 = キー」の形ではありません"));
            continue;
        }
        const QString name = line.left(eq).trimmed();
        const auto action = actionFromName(name);
        if (!action) {
            problem(lineNo, QStringLiteral("動作「%1」はありません").arg(quoted(name)));
            continue;
        }
        for (const QString& keyName : splitKeys(line.mid(eq + 1))) {
            if (const auto key = parseKey(keyName))
                map.bind(*key, *action);
            else
                problem(lineNo, QStringLiteral("キー「%1」は読めません").arg(quoted(keyName)));
        }
    }
    // A file with lines but no [Keys] (one written without its heading, or not a key file at all)
    // leaves every button without a key: that is said, not left for the user to find out.
    if (!keysSeen && othersSeen)
        problem(0, QStringLiteral("「[Keys]」の行がないので、キーは一つも割り当てられません"));
    return map;
}

std::optional<ConsoleKey> KeyMap::action(QKeyCombination key) const {
    // Only Shift and the keypad are looked past: Ctrl+R is not R.
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    const Qt::KeyboardModifiers tries[] = {mods, mods & ~Qt::KeypadModifier,
                                           mods & ~(Qt::KeypadModifier | Qt::ShiftModifier)};
    for (Qt::KeyboardModifiers m : tries) {
        const auto found = m_actions.constFind(QKeyCombination(m, key.key()).toCombined());
        if (found != m_actions.cend()) return *found;
    }
    return std::nullopt;
}

QStringList KeyMap::keysOf(ConsoleKey action) const {
    QStringList names;
    for (const QKeyCombination& key : m_keys[int(action)])
        names << QKeySequence(key).toString(QKeySequence::NativeText);
    return names;
}

QString defaultKeyMapPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/keys.ini");
}

LoadedKeyMap loadKeyMap(const QString& path) {
    LoadedKeyMap loaded;
    const bool named = !path.isEmpty();
    loaded.file = named ? path : defaultKeyMapPath();
    if (!named && !QFileInfo::exists(loaded.file)) {
        // The first use writes the defaults, so the user has a file to edit; a failure to write leaves
        // the defaults in force and nothing to report.
        QDir().mkpath(QFileInfo(loaded.file).absolutePath());
        safefile::writeWhole(loaded.file, KeyMap::defaultFileText());
        loaded.map = KeyMap::defaults();
        return loaded;
    }
    QByteArray bytes;
    // Only a plain file is read, and only so far: a pipe or a device named here must not hold the program.
    if (safefile::readBounded(loaded.file, kMaxKeyFileBytes, &bytes) != 0) {
        loaded.problems.append({0, QStringLiteral("ファイルが読めません")});
        loaded.map = KeyMap::defaults();
        return loaded;
    }
    loaded.map = KeyMap::parse(bytes, &loaded.problems);
    return loaded;
}
