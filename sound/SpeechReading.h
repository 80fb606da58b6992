#pragma once
// The kana reading of an announcement, for synthesisers that read kana but not kanji. MeCab splits the
// text into words and gives each its pronunciation (which reads the particle は as ワ); numbers are then
// read together with the counter after them, with the sound changes of counting (10分 ジュップン, 3本
// サンボン, 20日 ハツカ). With Open JTalk's own dictionary the words come out as Open JTalk says them, so
// both synthesisers speak the same words. A character the dictionary has no reading for is left out.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

typedef struct mecab_t mecab_t;

namespace speech {

inline const QString kNaistDictionary = QStringLiteral("/var/lib/mecab/dic/naist-jdic");

// The katakana reading of `value` (0 to 9999 兆 9999 億 9999 万 9999), with the sound changes of
// counting: 300 サンビャク, 600 ロッピャク, 8000 ハッセン, 1兆 イッチョウ.
QString numberReading(uint64_t value);

// `text` with every number (ASCII or full-width digits, "1,000" grouping, a decimal point) replaced by
// its katakana reading. A number with a leading zero or too many digits is read digit by digit.
QString numbersToReadings(const QString& text);

// Open JTalk's dictionary, when it is installed.
inline const QString kJTalkDictionary = QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic");

// Open JTalk's dictionary when it is there, else the NAIST dictionary of MeCab.
QString preferredDictionary();

// The fixes the program makes before any synthesiser sees a text: words of bus announcements that the
// dictionaries read another way without context (お降り as オフリ, 行き as イキ), bytes of the file that
// were not text (and control characters, as blanks), and "1,000" grouping.
QString prepareText(const QString& text);

// The katakana reading of the number `value` followed by the counter `counter` ("分", "本", "日", ...),
// with the sound changes of counting; `counter` "" gives the number alone. Pronunciation spelling, as
// the dictionaries write it: ジュー, キュー.
QString countedReading(uint64_t value, const QString& counter);

// The reading as it is said of one word the dictionary does not know: kana as katakana, Latin letters
// by their Japanese names (LRT エルアールティー); everything else has no reading and is left out.
QString unknownWordReading(const QString& surface);

// Keeps the katakana, ー and the pauses (、。？！) of a reading; drops what no synthesiser should spell.
QString cleanReading(const QString& reading);

// A word the dictionary files as a symbol, as it is said: by its pronunciation when that is a word
// (Ａ エイ, a letter of an announcement's "Ａ乗り場"), else as itself (the pauses, marks nobody says).
QString symbolReading(const QString& surface, const QString& pronunciation);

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
    std::shared_ptr<void> m_rcDir; // the dicrc that Open JTalk's dictionary comes without
};

} // namespace speech
