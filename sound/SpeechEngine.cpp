#include "sound/SpeechEngine.h"

#include "sound/SpeechAudio.h"
#include "sound/SpeechDialog.h"
#include "sound/SpeechEspeak.h"
#include "sound/SpeechJTalk.h"

namespace {

std::unique_ptr<speech::SpeechSynth> openJTalk(const SpeechSettings& s) {
    const QString voice = speech::OpenJTalkSynth::findVoice(s.voiceFile);
    if (voice.isEmpty() || speech::OpenJTalkSynth::program().isEmpty()) return nullptr;
    return std::make_unique<speech::OpenJTalkSynth>(voice);
}

std::unique_ptr<speech::SpeechSynth> espeak(const SpeechSettings&) {
    if (!speech::EspeakSynth::available()) return nullptr;
    return std::make_unique<speech::EspeakSynth>();
}

// Open JTalk speaks best, but only with a voice file; eSpeak NG is there on every machine the program
// installs on. A choice that cannot start falls back to the other.
std::unique_ptr<speech::SpeechSynth> chooseSynth(const SpeechSettings& s) {
    if (s.backend == SpeechBackend::Espeak) {
        if (auto synth = espeak(s)) return synth;
        return openJTalk(s);
    }
    if (auto synth = openJTalk(s)) return synth;
    return espeak(s);
}

} // namespace

JapaneseSpeech::JapaneseSpeech(const SpeechEngineOptions& options, QObject* parent)
    : QObject(parent),
      m_settingsFile(options.settingsFile.isEmpty() ? SpeechSettings::defaultPath() : options.settingsFile),
      m_audio(std::make_unique<speech::SpeechAudio>(options.audioSink)) {
    m_settings = SpeechSettings::load(m_settingsFile);
    m_synth = chooseSynth(m_settings);
    connect(m_audio.get(), &speech::SpeechAudio::finished, this, &JapaneseSpeech::finished);
}

JapaneseSpeech::~JapaneseSpeech() {
    Stop();
}

QString JapaneseSpeech::backendName() const {
    return m_synth ? m_synth->name() : QString();
}

void JapaneseSpeech::applySettings(const SpeechSettings& settings, bool save) {
    Stop();
    const bool changedSynth =
        settings.backend != m_settings.backend || settings.voiceFile != m_settings.voiceFile;
    m_settings = settings;
    if (changedSynth || !m_synth) {
        // Keep the voice we have when the new choice has none to offer.
        if (auto synth = chooseSynth(m_settings)) m_synth = std::move(synth);
    }
    if (save) m_settings.save(m_settingsFile);
}

void JapaneseSpeech::Speak(const QString& text) {
    Stop();
    if (!m_synth || text.trimmed().isEmpty()) return;
    const unsigned generation = m_generation;
    m_synth->synthesize(text, m_settings.speed, [this, generation](speech::SpeechPcm pcm) {
        if (generation != m_generation || pcm.empty()) return;
        if (m_audio->play(pcm, m_settings.volume)) emit started();
    });
}

void JapaneseSpeech::Stop() {
    ++m_generation;
    if (m_synth) m_synth->cancel();
    m_audio->stop();
}

int32_t JapaneseSpeech::IsSpeaking() {
    return m_audio->isPlaying() ? -1 : 0;
}

void JapaneseSpeech::ShowAdjustment(QWidget* owner, const QString& title) {
    const SpeechSettings before = m_settings;
    SpeechDialog dialog(m_settings, backendName(), title, owner);
    connect(&dialog, &SpeechDialog::tryRequested, this, [this, &dialog](const SpeechSettings& trial) {
        applySettings(trial, false);
        dialog.setInUse(backendName());
        Speak(trial.testPhrase);
    });
    connect(&dialog, &SpeechDialog::stopRequested, this, &JapaneseSpeech::Stop);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    applySettings(accepted ? dialog.settings() : before, accepted);
}

void prepareSpeechInBackground() {
    speech::EspeakSynth::warmUp();
}

std::unique_ptr<SpeechEngine> createSpeechEngine(const SpeechEngineOptions& options) {
    auto engine = std::make_unique<JapaneseSpeech>(options);
    if (!engine->ready()) return nullptr;
    return engine;
}
