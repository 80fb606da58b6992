#pragma once
// The board's backlight: each mode (0 OFF, 1 ON1, 2 ON2) puts up its own panel picture behind the cells
// and gives the ticket-number labels its own text colour. The choices are kept by the options dialog's
// controls; whoever switches the mode reads them into a BacklightSettings at that moment and hands them
// over, so the board never reaches up into the dialog.

#include <QPixmap>
#include <QString>
#include <array>
#include <cstdint>

class Form1;
class QIODevice;
class QWidget;

constexpr int kBacklightModeCount = 3;

// Label colours of the three modes until the settings file says otherwise (0x00BBGGRR): white, light
// green and light orange.
constexpr std::array<int32_t, kBacklightModeCount> kDefaultLabelColors{0xFFFFFF, 0xC0FFC0, 0x80C0FF};

// What the backlight handler reads from the options dialog's page "パネルと整理券番号表示":
//   individual      Option3(1) "個別に設定する" (else Option3(0), the automatic assignment)
//   userPanel[m]    the mode's "ユーザーパネル" option: Option3(6) OFF, Option3(2) ON1, Option3(5) ON2
//   panelFile[m]    txtSelectPanel(m)
//   labelColor[m]   Command5(m)'s background colour
struct BacklightSettings {
    bool individual = false;
    std::array<bool, kBacklightModeCount> userPanel{};
    std::array<QString, kBacklightModeCount> panelFile;
    std::array<int32_t, kBacklightModeCount> labelColor = kDefaultLabelColors;
};

// True when `path` names an existing regular file that is not hidden (its name does not start with
// "."). Folders, devices, sockets and pipes do not count; nor does an empty name or one holding the
// wildcard characters * ? [.
bool FileExists(const QString& path);

// User panels larger than this on either side are refused before they are decoded.
constexpr int kMaxPanelSide = 8192;

// A user panel read from its file: the picture, or the error number of the failure (0 when none).
struct PanelPicture {
    QPixmap picture;
    int error = 0;
};
// Reads a bitmap, GIF, JPEG or PNG picture, told apart by content rather than by the name's extension.
// Any other content is 481; a file that cannot be opened 53, 75 or 76; a device failure 57.
PanelPicture loadPanelPicture(const QString& path);
// The same from an open device.
PanelPicture readPanelPicture(QIODevice& device);

// The text of the message that reports a failed backlight change with error `code`.
QString backlightErrorText(int code);

// Text colour of labels 1..60 (a 0x00BBGGRR colour reference).
void setSeirikenLabelColor(Form1& board, int32_t color);

// The backlight handler for `mode` 0..2: the mode's panel picture (built-in, or the user panel when the
// pictures are set individually and the mode has one whose file exists), then the mode's label colour,
// which is applied even when the picture could not be loaded. A failure is reported in a message box
// over `owner` (the board when none is given) and leaves the picture as it was.
void Option4_Click(Form1& board, const BacklightSettings& settings, int16_t mode, QWidget* owner = nullptr);
