/*
 * Works out the ticket-number label texts as plain data, touching no widget: the style picks the
 * word for label 1 and where the count starts, and seirikenNumberText formats each number. The
 * list entries are separate literals, so a changed numbering rule needs its entry changed by hand.
 */
#include "board/SeirikenLabels.h"

#include "companion/faresizes.h"

namespace {

QString firstLabelWord(int16_t style) {
    switch (style) {
    case 2:
    case 3:
        return QStringLiteral("な し");
    case 4:
    case 5:
        return QStringLiteral("無 券");
    case 6:
    case 7:
        return QStringLiteral("券なし");
    case 8:
    case 9:
        return QStringLiteral("券無し");
    default:
        return QString();
    }
}

} // namespace

QString seirikenNumberText(int n, int16_t twoDigits) {
    const QString digits =
        twoDigits != 0 ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : QString::number(n);
    // Digits are shifted by code point, '7' (U+0037) to U+FF17; a minus sign passes through
    // unchanged.
    QString wide;
    for (QChar c : digits)
        wide += c.isDigit() ? QChar(0xFF10 + (c.unicode() - u'0')) : c;
    return wide;
}

SeirikenLabelPlan seirikenLabelPlan(int16_t style, int16_t twoDigits) {
    SeirikenLabelPlan plan;
    if (style < 2) {
        plan.label1PointSize = 11;
    } else {
        plan.label1PointSize = 10;
        // Styles 10 and 11 get an empty string, which still counts as a value: label 1 is blanked,
        // not kept.
        plan.texts[1] = firstLabelWord(style);
    }
    // Below 0 no text is set; above 11 only label 1 is, to blank.
    if (style < 0 || style > 11) return plan;

    if (style == 0) {
        for (int i = 1; i <= kFareCells; ++i)
            plan.texts[size_t(i)] = seirikenNumberText(i, twoDigits);
    } else if (style == 1) {
        for (int i = 0; i < kFareCells; ++i)
            plan.texts[size_t(i + 1)] = seirikenNumberText(i, twoDigits);
    } else {
        // Odd styles number labels 2..60 from 2, even ones from 1.
        const int offset = style % 2 == 1 ? 1 : 0;
        // Label 60 gets 59 in style 2, 60 in style 3.
        for (int i = 1; i < kFareCells; ++i)
            plan.texts[size_t(i + 1)] = seirikenNumberText(i + offset, twoDigits);
    }
    return plan;
}

QString seirikenStyleListEntry(int style) {
    static const char16_t* const kEntries[kSeirikenStyleCount] = {
        u"1,2,3... 60 （既定の表示）", u"0,1,2... 59",           u"「なし」、1,2... 59",
        u"「なし」、2,3... 60",        u"「無券」、1,2... 59",   u"「無券」、2,3... 60",
        u"「券なし」、1,2... 59",      u"「券なし」、2,3... 60", u"「券無し」、1,2... 59",
        u"「券無し」、2,3... 60",      u"(無地)、1,2... 59",     u"(無地)、2,3... 60",
    };
    if (style < 0 || style >= kSeirikenStyleCount) return QString();
    return QString::fromUtf16(kEntries[style]);
}
