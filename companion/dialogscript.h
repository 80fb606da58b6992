#pragma once
// Test seam for the companion dialogs: while a script is installed, each dialog function hands its
// arguments to the script's function of the same name (when that one is set) and returns its answer
// instead of opening a window. Tests use it to run whole flows (a double-click that spreads a cell's
// settings, a colour chosen in the options) without a person at the keyboard.

#include "companion/companion.h"

#include <QByteArray>
#include <QString>
#include <functional>

struct DialogScript {
    std::function<int32_t(int16_t keta, int16_t& zeroMode, int16_t& shift, int16_t& fillZero)> dlg100;
    std::function<void(int32_t mode, const QString& text)> dlg110;
    std::function<int32_t(DateRecord& date)> dlg111;
    std::function<QString(const QByteArray& filter, const QString& title)> fileDlg;
    std::function<QString(const QString& title)> folderDlg;
    std::function<int32_t(int32_t& color, int32_t* customColors)> chooseColor;
};

// Installs `script` (not owned; it must outlive its use). nullptr shows the real dialogs again.
void setDialogScript(const DialogScript* script);
