#include "options/mdlIniIo.h"

#include "board/Form1.h"
#include "companion/messagebox.h"
#include "companion/platform.h"
#include "companion/runtimeerror.h"
#include "digit/M_Degit.h"
#include "options/frmOption.h"
#include "strip/ChimeiCtl_B.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Far more than a settings file can hold; a bigger file is read only this far.
constexpr qint64 kMaxSettingsBytes = 4 * 1024 * 1024;

bool hasWriteBit(const QFileInfo& info) {
    // The mode bits, not what the current user may do: even the superuser does not write over a file
    // that its owner made read-only.
    return info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
}
} // namespace

QString settingsFailureText(int code) {
    return QStringLiteral("エラー Code:%1\r\n内容:%2").arg(code).arg(rterr::description(code));
}

int writeFileWhole(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) return rterr::kPathNotFound;
    if (info.isDir()) return rterr::kPathFileAccess;
    if ((info.exists() && !hasWriteBit(info)) || !hasWriteBit(folder)) return rterr::kPermissionDenied;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return rterr::fromFileError(file.error(), path);
    if (file.write(bytes) != bytes.size()) {
        const int code = rterr::fromFileError(file.error(), path);
        file.cancelWriting();
        return code ? code : rterr::kDiskFull;
    }
    if (!file.commit()) return rterr::fromFileError(file.error(), path);
    return rterr::kNone;
}

mdlIniIo::mdlIniIo(Form1& board, frmOption& options, ControlPanelLink panel)
    : m_board(board), m_options(options), m_panel(std::move(panel)), m_fileName(defaultFileName()) {}

QString mdlIniIo::defaultFileName() {
    return platform::exeFolder() + platform::exeBaseName() + QStringLiteral(".in4");
}

// Fills the record from the live values: the cells, the options, the control panel and the board.
void mdlIniIo::gather() {
    for (int i = 1; i <= Form1::kCellCount; ++i) {
        const M_Degit* cell = m_board.Degit(i);
        m_record.cells[size_t(i - 1)] = {cell->Shift(), cell->ZeroMode(), cell->FillZero()};
    }
    m_options.GetOptionInfo(m_record);
    if (m_panel.get) m_panel.get(m_record.controlPanel);
    Form1::FormInfo pos;
    m_board.GetFormInfo(pos);
    m_record.board = {pos.Left, pos.Top};
    m_record.customColors = m_options.CustomColors();
}

void mdlIniIo::SaveIni() {
    gather();
    const int code = writeFileWhole(m_fileName, encodeSettings(m_record));
    if (code != rterr::kNone)
        MsgBox(m_panel.window,
               {settingsFailureText(code), kAppTitle, MsgIcon::None, MsgButtons::Ok, MsgResult::Ok});
}

void mdlIniIo::showLoadFailure(int code) const {
    MsgBox(m_panel.window, {settingsFailureText(code) + QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()"),
                            kAppTitle, MsgIcon::None, MsgButtons::Ok, MsgResult::Ok});
}

void mdlIniIo::LoadIni() {
    // A missing file is the first run: nothing to restore and nothing to say.
    const QFileInfo info(m_fileName);
    if (!info.exists() && !info.isSymLink()) return;
    QFile file(m_fileName);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        const int code =
            info.isDir() ? rterr::kPathFileAccess : rterr::fromFileError(file.error(), m_fileName);
        if (code != rterr::kFileNotFound && code != rterr::kBadFileNameOrNumber) showLoadFailure(code);
        return;
    }
    const QByteArray bytes = file.read(kMaxSettingsBytes);
    file.close();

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
    if (m_panel.set) {
        if (const int code = m_panel.set(m_record.controlPanel)) {
            showLoadFailure(code);
            return false;
        }
    }
    m_board.SetFormInfo({m_record.board.Left, m_record.board.Top});
    m_options.SetProp();
    return true;
}
