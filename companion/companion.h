#pragma once
// The companion library: common dialogs, the system's name and the byte-wise string functions that the
// windows of the program call. Same names, arguments and results as the program has always used; an
// owner QWidget* stands for the window handle. Texts are QString inside the program; the byte-wise
// functions count in code page 932 bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

// Digit settings dialog of a digit cell. Shows Keta; the user chooses ZeroMode 0-3, Shift 0..Keta-1 and
// FillZero 0..Keta. Returns 1 when accepted (the three values then hold the choice), 0 otherwise.
int32_t Call_dlg100(QWidget* owner, int16_t Keta, int16_t& ZeroMode, int16_t& Shift, int16_t& FillZero);

// The version box: shows `text` (lines separated by "\n" or "\r\n").
void Call_dlg110(QWidget* owner, int32_t mode, const QString& text);

// The 16-byte date record passed to the date dialog.
struct DateRecord {
    int16_t wYear = 0;
    int16_t wMonth = 0;
    int16_t wDayOfWeek = 0;
    int16_t wDay = 0;
    int16_t wHour = 0;
    int16_t wMinute = 0;
    int16_t wSecond = 0;
    int16_t wMilliseconds = 0;
};
static_assert(sizeof(DateRecord) == 16);

// Date dialog (a calendar). Returns 0 when cancelled; otherwise wYear, wMonth and wDay hold the date.
int32_t Call_dlg111(QWidget* owner, DateRecord& date);

// File chooser. `filter` is the list of description/pattern pairs, each ended by NUL, the list ended by a
// second NUL (for example "Wave\0*.wav\0All\0*.*\0\0"); patterns may hold several globs separated by ";"
// and match without regard to case. Returns the chosen file's full path, or "" when cancelled.
QString Kx3FileDlg(QWidget* owner, int32_t flags, const QByteArray& filter, const QString& initialName,
                   const QString& title);

// The filter list of Kx3FileDlg as Qt name filters, one "description (globs)" per pair.
QStringList fileDialogFilters(const QByteArray& filter);

// Folder chooser. Returns the chosen folder's path, or "" when cancelled.
QString Kx3FolderDlg(QWidget* owner, const QString& title);

// Colour chooser. `color` (0x00BBGGRR) holds the current colour on entry and the chosen one on return;
// `customColors` points to 17 colours that the dialog reads and writes in place. Non-zero = accepted.
int32_t Kx3ChooseColor(QWidget* owner, int32_t& color, int32_t* customColors);

// The name of the running system, for example "Linux 6.1 (Debian GNU/Linux 12 (bookworm))".
QString GetOsInfo();

// Length of `text` in code page 932 bytes.
int32_t LenB_ASCII(const QString& text);

// At most `length` bytes of `text` (as code page 932) from the 1-based byte `start`; "" past the end.
QString MidB_ASCII(const QString& text, int32_t start, int32_t length);
