// The typed questions the rest of the program asks the options dialog, answered from the options as
// they are now; only the dialog reads its controls.
#include "options/frmOption.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// A stored list position counted from 1; 0 when nothing is chosen.
int chosen(int16_t position) {
    return position + 1;
}

} // namespace

QString frmOption::fareFolder() const {
    return current().folders.fareFolder;
}

QString frmOption::announcementFolder() const {
    return current().folders.announcementFolder;
}

InfoDigits frmOption::infoDigits() const {
    const DigitRecord d = current().digits;
    InfoDigits info;
    info.stopOrder = d.stopOrderShown != 0;
    info.fromZero = d.stopOrderFromZero != 0;
    info.stopOrderCell = chosen(d.stopOrderCell);
    info.ticketNumber = d.ticketShown != 0;
    info.ticketCell = chosen(d.ticketCell);
    info.routeNumber = d.routeShown != 0;
    info.routeCell = chosen(d.routeCell);
    info.dataColumn = d.columnShown != 0;
    info.columnCell = chosen(d.columnCell);
    info.column = chosen(d.column);
    return info;
}

DatePolicy frmOption::datePolicy() const {
    const PreviewRecord v = current().preview;
    if (v.systemDate != 0) return DatePolicy::System;
    if (v.heldDate != 0) return DatePolicy::Held;
    if (v.fixedDate != 0) return DatePolicy::Fixed;
    return DatePolicy::None;
}

QString frmOption::fixedDate() const {
    return current().preview.fixedDateText;
}

QString frmOption::soundFile(SoundSlot slot) const {
    const SoundRecord s = current().sound;
    switch (slot) {
    case SoundSlot::Route:
        return s.routeSound;
    case SoundSlot::Reset:
        return s.resetSound;
    case SoundSlot::Chime:
        return s.chimeSound;
    case SoundSlot::ChimeByFlag1:
    case SoundSlot::ChimeByFlag2:
    case SoundSlot::ChimeByFlag3:
        return s.chimeSoundByFlag[size_t(int(slot) - int(SoundSlot::ChimeByFlag1))];
    case SoundSlot::Step:
        return s.stepSound;
    case SoundSlot::StepByValue1:
    case SoundSlot::StepByValue2:
    case SoundSlot::StepByValue3:
        return s.stepSoundByValue[size_t(int(slot) - int(SoundSlot::StepByValue1))];
    }
    return QString(); // a slot without a box
}

bool frmOption::stepSoundFixed() const {
    return current().sound.stepFixed != 0;
}

int frmOption::stepSoundColumn() const {
    return chosen(current().sound.stepColumn);
}

bool frmOption::stepSoundSynchronous() const {
    return current().sound.stepSync != 0;
}

bool frmOption::alwaysChime() const {
    return current().sound.chimeFixed != 0;
}

bool frmOption::chimeSynchronous() const {
    return current().sound.chimeSync != 0;
}

bool frmOption::ticketPreviewInUse() const {
    return current().preview.inUse != 0;
}

QString frmOption::ticketPlugin() const {
    return current().preview.plugin;
}

// The start-up defaults go to the held values while the labels page is not built, so that start-up
// builds no page.
void frmOption::setLabelsShown(bool shown) {
    if (m_pageBuilt[1])
        Check1()->setChecked(shown);
    else
        m_values.panel.labelsShown = shown ? 1 : 0;
}

void frmOption::setLabelColor(int mode, int32_t color) {
    if (mode < 0 || mode >= kBacklightModeCount) return;
    if (m_pageBuilt[1])
        Command5(mode)->setBackColor(color);
    else
        m_values.panel.labelColor[size_t(mode)] = color;
}

void frmOption::setFolder(int index, const QString& folder) {
    Text2(index)->setText(folder);
}
