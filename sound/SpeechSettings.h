#pragma once
// The speech engine's own adjustments (which synthesiser, the voice file, speed, volume, the test
// phrase), kept in the user's configuration folder as speech.ini: they belong to the engine, never to
// the program's settings file.

#include <QString>

enum class SpeechBackend { Automatic = 0, OpenJTalk = 1, Espeak = 2 };

struct SpeechSettings {
    SpeechBackend backend = SpeechBackend::Automatic;
    QString voiceFile; // an Open JTalk voice (*.htsvoice); "" to look in the usual folders
    int speed = 100;   // percent of the synthesiser's normal speed, kMinSpeed..kMaxSpeed
    int volume = 100;  // percent, 0..100
    QString testPhrase = QStringLiteral("次は、市役所前です。");

    static constexpr int kMinSpeed = 50;
    static constexpr int kMaxSpeed = 200;

    friend bool operator==(const SpeechSettings&, const SpeechSettings&) = default;

    // speech.ini in the user's configuration folder.
    static QString defaultPath();
    // Values out of range are brought into it; a missing file gives the defaults.
    static SpeechSettings load(const QString& path);
    // False when the file could not be written.
    bool save(const QString& path) const;
};
