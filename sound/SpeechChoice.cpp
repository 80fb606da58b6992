/*
 * Picks the synthesiser that will speak and finds the files its settings and word readings come
 * from. chooseSynth and synthCanStart rest on the same two checks, one building the object and the
 * other only answering. speechReadings runs the text side on its own: settings, dictionary,
 * synthesiser, then one reading per text, with no audio involved.
 */
#include "sound/SpeechChoice.h"

#include "sound/ReadingDictionary.h"
#include "sound/SpeechEspeak.h"
#include "sound/SpeechJTalk.h"
#include "sound/SpeechReading.h"

namespace speech {

namespace {

// Empty unless both a voice and the Open JTalk program are found; callers take empty as "cannot
// start".
QString jtalkVoice(const SpeechSettings& s) {
    const QString voice = OpenJTalkSynth::findVoice(s.voiceFile);
    return voice.isEmpty() || OpenJTalkSynth::program().isEmpty() ? QString() : voice;
}

std::shared_ptr<SpeechSynth> openJTalk(const SpeechSettings& s) {
    const QString voice = jtalkVoice(s);
    if (voice.isEmpty()) return nullptr;
    return std::make_unique<OpenJTalkSynth>(voice);
}

std::shared_ptr<SpeechSynth> espeak() {
    if (!EspeakSynth::available()) return nullptr;
    return std::make_unique<EspeakSynth>();
}

} // namespace

// Open JTalk speaks best, but only with a voice file; eSpeak NG is there on every machine the program
// installs on. A choice that cannot start falls back to the other.
std::shared_ptr<SpeechSynth> chooseSynth(const SpeechSettings& s) {
    // Only Espeak reverses the order: Automatic and OpenJTalk both try Open JTalk first.
    if (s.backend == SpeechBackend::Espeak) {
        if (auto synth = espeak()) return synth;
        return openJTalk(s);
    }
    if (auto synth = openJTalk(s)) return synth;
    return espeak();
}

// Must test the same conditions as chooseSynth, or the two would disagree.
bool synthCanStart(const SpeechSettings& s) {
    if (s.backend == SpeechBackend::Espeak) return EspeakSynth::available() || !jtalkVoice(s).isEmpty();
    return !jtalkVoice(s).isEmpty() || EspeakSynth::available();
}

QString readingsPath(const SpeechEngineOptions& options) {
    return options.readingsFile.isEmpty() ? ReadingDictionary::defaultPath() : options.readingsFile;
}

QString settingsPath(const SpeechEngineOptions& options) {
    return options.settingsFile.isEmpty() ? SpeechSettings::defaultPath() : options.settingsFile;
}

} // namespace speech

// The result matches `texts` index by index, with empty strings when no synthesiser can start.
// `problems` may be null; otherwise its old contents are replaced.
QStringList speechReadings(const QStringList& texts, const SpeechEngineOptions& options,
                           QStringList* problems) {
    const SpeechSettings settings = SpeechSettings::load(speech::settingsPath(options));
    const speech::ReadingDictionary dictionary =
        speech::ReadingDictionary::load(speech::readingsPath(options));
    if (problems) *problems = dictionary.problems();
    const std::shared_ptr<speech::SpeechSynth> synth = speech::chooseSynth(settings);
    QStringList readings;
    for (const QString& text : texts)
        readings << (synth ? synth->reading(speech::prepareText(dictionary.apply(text))) : QString());
    return readings;
}
