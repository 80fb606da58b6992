#include "sound/SpeechReading.h"

#include "sound/speechlibs.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <array>
#include <utility>

namespace speech {
namespace {

const std::array<QString, 10> kDigit = {
    QStringLiteral("ゼロ"), QStringLiteral("イチ"),  QStringLiteral("ニ"),   QStringLiteral("サン"),
    QStringLiteral("ヨン"), QStringLiteral("ゴ"),    QStringLiteral("ロク"), QStringLiteral("ナナ"),
    QStringLiteral("ハチ"), QStringLiteral("キュウ")};

// 1 to 9999, as said before a large unit or alone.
QString groupReading(int value) {
    QString out;
    const int thousands = value / 1000, hundreds = value / 100 % 10, tens = value / 10 % 10,
              ones = value % 10;
    if (thousands == 1)
        out += QStringLiteral("セン");
    else if (thousands == 3)
        out += QStringLiteral("サンゼン");
    else if (thousands == 8)
        out += QStringLiteral("ハッセン");
    else if (thousands > 0)
        out += kDigit[size_t(thousands)] + QStringLiteral("セン");
    if (hundreds == 1)
        out += QStringLiteral("ヒャク");
    else if (hundreds == 3)
        out += QStringLiteral("サンビャク");
    else if (hundreds == 6)
        out += QStringLiteral("ロッピャク");
    else if (hundreds == 8)
        out += QStringLiteral("ハッピャク");
    else if (hundreds > 0)
        out += kDigit[size_t(hundreds)] + QStringLiteral("ヒャク");
    if (tens == 1)
        out += QStringLiteral("ジュウ");
    else if (tens > 0)
        out += kDigit[size_t(tens)] + QStringLiteral("ジュウ");
    if (ones > 0) out += kDigit[size_t(ones)];
    return out;
}

// 兆 joins a group ending in 1, 8 or 10 with a small ッ: イッチョウ, ハッチョウ, ジュッチョウ.
QString beforeCho(QString group) {
    if (group.endsWith(QStringLiteral("イチ"))) return group.chopped(1) + QStringLiteral("ッ");
    if (group.endsWith(QStringLiteral("ハチ"))) return group.chopped(1) + QStringLiteral("ッ");
    if (group.endsWith(QStringLiteral("ジュウ"))) return group.chopped(1) + QStringLiteral("ッ");
    return group;
}

constexpr uint64_t kLimit = 10'000'000'000'000'000ULL; // 1 京: beyond this, digit by digit

int digitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'０' && u <= u'９') return u - u'０';
    return -1;
}

bool isGroupComma(QChar c) {
    return c == u',' || c == u'，';
}
bool isPoint(QChar c) {
    return c == u'.' || c == u'．';
}

QString digitByDigit(const QString& digits) {
    QString out;
    for (QChar c : digits)
        out += kDigit[size_t(digitValue(c))];
    return out;
}

// The digits of the number that starts at `i`, with "1,000" grouping commas dropped; `i` moves past it.
QString takeInteger(const QString& text, qsizetype& i) {
    QString digits;
    while (i < text.size()) {
        if (digitValue(text[i]) >= 0) {
            digits += text[i++];
            continue;
        }
        // A comma counts as grouping only between a digit and exactly three digits.
        if (isGroupComma(text[i]) && i + 3 < text.size() && digitValue(text[i + 1]) >= 0 &&
            digitValue(text[i + 2]) >= 0 && digitValue(text[i + 3]) >= 0 &&
            (i + 4 >= text.size() || digitValue(text[i + 4]) < 0)) {
            ++i;
            continue;
        }
        break;
    }
    return digits;
}

QString integerReading(const QString& digits) {
    if ((digits.size() > 1 && digitValue(digits[0]) == 0) || digits.size() > 16) return digitByDigit(digits);
    uint64_t value = 0;
    for (QChar c : digits)
        value = value * 10 + uint64_t(digitValue(c));
    return numberReading(value);
}

// Words of bus announcements that the dictionary reads another way when it has no context: お降り as
// オフリ (rain), 行き as イキ, 前 before 経由 as ゼン. They are spelled out before the text is read.
const std::array<std::pair<QStringView, QStringView>, 4> kAnnouncementWords = {{
    {u"お降り", u"おおり"},
    {u"行きです", u"ゆきです"},
    {u"行きの", u"ゆきの"},
    {u"前経由", u"まえ経由"},
}};

} // namespace

QString numberReading(uint64_t value) {
    if (value == 0) return kDigit[0];
    if (value >= kLimit) return digitByDigit(QString::number(value));
    const int cho = int(value / 1'000'000'000'000ULL % 10000);
    const int oku = int(value / 100'000'000ULL % 10000);
    const int man = int(value / 10000 % 10000);
    const int rest = int(value % 10000);
    QString out;
    if (cho) out += beforeCho(groupReading(cho)) + QStringLiteral("チョウ");
    if (oku) out += groupReading(oku) + QStringLiteral("オク");
    if (man) {
        // 1000万 is イッセンマン, where 1000 alone is セン.
        const QString group =
            man / 1000 == 1 ? QStringLiteral("イッ") + groupReading(man) : groupReading(man);
        out += group + QStringLiteral("マン");
    }
    if (rest) out += groupReading(rest);
    return out;
}

QString numbersToReadings(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (digitValue(text[i]) < 0) {
            out += text[i++];
            continue;
        }
        out += integerReading(takeInteger(text, i));
        if (i + 1 < text.size() && isPoint(text[i]) && digitValue(text[i + 1]) >= 0) {
            ++i;
            QString decimals;
            while (i < text.size() && digitValue(text[i]) >= 0)
                decimals += text[i++];
            out += QStringLiteral("テン") + digitByDigit(decimals);
        }
    }
    return out;
}

namespace {

QString spoken(QString reading) {
    // The pronunciation spelling the dictionaries use for every other word.
    reading.replace(QStringLiteral("ジュウ"), QStringLiteral("ジュー"));
    reading.replace(QStringLiteral("キュウ"), QStringLiteral("キュー"));
    reading.replace(QStringLiteral("チョウ"), QStringLiteral("チョー"));
    return reading;
}

// The reading with its last sound cut short by a small ッ (イチ イッ, ハチ ハッ, ロク ロッ, ジュー ジュッ,
// ヒャク ヒャッ) when `endings` allows it; "" when it does not end in one of them.
QString sokuon(const QString& reading, QStringView endings) {
    static const std::array<QStringView, 5> kEnds = {u"イチ", u"ハチ", u"ロク", u"ジュー", u"ヒャク"};
    for (QStringView end : kEnds) {
        if (!reading.endsWith(end)) continue;
        if (!endings.contains(end.front())) return {};
        return reading.chopped(1) + QStringLiteral("ッ");
    }
    return {};
}

bool endsInN(const QString& reading) {
    return reading.endsWith(u'ン');
}

// 4, 7 and 9 before 時, 月 and 人: ヨ, シチ, ク.
QString beforeJi(const QString& reading, bool four, bool seven, bool nine) {
    if (four && reading.endsWith(QStringLiteral("ヨン"))) return reading.chopped(1);
    if (seven && reading.endsWith(QStringLiteral("ナナ"))) return reading.chopped(2) + QStringLiteral("シチ");
    if (nine && reading.endsWith(QStringLiteral("キュー"))) return reading.chopped(3) + QStringLiteral("ク");
    return reading;
}

QString daysReading(uint64_t value, const QString& reading) {
    static const std::array<QStringView, 11> kDays = {u"",       u"",         u"フツカ", u"ミッカ",
                                                      u"ヨッカ", u"イツカ",   u"ムイカ", u"ナノカ",
                                                      u"ヨーカ", u"ココノカ", u"トーカ"};
    if (value >= 2 && value <= 10) return kDays[size_t(value)].toString();
    if (value == 20) return QStringLiteral("ハツカ");
    if (value == 14 || value == 24) return reading.chopped(2) + QStringLiteral("ヨッカ");
    return reading + QStringLiteral("ニチ");
}

} // namespace

QString countedReading(uint64_t value, const QString& counter) {
    const QString n = spoken(numberReading(value));
    // Counters whose first sound changes after a number: the endings that take a small ッ (イ ハ ロ ジ ヒ of
    // イチ ハチ ロク ジュー ヒャク), the sound after ッ, the sound after ン, and the plain sound.
    struct Counter {
        QStringView surface, endings, afterTsu, afterN, plain;
    };
    static const std::array<Counter, 10> kCounters = {{
        {u"分", u"イハロジヒ", u"プン", u"プン", u"フン"},
        {u"本", u"イハロジヒ", u"ポン", u"ボン", u"ホン"},
        {u"階", u"イハロジヒ", u"カイ", u"ガイ", u"カイ"},
        {u"回", u"イハロジヒ", u"カイ", u"カイ", u"カイ"},
        {u"個", u"イハロジヒ", u"コ", u"コ", u"コ"},
        {u"件", u"イハロジヒ", u"ケン", u"ケン", u"ケン"},
        {u"歳", u"イハジ", u"サイ", u"サイ", u"サイ"},
        {u"才", u"イハジ", u"サイ", u"サイ", u"サイ"},
        {u"丁目", u"イハジ", u"チョーメ", u"チョーメ", u"チョーメ"},
        {u"週", u"イハジ", u"シュー", u"シュー", u"シュー"},
    }};
    for (const Counter& c : kCounters) {
        if (counter != c.surface) continue;
        const QString cut = sokuon(n, c.endings);
        if (!cut.isEmpty()) return cut + c.afterTsu.toString();
        // 本 and 階 after ヨン keep their plain sound (ヨンホン, ヨンカイ); サン, セン and マン voice it.
        if (endsInN(n) && !(n.endsWith(QStringLiteral("ヨン")) && c.afterN != c.afterTsu))
            return n + c.afterN.toString();
        return n + c.plain.toString();
    }
    if (counter == u"時") return beforeJi(n, true, true, true) + QStringLiteral("ジ");
    if (counter == u"月") {
        if (n.endsWith(QStringLiteral("ヨン"))) return n.chopped(2) + QStringLiteral("シガツ");
        return beforeJi(n, false, true, true) + QStringLiteral("ガツ");
    }
    if (counter == u"日") return daysReading(value, n);
    if (counter == u"人") {
        if (value == 1) return QStringLiteral("ヒトリ");
        if (value == 2) return QStringLiteral("フタリ");
        return beforeJi(n, true, true, false) + QStringLiteral("ニン");
    }
    if (counter == u"年") return beforeJi(n, true, false, false) + QStringLiteral("ネン");
    if (counter == u"円") return beforeJi(n, true, false, false) + QStringLiteral("エン");
    return n;
}

QString unknownWordReading(const QString& surface) {
    static const std::array<QStringView, 26> kLetters = {
        u"エイ",   u"ビー",   u"シー", u"ディー", u"イー",       u"エフ",     u"ジー", u"エイチ", u"アイ",
        u"ジェイ", u"ケー",   u"エル", u"エム",   u"エヌ",       u"オー",     u"ピー", u"キュー", u"アール",
        u"エス",   u"ティー", u"ユー", u"ブイ",   u"ダブリュー", u"エックス", u"ワイ", u"ゼット"};
    QString out;
    for (QChar c : surface) {
        char16_t u = c.unicode();
        if (u >= u'ａ' && u <= u'ｚ') u = char16_t(u - u'ａ' + u'a');
        if (u >= u'Ａ' && u <= u'Ｚ') u = char16_t(u - u'Ａ' + u'A');
        if (u >= u'a' && u <= u'z') u = char16_t(u - u'a' + u'A');
        if (u >= u'A' && u <= u'Z')
            out += kLetters[size_t(u - u'A')].toString();
        else if (u >= u'ぁ' && u <= u'ゖ')
            out += QChar(char16_t(u + (u'ァ' - u'ぁ')));
        else if ((u >= u'ァ' && u <= u'ヺ') || u == u'ー')
            out += QChar(u);
        // Anything else (a kanji the dictionary lacks, ヶ on its own, a symbol) has no reading here.
    }
    return out;
}

QString cleanReading(const QString& reading) {
    QString out;
    for (QChar c : reading) {
        const char16_t u = c.unicode();
        if ((u >= u'ァ' && u <= u'ヺ') || u == u'ー' || u == u'、' || u == u'。' || u == u'？' || u == u'！')
            out += c;
        else if (u == u'?')
            out += QChar(u'？');
        else if (u == u'!')
            out += QChar(u'！');
    }
    // ヶ is a small katakana but never said on its own.
    out.remove(QChar(u'ヶ'));
    out.remove(QChar(u'ヵ'));
    return out;
}

QString symbolReading(const QString& surface, const QString& pronunciation) {
    for (QChar c : pronunciation)
        if (c.unicode() >= u'ァ' && c.unicode() <= u'ヺ') return pronunciation;
    return surface;
}

QString prepareText(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    // "1,000" grouping goes, so that the number is read whole; a list "1,2" keeps its comma.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isGroupComma(text[i]) && i > 0 && digitValue(text[i - 1]) >= 0 && i + 3 < text.size() &&
            digitValue(text[i + 1]) >= 0 && digitValue(text[i + 2]) >= 0 && digitValue(text[i + 3]) >= 0 &&
            (i + 4 >= text.size() || digitValue(text[i + 4]) < 0))
            continue;
        if (text[i] == QChar(0xFFFD)) continue; // bytes of the file that were not text
        // Control characters are no text either; a NUL ends the text for Open JTalk, which then says
        // nothing of the phrase. They stand between words, so a blank takes their place.
        if (text[i].unicode() < 0x20 || text[i].unicode() == 0x7F) {
            clean += u' ';
            continue;
        }
        clean += text[i];
    }
    for (const auto& [word, reading] : kAnnouncementWords)
        clean.replace(word.toString(), reading.toString());
    return clean;
}

QString preferredDictionary() {
    return QFileInfo(kJTalkDictionary + QStringLiteral("/sys.dic")).isFile() ? kJTalkDictionary
                                                                             : kNaistDictionary;
}

KanaReader::KanaReader(const QString& dictionary) {
    QString folder = dictionary;
    if (!QFileInfo(dictionary + QStringLiteral("/dicrc")).isFile() &&
        QFileInfo(dictionary + QStringLiteral("/sys.dic")).isFile()) {
        // Open JTalk's dictionary has no dicrc, which MeCab wants beside the dictionary: a folder of links.
        auto dir = std::make_shared<QTemporaryDir>();
        if (dir->isValid()) {
            for (const char* name : {"char.bin", "matrix.bin", "sys.dic", "unk.dic"})
                QFile::link(dictionary + u'/' + QLatin1String(name), dir->filePath(QLatin1String(name)));
            QFile rc(dir->filePath(QStringLiteral("dicrc")));
            if (rc.open(QIODevice::WriteOnly))
                rc.write("cost-factor = 800\nbos-feature = BOS/EOS,*,*,*,*,*,*,*,*\n"
                         "eval-size = 8\nunk-eval-size = 4\nconfig-charset = UTF-8\n");
            folder = dir->path();
            m_rcDir = dir;
        }
    }
    const QByteArray args = "-d " + folder.toLocal8Bit();
    const libs::Mecab* mecab = libs::mecab();
    if (!mecab) {
        m_error = QStringLiteral("libmecab.so.2 cannot be loaded");
        return;
    }
    m_tagger = mecab->new2(args.constData());
    if (!m_tagger) m_error = QString::fromLocal8Bit(mecab->strerror(nullptr));
}

KanaReader::~KanaReader() {
    if (m_tagger) libs::mecab()->destroy(m_tagger);
}

namespace {

struct Word {
    QString surface;
    QList<QByteArray> features; // 品詞,細分類1,細分類2,細分類3,活用型,活用形,原形,読み,発音
    bool known = false;

    bool isNumber() const { return features.size() > 1 && features[0] == "名詞" && features[1] == "数"; }
    QString pronunciation() const {
        if (!known || features.size() <= 8 || features[8] == "*" || features[8].isEmpty()) return {};
        return QString::fromUtf8(features[8]).remove(QChar(u'’'));
    }
};

constexpr QStringView kKanjiDigits = u"〇一二三四五六七八九";

// The value of a run of number words ("123", "１０", "二十", "3万"); false when it is not one number
// (a leading zero, too long), which is then read digit by digit.
bool numberValue(const QString& text, uint64_t& value) {
    uint64_t total = 0, section = 0, current = 0;
    int digits = 0;
    bool any = false;
    for (QChar c : text) {
        const int d = digitValue(c) >= 0 ? digitValue(c) : int(kKanjiDigits.indexOf(c));
        if (d >= 0) {
            if (digitValue(c) >= 0) {
                if (digits > 0 && current == 0) return false; // a leading zero
                if (++digits > 16) return false;
                current = current * 10 + uint64_t(d);
            } else {
                current = current * 10 + uint64_t(d);
            }
            any = true;
            continue;
        }
        digits = 0;
        uint64_t unit = 0;
        if (c == u'十') unit = 10;
        if (c == u'百') unit = 100;
        if (c == u'千') unit = 1000;
        if (unit) {
            section += (current ? current : 1) * unit;
            current = 0;
            any = true;
            continue;
        }
        if (c == u'万') unit = 10'000;
        if (c == u'億') unit = 100'000'000;
        if (c == u'兆') unit = 1'000'000'000'000ULL;
        if (!unit) return false;
        total += (section + current) * unit;
        section = current = 0;
        any = true;
    }
    value = total + section + current;
    return any && value < kLimit;
}

QString digitsSpoken(const QString& text) {
    QString out;
    for (QChar c : text) {
        const int d = digitValue(c) >= 0 ? digitValue(c) : int(kKanjiDigits.indexOf(c));
        if (d >= 0) out += spoken(kDigit[size_t(d)]);
    }
    return out;
}

bool isPointWord(const Word& w) {
    return w.surface.size() == 1 && isPoint(w.surface[0]);
}

bool isPause(const Word& w) {
    return w.features.size() > 0 && w.features[0] == "記号";
}

} // namespace

QString KanaReader::read(const QString& text) {
    if (!m_tagger) return {};
    const QByteArray utf8 = prepareText(text).toUtf8();
    QList<Word> words;
    for (const mecab_node_t* node =
             libs::mecab()->sparse_tonode2(m_tagger, utf8.constData(), size_t(utf8.size()));
         node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
        words.append({QString::fromUtf8(node->surface, node->length), QByteArray(node->feature).split(','),
                      node->stat != MECAB_UNK_NODE});
    }
    QString out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const Word& w = words[i];
        if (w.isNumber()) {
            QString number;
            while (i < words.size() && words[i].isNumber())
                number += words[i++].surface;
            uint64_t value = 0;
            if (!numberValue(number, value)) {
                out += digitsSpoken(number);
                --i;
                continue;
            }
            // A decimal: 1.5 イッテンゴ.
            if (i + 1 < words.size() && isPointWord(words[i]) && words[i + 1].isNumber()) {
                QString decimals;
                for (++i; i < words.size() && words[i].isNumber(); ++i)
                    decimals += words[i].surface;
                const QString whole = spoken(numberReading(value));
                const QString cut = sokuon(whole, u"イハジ");
                out += (cut.isEmpty() ? whole : cut) + QStringLiteral("テン") + digitsSpoken(decimals);
                --i;
                continue;
            }
            const QString counter = i < words.size() ? words[i].surface : QString();
            const QString counted = countedReading(value, counter);
            if (i < words.size() && counted != spoken(numberReading(value))) {
                out += counted; // the counter is said with the number
            } else {
                out += counted;
                --i;
            }
            continue;
        }
        const QString said = w.pronunciation();
        if (!said.isEmpty())
            out += isPause(w) ? symbolReading(w.surface, said) : said;
        else
            out += unknownWordReading(w.surface);
    }
    return cleanReading(out);
}

} // namespace speech
