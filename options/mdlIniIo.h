#pragma once
// The settings file: written once at shut-down, read once at the end of start-up. It lives beside the
// executable and is named after it (731 → 731.in4), so copies of the program under other names keep
// separate settings. The live values are the controls themselves; the record is only filled just before
// writing and emptied into the controls just after reading.

#include "options/SettingsRecord.h"

#include <QString>
#include <functional>

class Form1;
class frmOption;
class QWidget;

class mdlIniIo {
  public:
    // The control panel's share (block 7), reached through the composition root.
    struct ControlPanelLink {
        std::function<void(ControlPanelRecord&)> get;      // GetCtrlDataInfo
        std::function<int(const ControlPanelRecord&)> set; // SetCtrlDataInfo: 0, or the error number
        QWidget* window = nullptr;                         // owner of the messages
    };

    mdlIniIo(Form1& board, frmOption& options, ControlPanelLink panel);

    // Beside the executable by default; tests point it elsewhere.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& path) { m_fileName = path; }
    static QString defaultFileName();

    void SaveIni();
    void LoadIni();

    const SettingsRecord& record() const { return m_record; }

  private:
    void gather();
    bool restore(); // load steps 4 to 10; false when a control refused a value (message shown)
    void showLoadFailure(int code) const;

    Form1& m_board;
    frmOption& m_options;
    ControlPanelLink m_panel;
    QString m_fileName;
    SettingsRecord m_record;
};

// Writes `bytes` to `path` so that the old file stays whole until the new one is complete: a temporary
// file in the same folder, renamed over the old one. A file or folder without any write permission is
// refused first, as a read-only file would be, and the old file stays as it was. Returns 0 or the error
// number of the failure.
int writeFileWhole(const QString& path, const QByteArray& bytes);

// "エラー Code:<n>\r\n内容:<description>", the save failure's text; the load failure adds a module line.
QString settingsFailureText(int code);
