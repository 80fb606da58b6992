#pragma once
// The settings record: the transfer buffer between the live values (the options dialog's controls, the
// control panel, the board, the fare cells) and the settings file. The codec writes and reads the
// file's eleven blocks byte for byte; it knows nothing of windows.

#include "companion/faresizes.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// Block 1
struct FolderRecord {
    QString fareFolder;         // Text2(0)
    QString announcementFolder; // Text2(1)
};

// Block 2
struct PanelRecord {
    int16_t labelsShown = 1;                                         // Check1
    std::array<int32_t, 3> labelColor{0xFFFFFF, 0xC0FFC0, 0x80C0FF}; // Command5(0..2)
    int16_t labelStyle = 0;                                          // Combo2
    int16_t twoDigits = 0;                                           // Check2
    int16_t autoAssign = -1;                                         // Option3(0)
    int16_t individual = 0;                                          // Option3(1)
    int16_t offBuiltIn = -1, offUser = 0;                            // Option3(7), Option3(6)
    int16_t on1BuiltIn = -1, on1User = 0;                            // Option3(3), Option3(2)
    int16_t on2BuiltIn = -1, on2User = 0;                            // Option3(4), Option3(5)
    std::array<QString, 3> panelFile;                                // txtSelectPanel(0..2)
};

// Block 3
struct DigitRecord {
    int32_t backColor = 0x808080;      // Command8(0)
    int32_t baseForeColor = 0x969696;  // Command8(1)
    int32_t degitForeColor = 0x72D2F8; // Command8(2)
    int16_t stopOrderShown = 0;        // Check3(0)
    int16_t stopOrderCell = 0;         // Combo4(0)
    int16_t stopOrderFromZero = 0;     // Check3(4)
    int16_t ticketShown = 0;           // Check3(1)
    int16_t ticketCell = 0;            // Combo4(1)
    int16_t routeShown = 0;            // Check3(2)
    int16_t routeCell = 0;             // Combo4(2)
    int16_t columnShown = 0;           // Check3(3)
    int16_t column = 0;                // Combo4(4)
    int16_t columnCell = 0;            // Combo4(3)
};

// Block 4
struct StopNameRecord {
    int32_t backColor = 0x808080; // Command9(0)
    int32_t dotColor = 0x00FFFF;  // Command9(1)
    int16_t fontMode = -1;        // Combo3
    int16_t bold = 0;             // Check4 of the options dialog
};

// Block 5
struct SoundRecord {
    QString routeSound;                      // txtSelectSound(0)
    QString resetSound;                      // txtSelectSound(1)
    int16_t stepFixed = -1;                  // Option2(0)
    int16_t stepByColumn = 0;                // Option2(1)
    int16_t stepSync = 0;                    // Option6(0)
    int16_t stepAsync = -1;                  // Option6(1)
    QString stepSound;                       // txtSelectSound(7)
    int16_t stepColumn = 0;                  // Combo1
    std::array<QString, 3> stepSoundByValue; // txtSelectSound(8..10)
    int16_t chimeFixed = -1;                 // Option2(2)
    int16_t chimeByFlag = 0;                 // Option2(3)
    int16_t chimeSync = -1;                  // Option7(0)
    int16_t chimeAsync = 0;                  // Option7(1)
    QString chimeSound;                      // txtSelectSound(3)
    std::array<QString, 3> chimeSoundByFlag; // txtSelectSound(4..6)
};

// Block 6
struct PreviewRecord {
    int16_t inUse = 0;       // chkUseSeiriPrev
    QString plugin;          // txtSeiriPlgDir
    int16_t systemDate = -1; // Option4(0) of the options dialog
    int16_t heldDate = 0;    // Option4(1)
    int16_t fixedDate = 0;   // Option4(2)
    QString fixedDateText;   // caption of Label10, yyyy/mm/dd
};

// Block 7
struct ControlPanelRecord {
    int16_t entryMode = 0;     // route-entry mode
    int32_t scrollSpeed = 1;   // HScroll1(0)
    int32_t scrollWait = 0;    // HScroll1(1)
    int16_t lateNight = 0;     // Check2 of the control panel
    int16_t previewOpen = 0;   // Check4 of the control panel
    int32_t left = 0, top = 0; // twips
};

// Block 8
struct BoardPositionRecord {
    int32_t Left = 0, Top = 0; // twips
};

// Block 11, one entry per fare cell
struct CellSettings {
    int16_t Shift = 0;
    int16_t ZeroMode = 0;
    int16_t FillZero = 0;
};

struct SettingsRecord {
    FolderRecord folders;
    PanelRecord panel;
    DigitRecord digits;
    StopNameRecord stopName;
    SoundRecord sound;
    PreviewRecord preview;
    ControlPanelRecord controlPanel;
    BoardPositionRecord board;
    std::array<int32_t, 17> customColors{};
    std::array<CellSettings, kFareCells> cells{};
};

// Blocks 1 to 11 as the file holds them (block 10 is the number 60).
QByteArray encodeSettings(const SettingsRecord& record);

// Blocks 1 to 5 only, the options up to the sound page: a file that a reader fills up from the live
// values, as it does any file that ends early.
QByteArray encodeSettingsThroughSound(const SettingsRecord& record);

// Reads the blocks from `bytes` over `record`. A file cut short leaves the fields it no longer holds as
// they were in `record` (the caller passes the live values), and nothing is read beyond the end.
// Returns false when the file ended before the last field.
bool decodeSettings(const QByteArray& bytes, SettingsRecord& record);

// A text as the file stores it: code page 932 where the text can be written so; otherwise (a path
// with characters outside the code page) its UTF-8 form behind a byte order mark, so that nothing is
// lost. Decoding accepts both.
QByteArray encodeSettingsText(const QString& text);
QString decodeSettingsText(const QByteArray& bytes);
