#include "sound/SpeechSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

QString SpeechSettings::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/speech.ini");
}

SpeechSettings SpeechSettings::load(const QString& path) {
    SpeechSettings s;
    // Only a plain file: the settings reader would wait on a named pipe under the name for ever.
    if (!QFileInfo(path).isFile()) return s;
    QSettings ini(path, QSettings::IniFormat);
    const int backend = ini.value(QStringLiteral("Speech/Backend"), 0).toInt();
    s.backend = backend >= 0 && backend <= 2 ? SpeechBackend(backend) : SpeechBackend::Automatic;
    s.voiceFile = ini.value(QStringLiteral("Speech/VoiceFile")).toString();
    s.speed = std::clamp(ini.value(QStringLiteral("Speech/Speed"), 100).toInt(), kMinSpeed, kMaxSpeed);
    s.volume = std::clamp(ini.value(QStringLiteral("Speech/Volume"), 100).toInt(), 0, 100);
    s.testPhrase = ini.value(QStringLiteral("Speech/TestPhrase"), s.testPhrase).toString();
    return s;
}

bool SpeechSettings::save(const QString& path) const {
    // The writer reads the old file first; anything but a plain file under the name is left alone.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Speech/Backend"), int(backend));
    ini.setValue(QStringLiteral("Speech/VoiceFile"), voiceFile);
    ini.setValue(QStringLiteral("Speech/Speed"), speed);
    ini.setValue(QStringLiteral("Speech/Volume"), volume);
    ini.setValue(QStringLiteral("Speech/TestPhrase"), testPhrase);
    ini.sync();
    return ini.status() == QSettings::NoError;
}
