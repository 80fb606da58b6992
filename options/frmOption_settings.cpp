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

// Copies a control's value into its field of the record.
class Storer {
  public:
    void text(const QLineEdit* box, QString& field) { field = box->text(); }
    void check(const QCheckBox* box, int16_t& field) { field = checkState(box); }
    void option(const QRadioButton* b, int16_t& field) { field = optionState(b); }
    void list(const QComboBox* c, int16_t& field) { field = listPosition(c); }
    void color(const ColorButton* b, int32_t& field) { field = b->BackColor(); }
    void label(const QLabel* l, QString& field) { field = l->text(); }
    template <typename Step> void step(Step) {} // copying changes nothing on screen
};

// Applies a stored value to a control, or says why the control refuses it. A change runs the control's
// handler through its signals, as a click would. After a refusal nothing more is applied and no step
// runs.
class Restorer {
  public:
    explicit Restorer(frmOption& dialog) : m_dialog(dialog) {}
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
    template <typename Step> void step(Step s) {
        if (!failure) (m_dialog.*s)();
    }

  private:
    frmOption& m_dialog;
};

} // namespace

// Blocks 1 to 6: each control with its field, in the order SetOptionInfo restores them, and between the
// groups the steps whose effects the later groups rely on. GetOptionInfo walks the same list.
template <typename Walk, typename Record> void frmOption::bindings(Walk& w, Record& r, const frmOption& o) {
    // folders
    w.text(o.Text2(kFareFolder), r.folders.fareFolder);
    w.text(o.Text2(kAnnouncementFolder), r.folders.announcementFolder);

    // labels
    auto& p = r.panel;
    w.check(o.Check1(), p.labelsShown);
    for (int m = 0; m < kBacklightModeCount; ++m)
        w.color(o.Command5(m), p.labelColor[size_t(m)]);
    w.list(o.Combo2(), p.labelStyle);
    w.check(o.Check2(), p.twoDigits);

    // panel pictures
    w.option(o.Option3(kAutoPanels), p.autoAssign);
    w.option(o.Option3(kIndividualPanels), p.individual);
    w.option(o.Option3(kOffBuiltIn), p.offBuiltIn);
    w.option(o.Option3(kOffUser), p.offUser);
    w.option(o.Option3(kOn1BuiltIn), p.on1BuiltIn);
    w.option(o.Option3(kOn1User), p.on1User);
    w.option(o.Option3(kOn2BuiltIn), p.on2BuiltIn);
    w.option(o.Option3(kOn2User), p.on2User);
    for (int m = 0; m < kBacklightModeCount; ++m)
        w.text(o.txtSelectPanel(m), p.panelFile[size_t(m)]);
    w.step(&frmOption::showRestoredPanels);

    // digit colours and information digits
    auto& d = r.digits;
    w.color(o.Command8(0), d.backColor);
    w.color(o.Command8(1), d.baseForeColor);
    w.color(o.Command8(2), d.degitForeColor);
    w.check(o.Check3(kStopOrder), d.stopOrderShown);
    w.list(o.Combo4(kStopOrderCell), d.stopOrderCell);
    w.check(o.Check3(kFromZero), d.stopOrderFromZero);
    w.check(o.Check3(kTicketNumber), d.ticketShown);
    w.list(o.Combo4(kTicketCell), d.ticketCell);
    w.check(o.Check3(kRouteNumber), d.routeShown);
    w.list(o.Combo4(kRouteCell), d.routeCell);
    w.check(o.Check3(kDataColumn), d.columnShown);
    w.list(o.Combo4(kColumn), d.column);
    w.list(o.Combo4(kColumnCell), d.columnCell);
    w.step(&frmOption::showPreviewColors);

    // stop-name strip
    auto& n = r.stopName;
    w.color(o.Command9(0), n.backColor);
    w.color(o.Command9(1), n.dotColor);
    w.list(o.Combo3(), n.fontMode);
    w.check(o.Check4(), n.bold);

    // sounds
    auto& s = r.sound;
    const auto sound = [&o](SoundSlot slot) { return o.txtSelectSound(int(slot)); };
    w.text(sound(SoundSlot::Route), s.routeSound);
    w.text(sound(SoundSlot::Reset), s.resetSound);
    w.option(o.Option6(kSynchronous), s.stepSync);
    w.option(o.Option6(kAsynchronous), s.stepAsync);
    w.option(o.Option2(kStepFixed), s.stepFixed);
    w.option(o.Option2(kStepByColumn), s.stepByColumn);
    w.text(sound(SoundSlot::Step), s.stepSound);
    w.list(o.Combo1(), s.stepColumn);
    for (int k = 0; k < 3; ++k)
        w.text(sound(SoundSlot(int(SoundSlot::StepByValue1) + k)), s.stepSoundByValue[size_t(k)]);
    w.option(o.Option7(kSynchronous), s.chimeSync);
    w.option(o.Option7(kAsynchronous), s.chimeAsync);
    w.option(o.Option2(kChimeFixed), s.chimeFixed);
    w.option(o.Option2(kChimeByFlag), s.chimeByFlag);
    w.text(sound(SoundSlot::Chime), s.chimeSound);
    for (int k = 0; k < 3; ++k)
        w.text(sound(SoundSlot(int(SoundSlot::ChimeByFlag1) + k)), s.chimeSoundByFlag[size_t(k)]);

    // ticket preview
    auto& v = r.preview;
    w.check(o.chkUseSeiriPrev(), v.inUse);
    w.text(o.txtSeiriPlgDir(), v.plugin);
    w.option(o.Option4(kSystemDate), v.systemDate);
    w.option(o.Option4(kHeldDate), v.heldDate);
    w.option(o.Option4(kFixedDate), v.fixedDate);
    w.label(o.Label10(), v.fixedDateText);
    w.step(&frmOption::describeRestoredPlugin);
}

void frmOption::GetOptionInfo(SettingsRecord& r) const {
    Storer out;
    bindings(out, r, *this);
}

int frmOption::SetOptionInfo(const SettingsRecord& r) {
    Restorer in(*this);
    bindings(in, r, *this);
    return in.failure;
}

// The restored picture choices show at once, in the control panel's current mode.
void frmOption::showRestoredPanels() {
    emit panelPictureChanged(m_backlightMode ? m_backlightMode() : int16_t(0));
}

// The restored plug-in is described again; one that no longer loads is passed over in silence.
void frmOption::describeRestoredPlugin() {
    SetPlgin(txtSeiriPlgDir()->text());
}
