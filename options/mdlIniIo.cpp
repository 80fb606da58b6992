#include "options/mdlIniIo.h"

#include "board/Form1.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "companion/runtimeerror.h"
#include "companion/safefile.h"
#include "digit/M_Degit.h"
#include "options/frmOption.h"
#include "strip/ChimeiCtl_B.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Far more than a settings file can hold; a bigger file is read only this far.
constexpr qint64 kMaxSettingsBytes = 4 * 1024 * 1024;

// Whether a save could go to `path`: its folder takes new files, or the file is there to be written over.
// The mode bits count as well as what this user may do, as they do for the save itself.
bool writableThere(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat st;
    if (::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0222) &&
        ::access(folder.constData(), W_OK) == 0)
        return true;
    const QByteArray file = QFile::encodeName(path);
    return ::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) &&
           ::access(file.constData(), W_OK) == 0;
}

bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
} // namespace

QString settingsFailureText(int code) {
    return QStringLiteral("エラー Code:%1\r\n内容:%2").arg(code).arg(rterr::description(code));
}

int writeFileWhole(const QString& path, const QByteArray& bytes) {
    return safefile::writeWhole(path, bytes);
}

mdlIniIo::mdlIniIo(Form1& board, frmOption& options, ControlPanelSettings* panel, QWidget* messageOwner)
    : m_board(board), m_options(options), m_panel(panel), m_messageOwner(messageOwner),
      m_besideExe(defaultFileName()), m_configured(configuredFileName()) {}

QString mdlIniIo::defaultFileName() {
    return platform::exeFolder() + platform::exeBaseName() + QStringLiteral(".in4");
}

QString mdlIniIo::configuredFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u'/' +
           platform::exeBaseName() + QStringLiteral(".in4");
}

QString mdlIniIo::saveLocation(const QString& besideExe, const QString& configured) {
    if (configured.isEmpty() || writableThere(besideExe)) return besideExe;
    return configured;
}

QString mdlIniIo::loadLocation(const QString& besideExe, const QString& configured) {
    const QString saved = saveLocation(besideExe, configured);
    if (present(saved) || configured.isEmpty()) return saved;
    const QString other = saved == besideExe ? configured : besideExe;
    return present(other) ? other : saved;
}

// Fills the record from the live values: the cells, the options, the control panel and the board.
void mdlIniIo::gather() {
    for (int i = 1; i <= Form1::kCellCount; ++i) {
        const M_Degit* cell = m_board.Degit(i);
        m_record.cells[size_t(i - 1)] = {cell->Shift(), cell->ZeroMode(), cell->FillZero()};
    }
    m_options.GetOptionInfo(m_record);
    if (m_panel) m_panel->GetCtrlDataInfo(m_record.controlPanel);
    Form1::FormInfo pos;
    m_board.GetFormInfo(pos);
    m_record.board = {pos.Left, pos.Top};
    m_record.customColors = m_options.CustomColors();
}

void mdlIniIo::SaveIni() {
    gather();
    const QString path = fileName();
    if (path != m_besideExe) QDir().mkpath(QFileInfo(path).absolutePath());
    const int code = writeFileWhole(path, encodeSettings(m_record));
    if (code != rterr::kNone)
        MsgBox(m_messageOwner,
               {settingsFailureText(code), kAppTitle, MsgIcon::None, MsgButtons::Ok, MsgResult::Ok});
}

void mdlIniIo::showLoadFailure(int code) const {
    MsgBox(m_messageOwner, {settingsFailureText(code) + QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()"),
                            kAppTitle, MsgIcon::None, MsgButtons::Ok, MsgResult::Ok});
}

void mdlIniIo::LoadIni() {
    // A missing file is the first run: nothing to restore and nothing to say. Anything but a regular
    // file (a pipe, a device, a folder) cannot be opened and says so, without waiting on it.
    const QString path = loadLocation(m_besideExe, m_configured);
    if (!present(path)) return; // whether or not its folder exists yet
    QByteArray bytes;
    const int code = safefile::readBounded(path, kMaxSettingsBytes, &bytes);
    if (code != rterr::kNone) {
        if (code != rterr::kFileNotFound && code != rterr::kBadFileNameOrNumber) showLoadFailure(code);
        return;
    }

    // Fields that a short file no longer holds keep their start-up values.
    gather();
    decodeSettings(bytes, m_record);
    restore();
}

bool mdlIniIo::restore() {
    const DigitRecord& d = m_record.digits;
    for (int i = 1; i <= Form1::kCellCount; ++i) {
        M_Degit* cell = m_board.Degit(i);
        const CellSettings& s = m_record.cells[size_t(i - 1)];
        cell->setZeroMode(s.ZeroMode);
        cell->setShift(s.Shift);
        cell->setFillZero(s.FillZero);
        cell->setBackColor(d.backColor);
        cell->setBaseForeColor(d.baseForeColor);
        cell->setDegitForeColor(d.degitForeColor);
        cell->setValue(QStringLiteral(" "));
    }
    for (int i = 0; i < 2; ++i) {
        M_Degit* clock = m_board.TimeDegit(i);
        clock->setBackColor(d.backColor);
        clock->setBaseForeColor(d.baseForeColor);
        clock->setDegitForeColor(d.degitForeColor);
    }
    ChimeiCtl_B* strip = m_board.ChimeiCtl();
    strip->setBackColor(m_record.stopName.backColor);
    strip->setForeColor(m_record.stopName.dotColor);
    m_options.CustomColors() = m_record.customColors;

    if (const int code = m_options.SetOptionInfo(m_record)) {
        showLoadFailure(code);
        return false;
    }
    if (m_panel) {
        if (const int code = m_panel->SetCtrlDataInfo(m_record.controlPanel)) {
            showLoadFailure(code);
            return false;
        }
    }
    m_board.SetFormInfo({m_record.board.Left, m_record.board.Top});
    m_options.SetProp();
    return true;
}
