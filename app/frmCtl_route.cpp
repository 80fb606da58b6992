// Route setting, showing a stop and stepping, display clear, and the panel buttons that reach the fare
// board and the options dialog.
#include "app/fareload.h"
#include "app/faretable.h"
#include "app/frmCtl.h"
#include "app/panelwidgets.h"
#include "app/stopdisplay.h"
#include "board/Backlight.h"
#include "board/Form1.h"
#include "companion/companion.h"
#include "companion/faresizes.h"
#include "companion/platform.h"
#include "digit/M_Degit.h"
#include "options/frmOption.h"
#include "strip/ChimeiCtl_B.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
const QString kBoardCaption = QStringLiteral("ポルカノ - 型番:");
const QString kSelectingRoute = QStringLiteral("系統選別中");

// Lets the windows repaint what was just drawn; clicks wait until the handler is done.
void processPendingEvents() {
    platform::processPaintEvents();
}

QString selectedItem(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}
} // namespace

void frmCtl::Form_Load() {
    m_loaded = true;
    if (m_board) m_board->setWindowTitle(kBoardCaption + platform::exeBaseName());
    applyKeypadRegions();
    // Last of the load: the speech engine, and with it the tape group's caption and state.
    emit tapeInitRequested();
}

QString frmCtl::soundPath(int index) const {
    return m_options ? m_options->soundFile(SoundSlot(index)) : QString();
}

void frmCtl::pause(int ms) {
    // The lit board stays on screen and keeps repainting; clicks made meanwhile wait for the end.
    m_inLampTest = true;
    QEventLoop loop;
    // A precise timer: a coarse one may end the lamp test up to 5 % early.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    platform::runWithoutInput(loop);
    m_inLampTest = false;
    if (m_closeDeferred) {
        m_closeDeferred = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

// --- route setting ---

void frmCtl::Command1_Click(int index) {
    if (!m_board || !m_options || !m_fares) return;
    const QString fareFolder = platform::withSeparator(m_options->fareFolder());
    const QString tapeFolder = platform::withSeparator(m_options->announcementFolder());
    play(soundPath(0), QStringLiteral("S1"));

    QString sectionText;
    if (index == 1) {
        m_routeNo = Label2(0)->text();
        sectionText = Label2(2)->text();
    } else {
        QStringList route, section;
        for (int i = 0; i < 5; ++i)
            route << selectedItem(List2(i));
        for (int i = 0; i < 3; ++i)
            section << selectedItem(List3(i));
        m_routeNo = routeentry::joinSelected(route);
        sectionText = routeentry::joinSelected(section);
    }
    m_startSection = routeentry::startSectionFromText(sectionText);
    m_routeFile = routeFileName(m_routeNo);

    // The route's announcements replace the tape even when its fare data then turns out to be missing.
    emit tapeLoadRequested(tapeFolder, m_routeFile);
    // A missing or unsuitable fare file is reported; the board then stays as it was.
    if (!LoadFareFile(this, *m_fares, fareFolder, m_routeFile, m_startSection)) return;

    m_board->ChimeiCtl()->SetChimei(kSelectingRoute);
    for (int i = 1; i <= kFareCells; ++i)
        m_board->Degit(i)->ResetDegit(-1);
    processPendingEvents();
    pause(m_lampTestMs);
    if (m_ended) return;

    for (int i = 1; i <= kFareCells; ++i)
        m_board->Degit(i)->setValue(stopdisplay::number16(0));
    Command2(0)->setEnabled(true);
    Command2(1)->setEnabled(true);
    Check1()->setEnabled(true);

    // With no date choice ticked the held date is the system's.
    const DatePolicy policy = m_options->datePolicy();
    m_heldDate = routeentry::heldDate(policy == DatePolicy::None ? int(DatePolicy::System) : int(policy),
                                      m_clock().date(), m_options->fixedDate());
    DispData(m_fares->CurrentStop);
}

// --- showing a stop ---

void frmCtl::DispData(int16_t n) {
    if (!m_board || !m_options || !m_fares) return;
    const StopRow& row = m_fares->row(n);

    const InfoDigits info = m_options->infoDigits();

    const auto writes = stopdisplay::planStop(n, m_startSection, m_routeNo, row.SeiriNum,
                                              Check2()->checkState() == Qt::Checked, info,
                                              [&row](int k) { return row.dataAt(k); });
    for (const stopdisplay::CellWrite& w : writes) {
        M_Degit* cell = m_board->Degit(w.cell);
        if (!cell) continue;
        // A fare cell shows the whole fare or dashes, never its last digits alone.
        cell->setValue(w.fare ? stopdisplay::fareForCell(w.value, cell->ZeroMode(), cell->FillZero(),
                                                         cell->Shift(), cell->Keta())
                              : w.value);
    }

    // With no date choice ticked the ticket shows the fixed date.
    switch (m_options->datePolicy()) {
    case DatePolicy::System:
        m_ticketDate = routeentry::ticketDateText(m_clock().date());
        break;
    case DatePolicy::Held:
        m_ticketDate = m_heldDate;
        break;
    case DatePolicy::Fixed:
    case DatePolicy::None:
        m_ticketDate = m_options->fixedDate();
        break;
    }
    drawSeiriken(n);

    processPendingEvents();
    if (m_ended) return;
    m_board->ChimeiCtl()->SetChimei(row.Chimei);
}

// --- stepping ---

void frmCtl::Command2_Click(int index) {
    if (!m_fares) return;
    const int16_t current = m_fares->CurrentStop;
    if (index == 0) {
        if (current <= 1) return;
        stepTo(int16_t(current - 1));
    } else {
        if (current >= m_fares->StopCount) return;
        stepTo(int16_t(current + 1));
    }
}

void frmCtl::stepTo(int16_t stop) {
    m_fares->CurrentStop = stop;
    playSteppingSound(stop);
    if (m_ended) return;
    DispData(stop);
}

void frmCtl::playSteppingSound(int16_t stop) {
    if (!m_options) return;
    const StopRow& row = m_fares->row(stop);
    const int sound = stopdisplay::steppingSound(m_options->stepSoundFixed(), m_options->stepSoundColumn(),
                                                 [&row](int k) { return row.dataAt(k); });
    if (sound < 0) return;
    play(soundPath(sound), QStringLiteral("S2"), m_options->stepSoundSynchronous());
}

// --- display clear ---

void frmCtl::Check1_Click() {
    if (!m_board) return;
    const bool cleared = Check1()->isChecked();
    if (cleared) {
        m_board->ChimeiCtl()->SetChimei(QString());
        for (int i = 1; i <= kFareCells; ++i)
            m_board->Degit(i)->ResetDegit(0);
        m_board->Timer1()->stop();
        for (int i = 0; i < 2; ++i)
            m_board->TimeDegit(i)->setValue(QString());
    } else if (!m_board->TimeDegit(0)->isHidden()) {
        m_board->Timer1()->start();
    }
    for (QWidget* w : {static_cast<QWidget*>(Frame1(0)), static_cast<QWidget*>(Frame1(1)),
                       static_cast<QWidget*>(Command2(0)), static_cast<QWidget*>(Command2(1)),
                       static_cast<QWidget*>(Frame6())})
        w->setEnabled(!cleared);
    grpM_Tape()->setEnabled(!cleared && m_tapeAvailable);
    if (!cleared && m_fares) DispData(m_fares->CurrentStop);
}

// --- settings and version ---

void frmCtl::Command4_Click() {
    if (!m_options) return;
    if (m_board) m_board->setEnabled(false);
    setEnabled(false);
    m_options->exec();
    if (m_board) m_board->setEnabled(true);
    setEnabled(true);
    if (!m_board || !m_fares) return;
    // The name is drawn again with the strip options now in force, also while the display is cleared.
    m_board->ChimeiCtl()->SetChimei(QString());
    m_board->ChimeiCtl()->SetChimei(m_fares->row(m_fares->CurrentStop).Chimei);
}

void frmCtl::Command8_Click() {
    if (m_board) m_board->setEnabled(false);
    Call_dlg110(this, 1, versionText());
    if (m_board) m_board->setEnabled(true);
}

// --- backlight ---

void frmCtl::Option4_Click(int16_t mode) {
    if (!m_board || !m_options) return;
    ::Option4_Click(*m_board, m_options->backlightSettings(), mode, this);
}
