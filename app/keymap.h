#pragma once
// The keys that drive the console: which key does what a console button does. The map is read from a
// small text file of the user's (keys.ini in the user's configuration folder, written with the defaults
// on first use) or from a file named on the command line; the defaults suit a USB numeric keypad first.
// Plain code without windows: the console's key handler asks it, tests read files through it.

#include <QByteArray>
#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class ConsoleKey {
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Route,        // 系統
    Section,      // 区間
    Reset,        // リセット
    DataForward,  // データ送り
    DataBack,     // データ戻し
    TapeNext,     // 送り
    TapeBack,     // 戻し
    TapeStop,     // ■
    BacklightOff, // OFF
    BacklightOn1, // ON1
    BacklightOn2, // ON2
    LateNight,    // 深夜料金
    DisplayClear, // 表示消去
    Preview,      // >>
};
constexpr int kConsoleKeyCount = int(ConsoleKey::Preview) + 1;

// A line of a key file that was not used, and why; line 0 for the file as a whole (one without [Keys]).
struct KeyMapProblem {
    int line = 0;
    QString text;
};

class KeyMap {
  public:
    // The map when the user has set nothing.
    static KeyMap defaults();
    // The text of a key file that holds the defaults, with comments on how to change it.
    static QByteArray defaultFileText();
    // Reads a key file's text (UTF-8). Lines of [Keys] that cannot be used are skipped and listed in
    // `problems`, and a file with lines but no [Keys] at all is one problem; actions the file does not
    // name keep no key.
    static KeyMap parse(const QByteArray& text, QList<KeyMapProblem>* problems);

    // The action of a key press, if any. A key on the numeric keypad, or one typed with Shift, that is
    // not mapped as such does what the same key does without it ("+" on the keypad is "+").
    std::optional<ConsoleKey> action(QKeyCombination key) const;
    // The keys of an action as the user reads them ("R", "/").
    QStringList keysOf(ConsoleKey action) const;

    // The name of an action in a key file ("Digit0", "Route", …), and back.
    static QString actionName(ConsoleKey action);
    static std::optional<ConsoleKey> actionFromName(const QString& name);

  private:
    void bind(QKeyCombination key, ConsoleKey action);
    QHash<int, ConsoleKey> m_actions; // key combination as int
    QList<QKeyCombination> m_keys[kConsoleKeyCount];
};

// The key file in the user's configuration folder.
QString defaultKeyMapPath();

// The map to use: from `path` when given (a file named on the command line, never written), else from
// the user's key file, which is written with the defaults when it does not exist yet. Problems come
// back with the file's name; a missing or unreadable named file is one problem.
struct LoadedKeyMap {
    KeyMap map;
    QString file;
    QList<KeyMapProblem> problems;
};
LoadedKeyMap loadKeyMap(const QString& path = QString());
