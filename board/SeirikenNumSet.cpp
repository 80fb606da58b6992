#include "board/SeirikenNumSet.h"

#include "board/Backlight.h"
#include "board/Form1.h"
#include "board/SeirikenLabels.h"
#include "companion/messagebox.h"
#include "companion/runtimeerror.h"

#include <QLabel>

namespace {

void reportLabelError(QWidget* owner, int error) {
    const QString text =
        QStringLiteral(
            "エラーです！\r\n\r\nコード：%1\r\n\r\n内容：%2\r\n\r\nモジュール：IniIO-SeirikenNumSet( )")
            .arg(error)
            .arg(rterr::description(error));
    MsgBox(owner, {text, QStringLiteral("エラー！"), MsgIcon::Critical, MsgButtons::Ok, MsgResult::Ok});
}

} // namespace

void SeirikenNumSet(const SeirikenLabelLookup& label, QWidget* owner, int16_t style, int16_t twoDigits) {
    const SeirikenLabelPlan plan = seirikenLabelPlan(style, twoDigits);

    // Label 1 first (its font, then its text), then the labels in order: a missing one stops the run
    // where it stands, as far as it got.
    for (int i = 1; i <= Form1::kCellCount; ++i) {
        const auto& text = plan.texts[size_t(i)];
        if (i > 1 && !text) continue;
        QLabel* target = label ? label(i) : nullptr;
        if (!target) {
            reportLabelError(owner, rterr::kIndexOutOfRange);
            return;
        }
        if (i == 1) {
            // Bold and the character set stay as designed; only the face and the size change.
            QFont font = target->font();
            font.setFamily(Form1::kLabelFontFamily);
            font.setPointSize(plan.label1PointSize);
            target->setFont(font);
        }
        if (text) target->setText(*text);
    }
}

void SeirikenNumSet(Form1& board, int16_t style, int16_t twoDigits) {
    SeirikenNumSet([&board](int i) { return board.lblSeiriNum(i); }, &board, style, twoDigits);
}

void SeirikenDefaults::SetDefaultInfo(Form1& board) {
    emit labelsShownChanged(true);
    for (int mode = 0; mode < kBacklightModeCount; ++mode)
        emit labelColorChanged(mode, kDefaultLabelColors[size_t(mode)]);
    board.showBuiltInPicture(0);
    // The built-in pictures of ON1 and ON2 are the board's one panel picture already: the board fills
    // imgRes(1) and imgRes(2) with it when it is made.
    SeirikenNumSet(board, 0, 0);
}
