#include "sound/mdlM_Tape.h"

#include "companion/companion.h"

#include <utility>

namespace {
const QString kVista = QStringLiteral("Windows Vista");
const QString kForwardChannel = QStringLiteral("S3");
const QString kBackChannel = QStringLiteral("S2");

template <typename F, typename... Args> void call(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
}
} // namespace

mdlM_Tape::mdlM_Tape(TapeHost host) : m_host(std::move(host)) {
    if (!m_host.osName) m_host.osName = [] { return GetOsInfo(); };
    if (!m_host.createEngine) m_host.createEngine = [] { return createSpeechEngine(); };
}

mdlM_Tape::~mdlM_Tape() = default;

bool mdlM_Tape::isVista() const {
    return m_host.osName() == kVista;
}

void mdlM_Tape::InitTape() {
    if (!isVista()) m_engine = m_host.createEngine();
    m_speechReady = m_engine != nullptr;
    if (m_engine)
        m_engine->SetSpeakingHandler([this](const QString& text, const QString& reading) {
            QString tip = QStringLiteral("放送：%1").arg(text);
            if (!reading.isEmpty()) tip += QStringLiteral("\nよみ：%1").arg(reading);
            call(m_host.setGroupToolTip, tip);
        });
    call(m_host.setGroupCaption, m_speechReady ? kCaptionReady : kCaptionUnavailable);
    call(m_host.setGroupEnabled, m_speechReady);
}

bool mdlM_Tape::LoadTape(const QString& folder, const QString& route) {
    if (isVista()) return false;
    tapefile::TapeFile file = tapefile::readTape(tapefile::tapePath(folder, route));
    m_tapePos = 0;
    if (!file.ok()) {
        // A tape that did not load is not kept half-read: nothing of it can be played, even when
        // releasing display clear enables the group again.
        m_entries.clear();
        call(m_host.setButtonsEnabled, false);
        call(m_host.setGroupEnabled, false);
        return false;
    }
    m_entries = std::move(file.entries);
    if (m_speechReady) {
        call(m_host.setGroupEnabled, true);
        call(m_host.setButtonsEnabled, true);
    }
    prepareNext();
    return true;
}

TapeEntry mdlM_Tape::Entry(int32_t position) const {
    if (position < 1 || position > TapeCount()) return {};
    return m_entries[position - 1];
}

QString mdlM_Tape::soundForFlag(int16_t flag) const {
    if (flag < 1 || flag > 3 || !m_host.selectSound) return {};
    return m_host.selectSound(3 + flag);
}

void mdlM_Tape::playBeforeSpeaking(const QString& path, const QString& channel) {
    // An empty box means no sound; the player itself ignores a file that does not exist.
    if (path.isEmpty()) return;
    const bool synchronous = m_host.synchronousSound && m_host.synchronousSound();
    call(m_host.playSnd, path, channel, synchronous);
}

void mdlM_Tape::TapeNext() {
    if (++m_tapePos > TapeCount()) {
        m_tapePos = TapeCount();
        return;
    }
    const bool always = m_host.alwaysSound && m_host.alwaysSound();
    QString sound;
    if (always)
        sound = m_host.selectSound ? m_host.selectSound(3) : QString();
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
    call(forward ? m_host.dataForward : m_host.dataBack);
}

void mdlM_Tape::pressNext() {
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

void mdlM_Tape::ShowSpeechSetting() {
    if (m_engine) m_engine->ShowAdjustment(m_host.owner ? m_host.owner() : nullptr, kSettingTitle);
}

void mdlM_Tape::ReleaseTape() {
    if (m_engine) m_engine->Stop();
    m_engine.reset();
}
