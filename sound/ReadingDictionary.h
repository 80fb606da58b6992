#pragma once
// The user's reading dictionary: a UTF-8 text file beside speech.ini (readings.txt), one
// "表記<TAB>よみ" per line, comments after #. Its words are replaced by their readings before the text
// reaches either synthesiser, the longest match first, so that 山田橋<TAB>ヤマダバシ fixes the name in
// every announcement. Lines that cannot be used are reported with the file and line and skipped.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace speech {

class ReadingDictionary {
  public:
    // A dictionary is a few hundred names; these bounds keep a wrong file from eating memory or time.
    static constexpr qsizetype kMaxFileBytes = 1024 * 1024;
    static constexpr qsizetype kMaxEntries = 20000;
    static constexpr qsizetype kMaxWordLength = 64;
    static constexpr qsizetype kMaxReadingLength = 256;

    // readings.txt in the user's configuration folder, beside speech.ini.
    static QString defaultPath();
    // What a new file starts with: how to write it, all in comments.
    static QByteArray headerText();

    // Reads the bytes of a dictionary file; `fileName` names it in the problems.
    static ReadingDictionary parse(const QByteArray& bytes, const QString& fileName);
    // Reads the file at `path`; a missing file is an empty dictionary without problems.
    static ReadingDictionary load(const QString& path);

    // `text` with every word of the dictionary replaced by its reading, the longest match first.
    QString apply(const QString& text) const;

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // "file:line: what is wrong", one per line that was skipped.
    const QStringList& problems() const { return m_problems; }

  private:
    void add(const QString& word, const QString& reading);

    // Words by their first character, the longest first.
    QHash<QChar, QList<std::pair<QString, QString>>> m_byFirst;
    qsizetype m_count = 0;
    QStringList m_problems;
};

} // namespace speech
