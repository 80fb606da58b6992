// The typed questions the rest of the program asks the options dialog; only the dialog reads its
// controls.
#include "options/frmOption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

bool ticked(const QAbstractButton* button) {
    return button && button->isChecked();
}

// A combo's choice counted from 1; 0 when nothing is chosen.
int chosen(const QComboBox* combo) {
    return combo ? combo->currentIndex() + 1 : 0;
}

} // namespace

QString frmOption::fareFolder() const {
    return Text2(kFareFolder)->text();
}

QString frmOption::announcementFolder() const {
    return Text2(kAnnouncementFolder)->text();
}

InfoDigits frmOption::infoDigits() const {
    InfoDigits info;
    info.stopOrder = ticked(Check3(kStopOrder));
    info.fromZero = ticked(Check3(kFromZero));
    info.stopOrderCell = chosen(Combo4(kStopOrderCell));
    info.ticketNumber = ticked(Check3(kTicketNumber));
    info.ticketCell = chosen(Combo4(kTicketCell));
    info.routeNumber = ticked(Check3(kRouteNumber));
    info.routeCell = chosen(Combo4(kRouteCell));
    info.dataColumn = ticked(Check3(kDataColumn));
    info.columnCell = chosen(Combo4(kColumnCell));
    info.column = chosen(Combo4(kColumn));
    return info;
}

DatePolicy frmOption::datePolicy() const {
    if (ticked(Option4(kSystemDate))) return DatePolicy::System;
    if (ticked(Option4(kHeldDate))) return DatePolicy::Held;
    if (ticked(Option4(kFixedDate))) return DatePolicy::Fixed;
    return DatePolicy::None;
}

QString frmOption::fixedDate() const {
    return Label10()->text();
}

QString frmOption::soundFile(SoundSlot slot) const {
    const QLineEdit* box = txtSelectSound(int(slot));
    return box ? box->text() : QString();
}

bool frmOption::stepSoundFixed() const {
    return ticked(Option2(kStepFixed));
}

int frmOption::stepSoundColumn() const {
    return chosen(Combo1());
}

bool frmOption::stepSoundSynchronous() const {
    return ticked(Option6(kSynchronous));
}

bool frmOption::alwaysChime() const {
    return ticked(Option2(kChimeFixed));
}

bool frmOption::chimeSynchronous() const {
    return ticked(Option7(kSynchronous));
}

bool frmOption::ticketPreviewInUse() const {
    return chkUseSeiriPrev()->isChecked();
}

QString frmOption::ticketPlugin() const {
    return txtSeiriPlgDir()->text();
}

void frmOption::setLabelsShown(bool shown) {
    Check1()->setChecked(shown);
}

void frmOption::setLabelColor(int mode, int32_t color) {
    Command5(mode)->setBackColor(color);
}

void frmOption::setFolder(int index, const QString& folder) {
    Text2(index)->setText(folder);
}
