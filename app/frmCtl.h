#pragma once
// The control panel "集中操作盤", the driver's console: route entry by keypad or digit lists, the data
// step buttons, display clear, the announcement tape group, the backlight switch, the stop-name scroll
// settings, late-night fare, and the settings and version buttons. Route setting and showing a stop run
// here, on the fare board and with the options dialog that the application hands over.

#include "app/routeentry.h"
#include "companion/platform.h"
#include "options/mdlIniIo.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class CaptionButton;
class CaptionMeasures;
class DataIo;
class Form1;
class PanelFrame;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class SeirikenPreview;
class frmOption;

class frmCtl : public QWidget, public ControlPanelSettings {
    Q_OBJECT
  public:
    explicit frmCtl(QWidget* parent = nullptr);
    ~frmCtl() override;

    // --- what the application hands over ---
    void setBoard(Form1* board) { m_board = board; }
    void setOptions(frmOption* options) { m_options = options; }
    void setFareData(DataIo* fares) { m_fares = fares; }

    // Every sound the console plays goes out through this player: path, channel ("S1".."S4") and whether
    // to wait for its end. Without one nothing sounds.
    using SoundPlayer = std::function<void(const QString& path, const QString& channel, bool synchronous)>;
    void setSoundPlayer(SoundPlayer player) { m_playSound = std::move(player); }

    // How long the lamp test of route setting holds the lit board (3000 ms).
    void setLampTestMs(int ms) { m_lampTestMs = ms; }
    int lampTestMs() const { return m_lampTestMs; }

    // The clock that dates the held date and the ticket (the system's); tests set their own.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Once the application has ended, a handler waiting in a pause returns without doing anything more.
    void setEnded() { m_ended = true; }

    // --- the controls ---
    PanelFrame* Frame1(int i) const;          // 0 digit lists, 1 keypad
    QListWidget* List2(int i) const;          // 0..4 route digits, most significant first
    QListWidget* List3(int i) const;          // 0..2 section digits
    QPushButton* Command1(int i) const;       // "リセット": 0 lists, 1 keypad
    QLabel* Label2(int i) const;              // 0 route, 1 "-", 2 section
    QPushButton* CommandButton1(int i) const; // keypad 0..9, 10 "系統", 11 "区間"
    QPushButton* Check1() const;              // "表示消去" (push-button check box)
    QPushButton* Command2(int i) const;       // 0 "データ戻し", 1 "データ送り"
    PanelFrame* grpM_Tape() const;
    QPushButton* cmdTapeBack() const;
    QPushButton* cmdTapeNext() const;
    QPushButton* cmdTapeStop() const;
    QPushButton* cmdTapeSet() const;
    PanelFrame* Frame2() const;                 // "バックライト"
    QPushButton* Option4(int i) const;          // 0 OFF, 1 ON1, 2 ON2 (push-style option buttons)
    PanelFrame* Frame6() const;                 // scroll settings and late-night fare
    QLabel* Label3(int i) const;                // 0 "ｽｸﾛｰﾙ速度", 1 "ｽｸﾛｰﾙ間隔"
    QScrollBar* HScroll1(int i) const;          // 0 speed 2000..1, 1 interval 3000..0 (left to right)
    QLabel* Label1(int i) const;                // the bars' values
    QCheckBox* Check2() const;                  // "深夜料金"
    QPushButton* Command4() const;              // "設定..."
    QPushButton* Command8() const;              // "ﾊﾞｰｼﾞｮﾝ"
    QPushButton* Check4() const;                // ">>" ticket preview (push-button check box)
    QLabel* Label4() const { return m_Label4; } // "整理券プレビュー"
    SeirikenPreview* picSeirikenPrev() const { return m_picSeirikenPrev; }
    QComboBox* Combo1() const { return m_Combo1; } // the plug-in's company names

    // --- state ---
    int16_t KeyTarget() const { return m_keyTarget; }
    int16_t routeEntryMode() const { return m_routeEntryMode; }
    const QString& RouteNo() const { return m_routeNo; }
    int16_t StartSection() const { return m_startSection; }
    const QString& heldDate() const { return m_heldDate; }
    const QString& routeFile() const { return m_routeFile; }
    // The ticket date worked out by the last stop shown, for the ticket preview.
    const QString& ticketDate() const { return m_ticketDate; }
    // The backlight mode chosen on the console: 0 OFF, 1 ON1, 2 ON2.
    int16_t backlightMode() const;

    // --- operations ---
    void Form_Load();         // first show: the board's caption and the keypad's shape
    void DispData(int16_t n); // shows stop n of the fare table
    // The position is the outer edge of the window frame, in placing as in GetCtrlDataInfo. The panel is
    // placed through its client origin, inside the frame by the frame's width, which the window manager
    // has given it by then (start-up waits for that); so a position read back is the one set.
    void moveFrameTo(const QPoint& frameTopLeft);
    void GetCtrlDataInfo(ControlPanelRecord& record) const override;
    // Restores the panel from the record. Returns 0, or the error number of the value that a control
    // refused (6 overflow, 380 invalid property value); the rest of the record is then not applied.
    int SetCtrlDataInfo(const ControlPanelRecord& record) override;
    QString versionText() const;
    // Whether the panel runs a pause (the lamp test) right now.
    bool inLampTest() const { return m_inLampTest; }
    // The options dialog sizes the ticket preview and fills its company list when a plug-in is chosen:
    // the console lends it those two.
    void lendPreviewTo(frmOption& options);

  signals:
    // The quit question was answered Yes: the application shuts down.
    void quitConfirmed();
    // The announcement tape, which the application connects: started at the end of the panel's load,
    // loaded at each route setting before the fare data file (folder ending in a separator unless empty,
    // route file name), and the four buttons of the tape group.
    void tapeInitRequested();
    void tapeLoadRequested(const QString& folder, const QString& route);
    void tapeNextRequested();
    void tapeBackRequested();
    void tapeStopRequested();
    void tapeAdjustRequested();

  public slots:
    // The tape group as the tape shows its state.
    void setTapeGroupEnabled(bool enabled);
    void setTapeGroupCaption(const QString& caption);
    void setTapeButtonsEnabled(bool enabled);
    void setTapeGroupToolTip(const QString& tip);
    // Whether the speech engine exists: the tape group is enabled again after display clear only then.
    void setTapeAvailable(bool available) { m_tapeAvailable = available; }
    // A step that an announcement asks for: "データ送り" (forward) or "データ戻し", as if clicked, until
    // the program has ended.
    void stepAsAnnounced(bool forward);

    void CommandButton1_Click(int index);
    void List2_Click(int index);
    void List3_Click(int index);
    void Frame1_DblClick(int index);
    void Command1_Click(int index);
    void Command2_Click(int index);
    void Check1_Click();
    void HScroll1_Change(int index);
    void Command4_Click();
    void Command8_Click();
    void Check4_Click();
    void cmdTapeNext_Click();
    void cmdTapeBack_Click();
    void cmdTapeStop_Click();
    void cmdTapeSet_Click();
    // The backlight handler: the mode's panel picture and label colour, as the options dialog chooses them.
    void Option4_Click(int16_t mode);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    struct Ui;
    void buildRouteEntry();
    void buildRightSide();
    void connectHandlers();
    void applyKeypadRegions();
    void play(const QString& path, const QString& channel, bool synchronous = false);
    QString soundPath(int index) const;
    void pause(int ms);
    void stepTo(int16_t stop);
    void playSteppingSound(int16_t stop);
    void setRouteEntryMode(int16_t mode);
    void takeFocusInFrontFrame();
    void setTakesFocus(QWidget* frame, bool takes);
    void buildPreviewArea();
    void placeCompanyList();
    void keepWholeOnScreen();
    void drawSeiriken(int16_t n);
    void measureCaptionsAhead();

    Ui* m_ui = nullptr;
    platform::TwipsPlace m_place; // the position as the settings file gave it, exact to the twip
    Form1* m_board = nullptr;
    frmOption* m_options = nullptr;
    DataIo* m_fares = nullptr;
    SoundPlayer m_playSound;
    int m_lampTestMs = 3000;
    bool m_tapeAvailable = false;
    bool m_loaded = false;
    bool m_ended = false;
    bool m_inLampTest = false;
    bool m_closeDeferred = false;
    bool m_previewGreyed = false; // ">>" restored in its greyed state and not clicked since

    int16_t m_keyTarget = routeentry::kTargetSection;
    // The list frame is in front at the very first start: that is the keypad frame sent behind.
    int16_t m_routeEntryMode = 1;
    QString m_routeNo;
    int16_t m_startSection = 0;
    QString m_heldDate;
    QString m_routeFile;
    QString m_ticketDate;
    Clock m_clock = [] { return QDateTime::currentDateTime(); };
    QLabel* m_Label4 = nullptr;
    SeirikenPreview* m_picSeirikenPrev = nullptr;
    QComboBox* m_Combo1 = nullptr;
    std::unique_ptr<CaptionMeasures> m_captionMeasures;
    // The focus policy each control of the two route entry frames has of its own, kept while the frame
    // it is in lies behind the other and takes no focus.
    QHash<const QWidget*, Qt::FocusPolicy> m_ownFocusPolicy;
};
