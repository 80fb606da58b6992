#pragma once
// The kana reading of an announcement, for synthesisers that read kana but not kanji: numbers are
// turned into their readings first (the dictionary would read 230 digit by digit), then MeCab with the
// NAIST dictionary gives every word's pronunciation, which reads the particle は as ワ.

#include <QString>
#include <cstdint>

typedef struct mecab_t mecab_t;

namespace speech {

inline const QString kNaistDictionary = QStringLiteral("/var/lib/mecab/dic/naist-jdic");

// The katakana reading of `value` (0 to 9999 兆 9999 億 9999 万 9999), with the sound changes of
// counting: 300 サンビャク, 600 ロッピャク, 8000 ハッセン, 1兆 イッチョウ.
QString numberReading(uint64_t value);

// `text` with every number (ASCII or full-width digits, "1,000" grouping, a decimal point) replaced by
// its katakana reading. A number with a leading zero or too many digits is read digit by digit.
QString numbersToReadings(const QString& text);

class KanaReader {
  public:
    explicit KanaReader(const QString& dictionary = kNaistDictionary);
    ~KanaReader();
    KanaReader(const KanaReader&) = delete;
    KanaReader& operator=(const KanaReader&) = delete;

    // False when MeCab or its dictionary could not be loaded; read() then returns "".
    bool ok() const { return m_tagger != nullptr; }
    QString error() const { return m_error; }

    // The katakana reading of `text`; words the dictionary does not know keep their spelling.
    QString read(const QString& text);

  private:
    mecab_t* m_tagger = nullptr;
    QString m_error;
};

} // namespace speech
