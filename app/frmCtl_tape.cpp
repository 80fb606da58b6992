// The tape group's four buttons. The tape itself belongs to the application, which connects these
// requests to it; "送り" and "戻し" run the tape step and then the data step the entry asks for.
#include "app/frmCtl.h"
#include "app/panelwidgets.h"

#include <QPushButton>

void frmCtl::cmdTapeNext_Click() {
    if (!m_ended) emit tapeNextRequested();
}

void frmCtl::cmdTapeBack_Click() {
    if (!m_ended) emit tapeBackRequested();
}

void frmCtl::cmdTapeStop_Click() {
    if (!m_ended) emit tapeStopRequested();
}

void frmCtl::cmdTapeSet_Click() {
    if (!m_ended) emit tapeAdjustRequested();
}

void frmCtl::setTapeGroupEnabled(bool enabled) {
    grpM_Tape()->setEnabled(enabled);
}

void frmCtl::setTapeGroupCaption(const QString& caption) {
    grpM_Tape()->setCaption(caption);
}

void frmCtl::setTapeGroupToolTip(const QString& tip) {
    grpM_Tape()->setToolTip(tip);
}

void frmCtl::stepAsAnnounced(bool forward) {
    if (!m_ended) Command2_Click(forward ? 1 : 0);
}

void frmCtl::setTapeButtonsEnabled(bool enabled) {
    for (QPushButton* b : {cmdTapeBack(), cmdTapeNext(), cmdTapeStop(), cmdTapeSet()})
        b->setEnabled(enabled);
}
