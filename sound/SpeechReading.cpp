#include "sound/SpeechReading.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <mecab.h>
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

KanaReader::KanaReader(const QString& dictionary) {
    const QByteArray args = "-d " + dictionary.toLocal8Bit();
    m_tagger = mecab_new2(args.constData());
    if (!m_tagger) m_error = QString::fromLocal8Bit(mecab_strerror(nullptr));
}

KanaReader::~KanaReader() {
    if (m_tagger) mecab_destroy(m_tagger);
}

QString KanaReader::read(const QString& text) {
    if (!m_tagger) return {};
    QString clean = numbersToReadings(text);
    clean.remove(QChar(0xFFFD)); // bytes of the file that were not Shift-JIS
    for (const auto& [word, reading] : kAnnouncementWords)
        clean.replace(word.toString(), reading.toString());
    const QByteArray utf8 = clean.toUtf8();
    const mecab_node_t* node = mecab_sparse_tonode2(m_tagger, utf8.constData(), size_t(utf8.size()));
    QString out;
    for (; node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
        const QString surface = QString::fromUtf8(node->surface, node->length);
        // The features are 品詞,細分類1,細分類2,細分類3,活用型,活用形,原形,読み,発音; the last is
        // what is said.
        const QList<QByteArray> features = QByteArray(node->feature).split(',');
        if (node->stat != MECAB_UNK_NODE && features.size() > 8 && features[8] != "*" &&
            !features[8].isEmpty())
            out += QString::fromUtf8(features[8]);
        else
            out += surface;
    }
    return out;
}

} // namespace speech
