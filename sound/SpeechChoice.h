#pragma once
// Which synthesiser speaks, from the adjustments, and where the adjustments and the reading dictionary
// are kept. Nothing here plays audio: the program asks these before the sound module is open.

#include "sound/SpeechEngine.h"
#include "sound/SpeechSettings.h"

#include <QString>
#include <memory>

namespace speech {

class SpeechSynth;

// Open JTalk when it has a voice file, else eSpeak NG (in the order the adjustments prefer); nullptr
// when neither can start.
std::shared_ptr<SpeechSynth> chooseSynth(const SpeechSettings& settings);
// True when chooseSynth would give a synthesiser, without making one.
bool synthCanStart(const SpeechSettings& settings);

QString readingsPath(const SpeechEngineOptions& options);
QString settingsPath(const SpeechEngineOptions& options);

} // namespace speech
