#pragma once
// The options dialog "オプション". Its controls are the live store of the options, and the rest of the
// program asks it typed questions that read them at that moment: route setting the folders, the stop
// display the information digits and the date policy, the sound player and the tape the sound files and
// play modes, the backlight handler the panel pictures and label colours. Only the dialog touches its
// controls; each is still reachable through an accessor named like the control, for the tests that play
// a user's part. Control arrays take the index, and an index the array does not have gives nullptr
// (there is no txtSelectSound(2), for example).
//
// "OK" is the only way out: it applies what the board already shows (SetProp) and hides the dialog.
//
// The pages are built when first needed: when the dialog is first shown, or when one of a page's
// controls is asked for. Until then the page's values are held in the dialog's own copy of the settings
// blocks, through the same binding list that copies the controls to and from the settings file; a page
// that gets built takes its values from there, and from then on its controls hold them.

#include "board/Backlight.h"
#include "options/SettingsRecord.h"
#include "options/colorbutton.h"
#include "options/optionvalues.h"

#include <QDialog>
#include <QUrl>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class Form1;
class M_Degit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class SeirikenPreview;
struct PlgInfo;

class frmOption : public QDialog {
    Q_OBJECT
  public:
    // `board` is the fare board that SetProp applies to; it may be set later with setBoard.
    explicit frmOption(Form1* board = nullptr, QWidget* parent = nullptr);
    ~frmOption() override;

    void setBoard(Form1* board) { m_board = board; }
    Form1* board() const { return m_board; }

    // The control panel's current backlight mode (0 OFF, 1 ON1, 2 ON2), asked by SetProp to colour the
    // ticket-number labels. Without a source the label colour is left to the backlight handler.
    using BacklightModeSource = std::function<int16_t()>;
    void setBacklightModeSource(BacklightModeSource source) { m_backlightMode = std::move(source); }

    // Opens a folder in the desktop's file manager; replaceable so that tests can watch it. Returns
    // whether the desktop took the request.
    using FolderOpener = std::function<bool(const QUrl&)>;
    void setFolderOpener(FolderOpener opener);

    // The seventeen custom colours of the colour dialog, shared by every colour button.
    static constexpr int kCustomColorCount = 17;
    std::array<int32_t, kCustomColorCount>& CustomColors() { return m_customColors; }

    // The control panel's ticket preview and company list, which SetPlgin sizes and fills and the
    // plug-in chooser clears.
    void setPreviewTarget(SeirikenPreview* preview, QComboBox* companies) {
        m_preview = preview;
        m_companies = companies;
    }

    // --- what the rest of the program asks, read from the controls at the moment of asking ---
    // The panel picture choices and label colours of page 1, as the backlight handler reads them.
    BacklightSettings backlightSettings() const;
    QString fareFolder() const;         // as typed, without a separator added
    QString announcementFolder() const; // the same
    InfoDigits infoDigits() const;
    DatePolicy datePolicy() const;
    QString fixedDate() const;          // yyyy/mm/dd as shown on page 5
    QString soundFile(SoundSlot) const; // "" for a slot without a box
    bool stepSoundFixed() const;        // one stepping sound, not one chosen by a data column
    int stepSoundColumn() const;        // the choosing data column 1..150, 0 when none is chosen
    bool stepSoundSynchronous() const;  // a step waits for its sound to end
    bool alwaysChime() const;           // the pre-announcement chime before every announcement
    bool chimeSynchronous() const;      // the announcement waits for the chime to end
    bool ticketPreviewInUse() const;
    QString ticketPlugin() const;

    // The start-up defaults of the ticket-number labels (SetDefaultInfo).
    void setLabelsShown(bool shown);
    void setLabelColor(int mode, int32_t color);
    // A data folder as if typed into its box; used by the documentation's pictures.
    void setFolder(int index, const QString& folder);

    // Positions in the control arrays, by what each control holds.
    // Text2
    static constexpr int kFareFolder = 0, kAnnouncementFolder = 1;
    // Check3 and Combo4
    static constexpr int kStopOrder = 0, kTicketNumber = 1, kRouteNumber = 2, kDataColumn = 3, kFromZero = 4;
    static constexpr int kStopOrderCell = 0, kTicketCell = 1, kRouteCell = 2, kColumnCell = 3, kColumn = 4;
    // Option3
    static constexpr int kAutoPanels = 0, kIndividualPanels = 1, kOn1User = 2, kOn1BuiltIn = 3,
                         kOn2BuiltIn = 4, kOn2User = 5, kOffUser = 6, kOffBuiltIn = 7;
    // Option2, and Option6 and Option7 (the play modes)
    static constexpr int kStepFixed = 0, kStepByColumn = 1, kChimeFixed = 2, kChimeByFlag = 3;
    static constexpr int kSynchronous = 0, kAsynchronous = 1;
    // the entries of Combo3, the strip's face rules
    static constexpr int kFontRuleCount = 5;
    // Option4
    static constexpr int kSystemDate = 0, kHeldDate = 1, kFixedDate = 2;

    // --- the settings file ---
    // Copies the controls into blocks 1 to 6 of the record; changes nothing on screen.
    void GetOptionInfo(SettingsRecord& record) const;
    // Copies blocks 1 to 6 into the controls in their order, each change running its handler. Stops at
    // the first value a control refuses (a list position beyond its list, a check state other than 0,
    // 1 or 2) and returns that failure's error number; 0 when everything went in.
    int SetOptionInfo(const SettingsRecord& record);

    // --- operations ---
    void SetProp();                        // applies the options to the board
    void AddComboItem();                   // fills Combo2 with the twelve label styles, selects position 0
    QString GetPathString();               // the folder chosen in the folder dialog, "" when cancelled
    void GetBtnColor(ColorButton* objBtn); // lets the user change the button's colour
    // Loads the ticket plug-in at `path` and describes it on page 5: the comment, the list of what it
    // prints, the preview's size and the company list. Non-zero on success; 0 changes nothing.
    int32_t SetPlgin(const QString& path);

    // --- the window ---
    QPushButton* Option1(int i) const; // page buttons 0..5 (push-style option buttons)
    QGroupBox* Frame1(int i) const;    // pages 0..5
    QPushButton* Command4() const;     // "OK"
    int currentPage() const;           // the page in front

    // --- page 0: data folders ---
    QLabel* Label3(int i) const;         // 0..1
    QLineEdit* Text2(int i) const;       // 0 fare data folder, 1 announcement folder
    QPushButton* Command3(int i) const;  // 0..1 folder choosers
    QPushButton* Command10(int i) const; // 0..1 open the folder

    // --- page 1: panel and ticket-number labels ---
    QCheckBox* Check1() const;
    QGroupBox* Frame3() const;
    QLabel* Label15() const;
    QLabel* Label4(int i) const;        // 1, 5
    ColorButton* Command5(int i) const; // 0 OFF, 1 ON1, 2 ON2 label colours
    QComboBox* Combo2() const;          // label style
    QCheckBox* Check2() const;          // leading zero on one-digit numbers
    QGroupBox* Frame4() const;
    QRadioButton* Option3(int i) const;     // 0..7
    QGroupBox* Frame6(int i) const;         // 0 OFF, 1 ON1, 2 ON2 picture groups
    QLineEdit* txtSelectPanel(int i) const; // 0..2
    QPushButton* Command6(int i) const;     // 0..2 picture choosers
    QLabel* Label5(int i) const;            // 1
    QLabel* Label12() const;                // the yellow bar under Label5(1)

    // --- page 2: digit colours and information digits ---
    QGroupBox* Frame5(int i) const;     // 0..1
    ColorButton* Command8(int i) const; // 0 background, 1 unlit, 2 lit
    M_Degit* M_Degit1() const;          // preview digit
    QCheckBox* Check3(int i) const;     // 0 stop order, 1 ticket number, 2 route, 3 data column, 4 from 0
    QComboBox* Combo4(int i) const;     // 0..3 cells "1".."60", 4 columns "1".."150"
    QLabel* Label7() const;

    // --- page 3: stop-name strip ---
    ColorButton* Command9(int i) const; // 0 background, 1 dots
    QComboBox* Combo3() const;          // face rule, -1 at first
    QCheckBox* Check4() const;          // bold

    // --- page 4: sounds ---
    QLabel* Label1(int i) const;              // 0, 1, 2, 7
    QLineEdit* txtSelectSound(int i) const;   // 0, 1, 3..10
    QPushButton* cmdSelectSound(int i) const; // 0, 1, 3..10
    QPushButton* Option5(int i) const;        // 0 pre-announcement group, 1 forward/back group
    QGroupBox* Frame2(int i) const;           // 0 pre-announcement, 1 forward/back
    QGroupBox* Frame8() const;
    QGroupBox* Frame9() const;
    QRadioButton* Option6(int i) const; // 0 synchronous, 1 asynchronous (forward/back)
    QRadioButton* Option7(int i) const; // 0 synchronous, 1 asynchronous (pre-announcement)
    QRadioButton* Option2(int i) const; // 0..1 forward/back, 2..3 pre-announcement
    QComboBox* Combo1() const;          // fare data column "1".."150"
    int currentSoundGroup() const;      // the sound group in front

    // --- page 5: ticket preview ---
    QCheckBox* chkUseSeiriPrev() const;
    QGroupBox* Frame10() const;
    QLineEdit* txtSeiriPlgDir() const;
    QPushButton* Command1() const;  // plug-in chooser
    QPushButton* Command11() const; // clears the plug-in choice
    QPlainTextEdit* txtPlginComment() const;
    QListWidget* List1() const; // what the plug-in can print
    QGroupBox* Frame7() const;
    QRadioButton* Option4(int i) const; // date policy 0..2
    QLabel* Label10() const;            // the fixed date, yyyy/mm/dd
    QPushButton* Command7() const;      // "日付選択..."

  signals:
    // The panel picture for `mode` is to show at once: SetProp applied the options, or SetOptionInfo
    // restored the picture choices. The control panel's backlight handler (Option4_Click) takes it.
    void panelPictureChanged(int16_t mode);

  public slots:
    // The handlers of the controls, also run when a value is changed by program.
    void Option1_Click(int index);
    void Command4_Click();
    void Command3_Click(int index);
    void Command10_Click(int index);
    void Check1_Click();
    void Command5_Click(int index);
    void Option3_Click(int index);
    void Command6_Click(int index);
    void Command8_Click(int index);
    void Check3_Click(int index);
    void Command9_Click(int index);
    void cmdSelectSound_Click(int index);
    void Option5_Click(int index);
    void Command7_Click();
    void Command1_Click();
    void Command11_Click();
    void chkUseSeiriPrev_Click();

  public:
    void setVisible(bool visible) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    struct Ui;
    // Building a page changes no option, so the const accessors may build one.
    void ensureShell() const;
    void ensurePage(int page) const;
    void buildShell();
    void buildPage(int page);
    void bindPage(int page);
    void bindValues(int page); // the held values into the page's controls (frmOption_settings.cpp)
    void describePlugin();
    void showPlugin(const QString& path, const PlgInfo& info);
    void buildFolderPage();
    void buildLabelPage();
    void buildDigitPage();
    void buildStripPage();
    void buildSoundPage();
    void buildPreviewPage();
    void groupOptionButtons(int page);
    void connectHandlers(int page);
    void load(int page);
    void showPreviewColors();
    // The settings file's blocks 1 to 6 (frmOption_settings.cpp).
    template <typename Walk> static void bindings(Walk& w, const Ui& u);
    // The options as they are now: from the controls of the pages built, the held values elsewhere.
    SettingsRecord current() const;
    void showRestoredPanels();
    void describeRestoredPlugin();

    Form1* m_board = nullptr;
    BacklightModeSource m_backlightMode;
    SeirikenPreview* m_preview = nullptr;
    QComboBox* m_companies = nullptr;
    FolderOpener m_openFolder;
    std::array<int32_t, kCustomColorCount> m_customColors{};
    std::unique_ptr<Ui> m_ui;
    // Blocks 1 to 6 as the unbuilt pages hold them.
    SettingsRecord m_values;
    // The plug-in described on page 5, described again when that page gets built.
    QString m_describedPlugin;
    bool m_shellBuilt = false;
    std::array<bool, 6> m_pageBuilt{};
};
