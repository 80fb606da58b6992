// The options dialog's share of the settings file: its controls to and from blocks 1 to 6.
#include "board/SeirikenLabels.h"
#include "companion/faresizes.h"
#include "companion/runtimeerror.h"
#include "digit/M_Degit.h"
#include "options/frmOption.h"
#include "options/frmOption_ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <array>
#include <vector>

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

// The groups of option buttons of which at most one is chosen; the held values keep that rule as the
// buttons do.
enum OptionGroup {
    kPanelChoice,
    kOffPicture,
    kOn1Picture,
    kOn2Picture,
    kStepMode,
    kStepSound,
    kChimeMode,
    kChimeSound,
    kDateChoice,
    kOptionGroupCount
};

void applyCheck(QCheckBox* box, int16_t state) {
    box->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// A group whose states are all 0 ends with no button chosen, so a button is cleared with its group's
// exclusiveness lifted for the moment.
void applyOption(QRadioButton* b, int16_t state) {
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

// Copies each value into its field of the record: from the control where its page is built, else the
// held value.
class Storer {
  public:
    Storer(const SettingsRecord& held, SettingsRecord& out) : m_held(held), m_out(out) {}
    template <typename F> void text(const QLineEdit* box, F f) { f(m_out) = box ? box->text() : f(m_held); }
    template <typename F> void check(const QCheckBox* box, F f) {
        f(m_out) = box ? checkState(box) : f(m_held);
    }
    template <typename F> void option(const QRadioButton* b, OptionGroup, F f) {
        f(m_out) = b ? optionState(b) : f(m_held);
    }
    template <typename F> void list(const QComboBox* c, int, F f) {
        f(m_out) = c ? listPosition(c) : f(m_held);
    }
    template <typename F> void color(const ColorButton* b, F f) { f(m_out) = b ? b->BackColor() : f(m_held); }
    template <typename F> void label(const QLabel* l, F f) { f(m_out) = l ? l->text() : f(m_held); }
    template <typename Step> void step(Step) {} // copying changes nothing on screen

  private:
    const SettingsRecord& m_held;
    SettingsRecord& m_out;
};

// Finds the held fields of each option group.
class GroupFinder {
  public:
    GroupFinder(SettingsRecord& held, std::array<std::vector<int16_t*>, kOptionGroupCount>& groups)
        : m_held(held), m_groups(groups) {}
    template <typename C, typename F> void text(C*, F) {}
    template <typename C, typename F> void check(C*, F) {}
    template <typename F> void option(const QRadioButton*, OptionGroup g, F f) {
        m_groups[size_t(g)].push_back(&f(m_held));
    }
    template <typename C, typename F> void list(C*, int, F) {}
    template <typename C, typename F> void color(C*, F) {}
    template <typename C, typename F> void label(C*, F) {}
    template <typename Step> void step(Step) {}

  private:
    SettingsRecord& m_held;
    std::array<std::vector<int16_t*>, kOptionGroupCount>& m_groups;
};

// Applies a stored value to the held values and to its control where the page is built, or says why
// the value is refused. A change of a control runs the control's handler through its signals, as a
// click would. After a refusal nothing more is applied and no step runs.
class Restorer {
  public:
    Restorer(const SettingsRecord& in, SettingsRecord& held, frmOption& dialog)
        : m_in(in), m_held(held), m_dialog(dialog) {}
    int failure = rterr::kNone;
    std::array<std::vector<int16_t*>, kOptionGroupCount> groups;

    template <typename F> void text(QLineEdit* box, F f) {
        if (failure) return;
        f(m_held) = f(m_in);
        if (box) box->setText(f(m_in));
    }
    template <typename F> void check(QCheckBox* box, F f) {
        if (failure) return;
        const int16_t state = f(m_in);
        if (state < 0 || state > 2) { // 2 is greyed, carried through
            failure = rterr::kInvalidPropertyValue;
            return;
        }
        f(m_held) = state;
        if (box) applyCheck(box, state);
    }
    template <typename F> void option(QRadioButton* b, OptionGroup g, F f) {
        if (failure) return;
        const int16_t state = f(m_in);
        if (state != 0)
            for (int16_t* other : groups[size_t(g)])
                *other = 0;
        f(m_held) = state != 0 ? int16_t(-1) : int16_t(0);
        if (b) applyOption(b, state);
    }
    template <typename F> void list(QComboBox* c, int count, F f) {
        if (failure) return;
        const int16_t position = f(m_in);
        if (position < -1 || position >= (c ? c->count() : count)) {
            failure = rterr::kInvalidPropertyValue;
            return;
        }
        f(m_held) = position;
        if (c) c->setCurrentIndex(position);
    }
    template <typename F> void color(ColorButton* b, F f) {
        if (failure) return;
        f(m_held) = f(m_in);
        if (b) b->setBackColor(f(m_in));
    }
    template <typename F> void label(QLabel* l, F f) {
        if (failure) return;
        f(m_held) = f(m_in);
        if (l) l->setText(f(m_in));
    }
    template <typename Step> void step(Step s) {
        if (!failure) (m_dialog.*s)();
    }

  private:
    const SettingsRecord& m_in;
    SettingsRecord& m_held;
    frmOption& m_dialog;
};

// Puts the held values into the controls of a page just built, in the list's order, each change running
// its handler.
class Binder {
  public:
    Binder(const SettingsRecord& held, const QWidget* page) : m_held(held), m_page(page) {}
    template <typename F> void text(QLineEdit* box, F f) {
        if (mine(box)) box->setText(f(m_held));
    }
    template <typename F> void check(QCheckBox* box, F f) {
        if (mine(box)) applyCheck(box, f(m_held));
    }
    template <typename F> void option(QRadioButton* b, OptionGroup, F f) {
        if (mine(b)) applyOption(b, f(m_held));
    }
    template <typename F> void list(QComboBox* c, int, F f) {
        if (mine(c)) c->setCurrentIndex(f(m_held));
    }
    template <typename F> void color(ColorButton* b, F f) {
        if (mine(b)) b->setBackColor(f(m_held));
    }
    template <typename F> void label(QLabel* l, F f) {
        if (mine(l)) l->setText(f(m_held));
    }
    template <typename Step> void step(Step) {} // the page's own state follows in bindPage

  private:
    bool mine(const QWidget* w) const { return w && m_page && m_page->isAncestorOf(w); }
    const SettingsRecord& m_held;
    const QWidget* m_page;
};

} // namespace

// A field of the settings record, for whichever record a walk is given.
#define FB_FIELD(...)                                                                                        \
    [&](auto& rec) -> auto& {                                                                                \
        return rec.__VA_ARGS__;                                                                              \
    }

// Blocks 1 to 6: each control with its field, in the order SetOptionInfo restores them, and between the
// groups the steps whose effects the later groups rely on. GetOptionInfo walks the same list, and so does
// each page when it is built.
template <typename Walk> void frmOption::bindings(Walk& w, const Ui& u) {
    // folders
    w.text(u.Text2[kFareFolder], FB_FIELD(folders.fareFolder));
    w.text(u.Text2[kAnnouncementFolder], FB_FIELD(folders.announcementFolder));

    // labels
    w.check(u.Check1, FB_FIELD(panel.labelsShown));
    for (int m = 0; m < kBacklightModeCount; ++m)
        w.color(u.Command5[size_t(m)], FB_FIELD(panel.labelColor[size_t(m)]));
    w.list(u.Combo2, kSeirikenStyleCount, FB_FIELD(panel.labelStyle));
    w.check(u.Check2, FB_FIELD(panel.twoDigits));

    // panel pictures
    w.option(u.Option3[kAutoPanels], kPanelChoice, FB_FIELD(panel.autoAssign));
    w.option(u.Option3[kIndividualPanels], kPanelChoice, FB_FIELD(panel.individual));
    w.option(u.Option3[kOffBuiltIn], kOffPicture, FB_FIELD(panel.offBuiltIn));
    w.option(u.Option3[kOffUser], kOffPicture, FB_FIELD(panel.offUser));
    w.option(u.Option3[kOn1BuiltIn], kOn1Picture, FB_FIELD(panel.on1BuiltIn));
    w.option(u.Option3[kOn1User], kOn1Picture, FB_FIELD(panel.on1User));
    w.option(u.Option3[kOn2BuiltIn], kOn2Picture, FB_FIELD(panel.on2BuiltIn));
    w.option(u.Option3[kOn2User], kOn2Picture, FB_FIELD(panel.on2User));
    for (int m = 0; m < kBacklightModeCount; ++m)
        w.text(u.txtSelectPanel[size_t(m)], FB_FIELD(panel.panelFile[size_t(m)]));
    w.step(&frmOption::showRestoredPanels);

    // digit colours and information digits
    w.color(u.Command8[0], FB_FIELD(digits.backColor));
    w.color(u.Command8[1], FB_FIELD(digits.baseForeColor));
    w.color(u.Command8[2], FB_FIELD(digits.degitForeColor));
    w.check(u.Check3[kStopOrder], FB_FIELD(digits.stopOrderShown));
    w.list(u.Combo4[kStopOrderCell], kFareCells, FB_FIELD(digits.stopOrderCell));
    w.check(u.Check3[kFromZero], FB_FIELD(digits.stopOrderFromZero));
    w.check(u.Check3[kTicketNumber], FB_FIELD(digits.ticketShown));
    w.list(u.Combo4[kTicketCell], kFareCells, FB_FIELD(digits.ticketCell));
    w.check(u.Check3[kRouteNumber], FB_FIELD(digits.routeShown));
    w.list(u.Combo4[kRouteCell], kFareCells, FB_FIELD(digits.routeCell));
    w.check(u.Check3[kDataColumn], FB_FIELD(digits.columnShown));
    w.list(u.Combo4[kColumn], kDataColumns, FB_FIELD(digits.column));
    w.list(u.Combo4[kColumnCell], kFareCells, FB_FIELD(digits.columnCell));
    w.step(&frmOption::showPreviewColors);

    // stop-name strip
    w.color(u.Command9[0], FB_FIELD(stopName.backColor));
    w.color(u.Command9[1], FB_FIELD(stopName.dotColor));
    w.list(u.Combo3, kFontRuleCount, FB_FIELD(stopName.fontMode));
    w.check(u.Check4, FB_FIELD(stopName.bold));

    // sounds
    const auto sound = [&u](SoundSlot slot) { return u.txtSelectSound[size_t(slot)]; };
    w.text(sound(SoundSlot::Route), FB_FIELD(sound.routeSound));
    w.text(sound(SoundSlot::Reset), FB_FIELD(sound.resetSound));
    w.option(u.Option6[kSynchronous], kStepMode, FB_FIELD(sound.stepSync));
    w.option(u.Option6[kAsynchronous], kStepMode, FB_FIELD(sound.stepAsync));
    w.option(u.Option2[kStepFixed], kStepSound, FB_FIELD(sound.stepFixed));
    w.option(u.Option2[kStepByColumn], kStepSound, FB_FIELD(sound.stepByColumn));
    w.text(sound(SoundSlot::Step), FB_FIELD(sound.stepSound));
    w.list(u.Combo1, kDataColumns, FB_FIELD(sound.stepColumn));
    for (int k = 0; k < 3; ++k)
        w.text(sound(SoundSlot(int(SoundSlot::StepByValue1) + k)),
               FB_FIELD(sound.stepSoundByValue[size_t(k)]));
    w.option(u.Option7[kSynchronous], kChimeMode, FB_FIELD(sound.chimeSync));
    w.option(u.Option7[kAsynchronous], kChimeMode, FB_FIELD(sound.chimeAsync));
    w.option(u.Option2[kChimeFixed], kChimeSound, FB_FIELD(sound.chimeFixed));
    w.option(u.Option2[kChimeByFlag], kChimeSound, FB_FIELD(sound.chimeByFlag));
    w.text(sound(SoundSlot::Chime), FB_FIELD(sound.chimeSound));
    for (int k = 0; k < 3; ++k)
        w.text(sound(SoundSlot(int(SoundSlot::ChimeByFlag1) + k)),
               FB_FIELD(sound.chimeSoundByFlag[size_t(k)]));

    // ticket preview
    w.check(u.chkUseSeiriPrev, FB_FIELD(preview.inUse));
    w.text(u.txtSeiriPlgDir, FB_FIELD(preview.plugin));
    w.option(u.Option4[kSystemDate], kDateChoice, FB_FIELD(preview.systemDate));
    w.option(u.Option4[kHeldDate], kDateChoice, FB_FIELD(preview.heldDate));
    w.option(u.Option4[kFixedDate], kDateChoice, FB_FIELD(preview.fixedDate));
    w.label(u.Label10, FB_FIELD(preview.fixedDateText));
    w.step(&frmOption::describeRestoredPlugin);
}

#undef FB_FIELD

void frmOption::GetOptionInfo(SettingsRecord& r) const {
    Storer out(m_values, r);
    bindings(out, *m_ui);
}

SettingsRecord frmOption::current() const {
    SettingsRecord r;
    GetOptionInfo(r);
    return r;
}

int frmOption::SetOptionInfo(const SettingsRecord& r) {
    Restorer in(r, m_values, *this);
    GroupFinder groups(m_values, in.groups);
    bindings(groups, *m_ui);
    bindings(in, *m_ui);
    return in.failure;
}

void frmOption::bindValues(int page) {
    Binder b(m_values, m_ui->Frame1[size_t(page)]);
    bindings(b, *m_ui);
}
// The restored picture choices show at once, in the control panel's current mode.
void frmOption::showRestoredPanels() {
    emit panelPictureChanged(m_backlightMode ? m_backlightMode() : int16_t(0));
}

// The restored plug-in is described again; one that no longer loads is passed over in silence.
void frmOption::describeRestoredPlugin() {
    SetPlgin(current().preview.plugin);
}
