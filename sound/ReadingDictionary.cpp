/*
 * Replaces words in a text with readings taken from a user-editable file. Loading fetches the
 * bytes under a size bound, and parsing turns each line into an entry or a numbered problem, so a
 * bad line does not spoil the others. Entries are grouped by their first character and each group
 * is sorted longest first once parsing ends. Substitution relies on that order, because it takes
 * the first entry that matches.
 */
#include "sound/ReadingDictionary.h"

#include "companion/runtimeerror.h"
#include "companion/safefile.h"

#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>

namespace speech {

// Only names the place; the folder need not exist yet.
QString ReadingDictionary::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/readings.txt");
}

// Every line is a comment, so this text parses to an empty dictionary without problems. Removing
// the "#" before the example makes it a real entry.
QByteArray ReadingDictionary::headerText() {
    return QStringLiteral("# 読み方の辞書（UTF-8）。一行に一語、表記とよみをタブで区切って書きます。\n"
                          "# よみはカタカナかひらがなで。# から後は注釈です。長い表記が先に当てはまります。\n"
                          "# 例:\n"
                          "# 山田橋\tヤマダバシ\n")
        .toUtf8();
}

ReadingDictionary ReadingDictionary::parse(const QByteArray& bytes, const QString& fileName) {
    ReadingDictionary dict;
    auto problem = [&](int line, const QString& what) {
        dict.m_problems << QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(what);
    };
    if (bytes.size() > kMaxFileBytes) {
        problem(0, QStringLiteral("ファイルが大きすぎます（%1 バイトまで）").arg(kMaxFileBytes));
        return dict;
    }
    QByteArray body = bytes;
    // Some editors put a byte order mark first; it is not part of the first word.
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    const QList<QByteArray> lines = body.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNo = int(n + 1);
        // A fresh decoder for each line keeps an error in one from affecting the next. Splitting
        // the raw bytes first is sound because a newline byte never occurs inside a multi-byte
        // UTF-8 character.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString line = utf8(lines[n]);
        // Meaningful only after the assignment above, which performs the conversion.
        if (utf8.hasError()) {
            problem(lineNo, QStringLiteral("UTF-8 ではありません"));
            continue;
        }
        if (line.endsWith(u'\r')) line.chop(1);
        // A "#" counts anywhere in the line, so neither a word nor a reading can contain one.
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0) line.truncate(hash);
        if (line.trimmed().isEmpty()) continue;
        const QStringList fields = line.split(u'\t');
        // Exactly one tab is accepted; a second one, even at the end of the line, gives three
        // fields.
        if (fields.size() != 2) {
            problem(lineNo, QStringLiteral("表記とよみを一つのタブで区切ってください"));
            continue;
        }
        const QString word = fields[0].trimmed(), reading = fields[1].trimmed();
        if (word.isEmpty() || reading.isEmpty()) {
            problem(lineNo, QStringLiteral("表記かよみが空です"));
            continue;
        }
        if (word.size() > kMaxWordLength || reading.size() > kMaxReadingLength) {
            problem(lineNo, QStringLiteral("表記かよみが長すぎます"));
            continue;
        }
        // Leaves the loop instead of returning, so the entries read so far still get sorted, and
        // the limit is reported once rather than for each remaining line.
        if (dict.m_count >= kMaxEntries) {
            problem(lineNo, QStringLiteral("語が多すぎます（%1 語まで）").arg(kMaxEntries));
            break;
        }
        dict.add(word, reading);
    }
    for (auto& list : dict.m_byFirst)
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return dict;
}

// The word must not be empty, since its first character is the key; parse() has checked that. The
// count grows only for a new word, not for a replaced reading.
void ReadingDictionary::add(const QString& word, const QString& reading) {
    auto& list = m_byFirst[word.front()];
    // A word written twice: the later line wins, as when the file is read from top to bottom.
    for (auto& entry : list)
        if (entry.first == word) {
            entry.second = reading;
            return;
        }
    list.append({word, reading});
    ++m_count;
}

ReadingDictionary ReadingDictionary::load(const QString& path) {
    // Only a plain file is read: a named pipe or a device under the name would hold the caller (the
    // console, when the first announcement is spoken) for as long as nothing writes to it.
    QByteArray bytes;
    // The bound is one byte above the limit, so that a result of that size trips the size check in
    // parse().
    const int code = safefile::readBounded(path, kMaxFileBytes + 1, &bytes);
    // Having no dictionary is normal and gives an empty one with no problem noted; other failures
    // are reported.
    if (code == rterr::kFileNotFound || code == rterr::kPathNotFound) return {};
    if (code != rterr::kNone) {
        ReadingDictionary dict;
        dict.m_problems << QStringLiteral("%1: 開けません").arg(path);
        return dict;
    }
    return parse(bytes, path);
}

// Scans once from left to right and never looks at its own output, so a reading that contains
// another listed word stays as it is. With both 山田 and 山田橋 listed, 山田橋 takes the reading of the
// longer word.
QString ReadingDictionary::apply(const QString& text) const {
    if (m_count == 0) return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const auto it = m_byFirst.constFind(text[i]);
        bool matched = false;
        if (it != m_byFirst.cend())
            for (const auto& [word, reading] : *it)
                if (QStringView(text).mid(i).startsWith(word)) {
                    out += reading;
                    // Stored words have at least one character, so each match moves the scan
                    // forward.
                    i += word.size();
                    matched = true;
                    break;
                }
        if (!matched) out += text[i++];
    }
    return out;
}

} // namespace speech
