#pragma once
// The announcement tape: the route's announcements, stepped forwards ("送り") and backwards ("戻し")
// from the control panel's tape group, each optionally preceded by a chime and optionally moving the
// fare display one stop along with it, spoken by the speech engine.
//
// The tape owns no window. What it shows goes out as signals that the application connects to the control
// panel's tape group; the options it plays by are asked through TapeOptions at the moment of playing.

#include "sound/SpeechEngine.h"
#include "sound/tapefile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

// The options the tape plays by. They are questions answered on the spot, in the middle of a step, so
// they are plain calls rather than signals.
class TapeOptions {
  public:
    virtual ~TapeOptions() = default;
    virtual QString selectSound(int index) const = 0; // txtSelectSound(index)
    virtual bool alwaysSound() const = 0;             // Option2(2): the same chime before every announcement
    virtual bool synchronousSound() const = 0;        // Option7(0): the chime plays to its end first
};

class mdlM_Tape : public QObject {
    Q_OBJECT
  public:
    static inline const QString kCaptionReady = QStringLiteral("音合使用可");
    static inline const QString kCaptionUnavailable = QStringLiteral("音合使用不可");
    static inline const QString kSettingTitle = QStringLiteral("音声の調節");

    // The engine factory gives the tape its speech engine (none when left empty: the application hands
    // over the machine's own); the running system's name is GetOsInfo's when left empty. Tests replace
    // both. Without options no chime plays.
    using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;
    using OsName = std::function<QString()>;
    explicit mdlM_Tape(const TapeOptions* options, EngineFactory createEngine = {}, OsName osName = {},
                       QObject* parent = nullptr);
    ~mdlM_Tape() override;
    mdlM_Tape(const mdlM_Tape&) = delete;
    mdlM_Tape& operator=(const mdlM_Tape&) = delete;

  public slots:
    // At the end of the control panel's load: creates the speech engine.
    void InitTape();
    // At route setting, before the fare data file: loads folder + route + "tp.csv". False when it failed
    // (the group is then disabled, without a message).
    bool LoadTape(const QString& folder, const QString& route);
    // The buttons as the control panel runs them: the tape step, then the data-step check.
    void pressNext();
    void pressBack();
    void StopSpeech();

  public:
    void TapeNext();
    void TapeBack();
    // After "送り" (forward) or "戻し": steps the fare display when the current entry asks for it.
    void DataStepCheck(bool forward);
    void SpeakEntry(int32_t position);
    // The engine's adjustment dialog, over `owner`.
    void ShowSpeechSetting(QWidget* owner);
    // At shut-down, after the sound channels are closed.
    void ReleaseTape();

    bool SpeechReady() const { return m_speechReady; }
    int32_t TapeCount() const { return int32_t(m_entries.size()); }
    int32_t TapePos() const { return m_tapePos; }
    // The entry at 1-based `position`; outside 1..TapeCount an empty entry with flags 0.
    TapeEntry Entry(int32_t position) const;
    SpeechEngine* engine() const { return m_engine.get(); }

  signals:
    // grpM_Tape: its caption and enabled state, the four tape buttons inside it, and its tool tip (what
    // is being spoken and its reading).
    void groupCaptionChanged(const QString& caption);
    void groupEnabledChanged(bool enabled);
    void buttonsEnabledChanged(bool enabled);
    void groupToolTipChanged(const QString& tip);
    // Whether the engine was created, told once at the end of InitTape.
    void speechReadyChanged(bool ready);
    // A chime before speaking: PlaySnd(path, channel, synchronous, wait 0). A synchronous one has played
    // to its end when the emit returns, so the receiver must be connected directly.
    void soundRequested(const QString& path, const QString& channel, bool synchronous);
    // The current entry moves the fare display one stop: forward after "送り", back after "戻し". The
    // step plays its own sound and shows the stop.
    void dataStepRequested(bool forward);

  private:
    QString soundForFlag(int16_t flag) const;
    // Lets the engine make ready the entry the next "送り" speaks.
    void prepareNext();
    void playBeforeSpeaking(const QString& path, const QString& channel);
    bool isVista() const;

    const TapeOptions* m_options;
    EngineFactory m_createEngine;
    OsName m_osName;
    QList<TapeEntry> m_entries;
    int32_t m_tapePos = 0;
    bool m_speechReady = false;
    std::unique_ptr<SpeechEngine> m_engine;
};
