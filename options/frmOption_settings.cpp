// The options dialog's share of the settings file: its controls to and from blocks 1 to 6.
#include "companion/runtimeerror.h"
#include "digit/M_Degit.h"
#include "options/frmOption.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

int16_t checkState(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}
int16_t optionState(const QRadioButton* b) {
    return b->isChecked() ? -1 : 0;
}
int16_t listPosition(const QComboBox* c) {
    return int16_t(c->currentIndex());
}

// Applies a stored value to a control, or says why the control refuses it. A change runs the control's
// handler through its signals, as a click would.
class Restorer {
  public:
    int failure = rterr::kNone;

    void text(QLineEdit* box, const QString& t) {
        if (!failure) box->setText(t);
    }
    void check(QCheckBox* box, int16_t state) {
        if (failure) return;
        switch (state) {
        case 0:
            box->setCheckState(Qt::Unchecked);
            break;
        case 1:
            box->setCheckState(Qt::Checked);
            break;
        case 2:
            box->setCheckState(Qt::PartiallyChecked);
            break; // greyed, carried through
        default:
            failure = rterr::kInvalidPropertyValue;
        }
    }
    // A group whose stored states are all 0 ends with no button chosen, so a button is cleared with
    // its group's exclusiveness lifted for the moment.
    void option(QRadioButton* b, int16_t state) {
        if (failure) return;
        if (state != 0) {
            b->setChecked(true);
            return;
        }
        if (!b->isChecked()) return;
        if (QButtonGroup* g = b->group()) {
            const bool exclusive = g->exclusive();
            g->setExclusive(false);
            b->setChecked(false);
            g->setExclusive(exclusive);
        } else {
            const bool autoExclusive = b->autoExclusive();
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(autoExclusive);
        }
    }
    void list(QComboBox* c, int16_t position) {
        if (failure) return;
        if (position < -1 || position >= c->count()) {
            failure = rterr::kInvalidPropertyValue;
            return;
        }
        c->setCurrentIndex(position);
    }
    void color(ColorButton* b, int32_t colour) {
        if (!failure) b->setBackColor(colour);
    }
    void label(QLabel* l, const QString& t) {
        if (!failure) l->setText(t);
    }
};

} // namespace

void frmOption::GetOptionInfo(SettingsRecord& r) const {
    r.folders.fareFolder = Text2(0)->text();
    r.folders.announcementFolder = Text2(1)->text();

    auto& p = r.panel;
    p.labelsShown = checkState(Check1());
    for (int m = 0; m < 3; ++m)
        p.labelColor[size_t(m)] = Command5(m)->BackColor();
    p.labelStyle = listPosition(Combo2());
    p.twoDigits = checkState(Check2());
    p.autoAssign = optionState(Option3(0));
    p.individual = optionState(Option3(1));
    p.offBuiltIn = optionState(Option3(7));
    p.offUser = optionState(Option3(6));
    p.on1BuiltIn = optionState(Option3(3));
    p.on1User = optionState(Option3(2));
    p.on2BuiltIn = optionState(Option3(4));
    p.on2User = optionState(Option3(5));
    for (int m = 0; m < 3; ++m)
        p.panelFile[size_t(m)] = txtSelectPanel(m)->text();

    auto& d = r.digits;
    d.backColor = Command8(0)->BackColor();
    d.baseForeColor = Command8(1)->BackColor();
    d.degitForeColor = Command8(2)->BackColor();
    d.stopOrderShown = checkState(Check3(0));
    d.stopOrderCell = listPosition(Combo4(0));
    d.stopOrderFromZero = checkState(Check3(4));
    d.ticketShown = checkState(Check3(1));
    d.ticketCell = listPosition(Combo4(1));
    d.routeShown = checkState(Check3(2));
    d.routeCell = listPosition(Combo4(2));
    d.columnShown = checkState(Check3(3));
    d.column = listPosition(Combo4(4));
    d.columnCell = listPosition(Combo4(3));

    auto& n = r.stopName;
    n.backColor = Command9(0)->BackColor();
    n.dotColor = Command9(1)->BackColor();
    n.fontMode = listPosition(Combo3());
    n.bold = checkState(Check4());

    auto& s = r.sound;
    s.routeSound = txtSelectSound(0)->text();
    s.resetSound = txtSelectSound(1)->text();
    s.stepFixed = optionState(Option2(0));
    s.stepByColumn = optionState(Option2(1));
    s.stepSync = optionState(Option6(0));
    s.stepAsync = optionState(Option6(1));
    s.stepSound = txtSelectSound(7)->text();
    s.stepColumn = listPosition(Combo1());
    for (int k = 0; k < 3; ++k)
        s.stepSoundByValue[size_t(k)] = txtSelectSound(8 + k)->text();
    s.chimeFixed = optionState(Option2(2));
    s.chimeByFlag = optionState(Option2(3));
    s.chimeSync = optionState(Option7(0));
    s.chimeAsync = optionState(Option7(1));
    s.chimeSound = txtSelectSound(3)->text();
    for (int k = 0; k < 3; ++k)
        s.chimeSoundByFlag[size_t(k)] = txtSelectSound(4 + k)->text();

    auto& v = r.preview;
    v.inUse = checkState(chkUseSeiriPrev());
    v.plugin = txtSeiriPlgDir()->text();
    v.systemDate = optionState(Option4(0));
    v.heldDate = optionState(Option4(1));
    v.fixedDate = optionState(Option4(2));
    v.fixedDateText = Label10()->text();
}

int frmOption::SetOptionInfo(const SettingsRecord& r) {
    Restorer in;
    // 1. folders
    in.text(Text2(0), r.folders.fareFolder);
    in.text(Text2(1), r.folders.announcementFolder);

    // 2. labels
    const auto& p = r.panel;
    in.check(Check1(), p.labelsShown);
    for (int m = 0; m < 3; ++m)
        in.color(Command5(m), p.labelColor[size_t(m)]);
    in.list(Combo2(), p.labelStyle);
    in.check(Check2(), p.twoDigits);

    // 3. panel pictures
    in.option(Option3(0), p.autoAssign);
    in.option(Option3(1), p.individual);
    in.option(Option3(7), p.offBuiltIn);
    in.option(Option3(6), p.offUser);
    in.option(Option3(3), p.on1BuiltIn);
    in.option(Option3(2), p.on1User);
    in.option(Option3(4), p.on2BuiltIn);
    in.option(Option3(5), p.on2User);
    for (int m = 0; m < 3; ++m)
        in.text(txtSelectPanel(m), p.panelFile[size_t(m)]);
    if (in.failure) return in.failure;

    // 4. the restored picture choices show at once
    if (m_backlightHandler) m_backlightHandler(m_backlightMode ? m_backlightMode() : int16_t(0));

    // 5. digit colours and information digits
    const auto& d = r.digits;
    in.color(Command8(0), d.backColor);
    in.color(Command8(1), d.baseForeColor);
    in.color(Command8(2), d.degitForeColor);
    in.check(Check3(0), d.stopOrderShown);
    in.list(Combo4(0), d.stopOrderCell);
    in.check(Check3(4), d.stopOrderFromZero);
    in.check(Check3(1), d.ticketShown);
    in.list(Combo4(1), d.ticketCell);
    in.check(Check3(2), d.routeShown);
    in.list(Combo4(2), d.routeCell);
    in.check(Check3(3), d.columnShown);
    in.list(Combo4(4), d.column);
    in.list(Combo4(3), d.columnCell);
    if (in.failure) return in.failure;

    // 6. the preview digit
    showPreviewColors();

    // 7. stop-name strip
    const auto& n = r.stopName;
    in.color(Command9(0), n.backColor);
    in.color(Command9(1), n.dotColor);
    in.list(Combo3(), n.fontMode);
    in.check(Check4(), n.bold);

    // 8. sounds
    const auto& s = r.sound;
    in.text(txtSelectSound(0), s.routeSound);
    in.text(txtSelectSound(1), s.resetSound);
    in.option(Option6(0), s.stepSync);
    in.option(Option6(1), s.stepAsync);
    in.option(Option2(0), s.stepFixed);
    in.option(Option2(1), s.stepByColumn);
    in.text(txtSelectSound(7), s.stepSound);
    in.list(Combo1(), s.stepColumn);
    for (int k = 0; k < 3; ++k)
        in.text(txtSelectSound(8 + k), s.stepSoundByValue[size_t(k)]);
    in.option(Option7(0), s.chimeSync);
    in.option(Option7(1), s.chimeAsync);
    in.option(Option2(2), s.chimeFixed);
    in.option(Option2(3), s.chimeByFlag);
    in.text(txtSelectSound(3), s.chimeSound);
    for (int k = 0; k < 3; ++k)
        in.text(txtSelectSound(4 + k), s.chimeSoundByFlag[size_t(k)]);

    // 9. ticket preview
    const auto& v = r.preview;
    in.check(chkUseSeiriPrev(), v.inUse);
    in.text(txtSeiriPlgDir(), v.plugin);
    in.option(Option4(0), v.systemDate);
    in.option(Option4(1), v.heldDate);
    in.option(Option4(2), v.fixedDate);
    in.label(Label10(), v.fixedDateText);
    if (in.failure) return in.failure;

    // 10. the restored plug-in described again; one that no longer loads is passed over in silence
    SetPlgin(txtSeiriPlgDir()->text());
    return 0;
}
