/*
 * Steps forwards and backwards through the entries of a loaded tape and has a speech engine say
 * them. InitTape comes before LoadTape, because the readiness it records decides whether a loaded
 * tape enables the buttons. A step moves the shared position, requests a sound where one is
 * chosen, speaks the entry's text and has the engine prepare the one after it; the button handlers
 * then check the entry reached for a data step.
 */
#include "sound/mdlM_Tape.h"

#include "companion/companion.h"

#include <utility>

namespace {
const QString kVista = QStringLiteral("Windows Vista");
const QString kForwardChannel = QStringLiteral("S3");
const QString kBackChannel = QStringLiteral("S2");
} // namespace

mdlM_Tape::mdlM_Tape(const TapeOptions* options, EngineFactory createEngine, OsName osName, QObject* parent)
    : QObject(parent), m_options(options), m_createEngine(std::move(createEngine)),
      m_osName(std::move(osName)) {
    if (!m_osName) m_osName = [] { return GetOsInfo(); };
    if (!m_createEngine) m_createEngine = [] { return std::unique_ptr<SpeechEngine>(); };
}

mdlM_Tape::~mdlM_Tape() = default;

bool mdlM_Tape::isVista() const {
    return m_osName() == kVista;
}

void mdlM_Tape::InitTape() {
    if (!isVista()) m_engine = m_createEngine();
    m_speechReady = m_engine != nullptr;
    if (m_engine)
        m_engine->SetSpeakingHandler([this](const QString& text, const QString& reading) {
            QString tip = QStringLiteral("放送：%1").arg(text);
            if (!reading.isEmpty()) tip += QStringLiteral("\nよみ：%1").arg(reading);
            emit groupToolTipChanged(tip);
        });
    emit groupCaptionChanged(m_speechReady ? kCaptionReady : kCaptionUnavailable);
    emit groupEnabledChanged(m_speechReady);
    emit speechReadyChanged(m_speechReady);
}

bool mdlM_Tape::LoadTape(const QString& folder, const QString& route) {
    if (isVista()) return false;
    tapefile::TapeFile file = tapefile::readTape(tapefile::tapePath(folder, route));
    // 0 stands before the first entry, so the first TapeNext lands on entry 1 and prepareNext
    // below prepares that same entry.
    m_tapePos = 0;
    if (!file.ok()) {
        // A tape that did not load is not kept half-read: nothing of it can be played, even when
        // releasing display clear enables the group again.
        m_entries.clear();
        emit buttonsEnabledChanged(false);
        emit groupEnabledChanged(false);
        return false;
    }
    m_entries = std::move(file.entries);
    if (m_speechReady) {
        emit groupEnabledChanged(true);
        emit buttonsEnabledChanged(true);
    }
    prepareNext();
    return true;
}

// Positions count from 1: position 1 is m_entries[0], and 0 or a position past the end gives a
// default entry.
TapeEntry mdlM_Tape::Entry(int32_t position) const {
    if (position < 1 || position > TapeCount()) return {};
    return m_entries[position - 1];
}

QString mdlM_Tape::soundForFlag(int16_t flag) const {
    if (flag < 1 || flag > 3 || !m_options) return {};
    // Flags 1 to 3 select sounds 4 to 6; sound 3 is the one TapeNext uses for every entry when
    // alwaysSound is set.
    return m_options->selectSound(3 + flag);
}

void mdlM_Tape::playBeforeSpeaking(const QString& path, const QString& channel) {
    // An empty box means no sound; the player itself ignores a file that does not exist.
    if (path.isEmpty()) return;
    const bool synchronous = m_options && m_options->synchronousSound();
    emit soundRequested(path, channel, synchronous);
}

void mdlM_Tape::TapeNext() {
    // At the end of a five-entry tape the position goes 5, 6 and back to 5, and nothing is played
    // or spoken again.
    if (++m_tapePos > TapeCount()) {
        m_tapePos = TapeCount();
        return;
    }
    const bool always = m_options && m_options->alwaysSound();
    QString sound;
    if (always)
        sound = m_options->selectSound(3);
    else
        sound = soundForFlag(Entry(m_tapePos).SndFlag);
    playBeforeSpeaking(sound, kForwardChannel);
    SpeakEntry(m_tapePos);
}

void mdlM_Tape::TapeBack() {
    if (--m_tapePos < 1) {
        m_tapePos = 1;
        return;
    }
    playBeforeSpeaking(soundForFlag(Entry(m_tapePos).SndFlag), kBackChannel);
    SpeakEntry(m_tapePos);
}

void mdlM_Tape::DataStepCheck(bool forward) {
    if (Entry(m_tapePos).DataFlag != 1) return;
    emit dataStepRequested(forward);
}

void mdlM_Tape::pressNext() {
    // The move must come first, since DataStepCheck reads the flag at the new position.
    TapeNext();
    DataStepCheck(true);
}

void mdlM_Tape::pressBack() {
    TapeBack();
    DataStepCheck(false);
}

void mdlM_Tape::SpeakEntry(int32_t position) {
    if (!m_engine) return;
    m_engine->Stop();
    m_engine->Speak(Entry(position).Text);
    // Our engine starts the voice only after this handler returns, so the new text is never cut off here.
    if (m_engine->IsSpeaking() == -1) m_engine->Stop();
    prepareNext();
}

void mdlM_Tape::prepareNext() {
    if (m_engine && m_tapePos < TapeCount()) m_engine->Prepare(Entry(m_tapePos + 1).Text);
}

void mdlM_Tape::StopSpeech() {
    if (m_engine) m_engine->Stop();
}

void mdlM_Tape::ShowSpeechSetting(QWidget* owner) {
    if (m_engine) m_engine->ShowAdjustment(owner, kSettingTitle);
}

void mdlM_Tape::ReleaseTape() {
    // Speech is stopped before the engine is destroyed; the null checks elsewhere then turn later
    // speech calls into no-ops.
    if (m_engine) m_engine->Stop();
    m_engine.reset();
}
