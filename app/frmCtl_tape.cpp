// The tape group's four buttons. The tape itself belongs to the application, which hands its
// operations over; "送り" and "戻し" run the tape step and then the data step the entry asks for.
#include "app/frmCtl.h"

namespace {
void run(const std::function<void()>& hook) {
    if (hook) hook();
}
} // namespace

void frmCtl::cmdTapeNext_Click() {
    if (!m_ended) run(m_tape.next);
}

void frmCtl::cmdTapeBack_Click() {
    if (!m_ended) run(m_tape.back);
}

void frmCtl::cmdTapeStop_Click() {
    if (!m_ended) run(m_tape.stop);
}

void frmCtl::cmdTapeSet_Click() {
    if (!m_ended) run(m_tape.adjust);
}
