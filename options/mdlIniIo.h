#pragma once
// The settings file: written once at shut-down, read once at the end of start-up. It lives beside the
// executable and is named after it (731 → 731.in4), so copies of the program under other names keep
// separate settings. Where the program's folder cannot be written (an installed copy), the same file
// lives in the user's configuration folder instead. The live values are the controls themselves; the record
// is only filled just before writing and emptied into the controls just after reading.

#include "options/SettingsRecord.h"

#include <QString>

class Form1;
class frmOption;
class QWidget;

// The control panel's share of the record (block 7). Both are asked in the middle of a save or a load and
// answered there, and a refused value stops the load with its error number, so they are plain calls.
class ControlPanelSettings {
  public:
    virtual void GetCtrlDataInfo(ControlPanelRecord& record) const = 0;
    // 0, or the error number of the value that a control refused.
    virtual int SetCtrlDataInfo(const ControlPanelRecord& record) = 0;

  protected:
    ~ControlPanelSettings() = default;
};

class mdlIniIo {
  public:
    // Without a control panel (tests of the other blocks) its block stays as the record holds it. Messages
    // appear over `messageOwner`.
    mdlIniIo(Form1& board, frmOption& options, ControlPanelSettings* panel, QWidget* messageOwner);

    // Where the next save goes (and the load reads, when nothing was saved elsewhere). Beside the
    // executable by default; tests point it at one file, or at the two places to choose between.
    QString fileName() const { return saveLocation(m_besideExe, m_configured); }
    void setFileName(const QString& path) { setLocations(path, QString()); }
    void setLocations(const QString& besideExe, const QString& configured) {
        m_besideExe = besideExe;
        m_configured = configured;
    }
    static QString defaultFileName();    // beside the executable
    static QString configuredFileName(); // the same name in the user's configuration folder

    // `besideExe` whenever its folder, or the file itself, may be written; otherwise `configured`
    // (its folder made when missing). An empty `configured` leaves only `besideExe`.
    static QString saveLocation(const QString& besideExe, const QString& configured);
    // The file of the save location when it exists, otherwise the other one when that exists.
    static QString loadLocation(const QString& besideExe, const QString& configured);

    void SaveIni();
    void LoadIni();

    const SettingsRecord& record() const { return m_record; }

  private:
    void gather();
    bool restore(); // load steps 4 to 10; false when a control refused a value (message shown)
    void showLoadFailure(int code) const;

    Form1& m_board;
    frmOption& m_options;
    ControlPanelSettings* m_panel;
    QWidget* m_messageOwner;
    QString m_besideExe;
    QString m_configured;
    SettingsRecord m_record;
};

// Writes `bytes` to `path` so that the old file stays whole until the new one is on the disk
// (safefile::writeWhole). Returns 0 or the error number of the failure.
int writeFileWhole(const QString& path, const QByteArray& bytes);

// "エラー Code:<n>\r\n内容:<description>", the save failure's text; the load failure adds a module line.
QString settingsFailureText(int code);
