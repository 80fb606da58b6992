#pragma once
// The announcement tape: the route's announcements, stepped forwards ("送り") and backwards ("戻し")
// from the control panel's tape group, each optionally preceded by a chime and optionally moving the
// fare display one stop along with it, spoken by the speech engine.
//
// The tape owns no window. Everything it needs from the control panel and the options dialog comes
// through TapeHost, which the application fills in when it builds the windows.

#include "sound/SpeechEngine.h"
#include "sound/tapefile.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

struct TapeHost {
    // grpM_Tape: enabled state and caption; the four tape buttons inside it.
    std::function<void(bool enabled)> setGroupEnabled;
    std::function<void(const QString& caption)> setGroupCaption;
    std::function<void(bool enabled)> setButtonsEnabled;
    // grpM_Tape's tool tip: what is being spoken and its reading.
    std::function<void(const QString& tip)> setGroupToolTip;
    // Data forward and data back of the fare display (they play their own sound and show the stop).
    std::function<void()> dataForward;
    std::function<void()> dataBack;
    // PlaySnd(path, channel, synchronous, wait 0) of the sound player.
    std::function<void(const QString& path, const QString& channel, bool synchronous)> playSnd;
    // The options: txtSelectSound(i); Option2(2) "always this sound"; Option7(0) "play to the end first".
    std::function<QString(int index)> selectSound;
    std::function<bool()> alwaysSound;
    std::function<bool()> synchronousSound;
    // The window that owns the adjustment dialog (the control panel).
    std::function<QWidget*()> owner;
    // The running system's name (GetOsInfo) and the engine factory; tests replace them.
    std::function<QString()> osName;
    std::function<std::unique_ptr<SpeechEngine>()> createEngine;
};

class mdlM_Tape {
  public:
    static inline const QString kCaptionReady = QStringLiteral("音合使用可");
    static inline const QString kCaptionUnavailable = QStringLiteral("音合使用不可");
    static inline const QString kSettingTitle = QStringLiteral("音声の調節");

    explicit mdlM_Tape(TapeHost host);
    ~mdlM_Tape();
    mdlM_Tape(const mdlM_Tape&) = delete;
    mdlM_Tape& operator=(const mdlM_Tape&) = delete;

    // At the end of the control panel's load: creates the speech engine.
    void InitTape();
    // At route setting, before the fare data file: loads folder + route + "tp.csv". False when it failed
    // (the group is then disabled, without a message).
    bool LoadTape(const QString& folder, const QString& route);
    void TapeNext();
    void TapeBack();
    // After "送り" (forward) or "戻し": steps the fare display when the current entry asks for it.
    void DataStepCheck(bool forward);
    // The buttons as the control panel runs them: the tape step, then the data-step check.
    void pressNext();
    void pressBack();
    void SpeakEntry(int32_t position);
    void StopSpeech();
    void ShowSpeechSetting();
    // At shut-down, after the sound channels are closed.
    void ReleaseTape();

    bool SpeechReady() const { return m_speechReady; }
    int32_t TapeCount() const { return int32_t(m_entries.size()); }
    int32_t TapePos() const { return m_tapePos; }
    // The entry at 1-based `position`; outside 1..TapeCount an empty entry with flags 0.
    TapeEntry Entry(int32_t position) const;
    SpeechEngine* engine() const { return m_engine.get(); }

  private:
    QString soundForFlag(int16_t flag) const;
    // Lets the engine make ready the entry the next "送り" speaks.
    void prepareNext();
    void playBeforeSpeaking(const QString& path, const QString& channel);
    bool isVista() const;

    TapeHost m_host;
    QList<TapeEntry> m_entries;
    int32_t m_tapePos = 0;
    bool m_speechReady = false;
    std::unique_ptr<SpeechEngine> m_engine;
};
