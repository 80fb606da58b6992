#include "sound/SpeechJTalk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace speech {

OpenJTalkSynth::OpenJTalkSynth(const QString& voiceFile, QObject* parent)
    : QObject(parent), m_voice(voiceFile) {}

OpenJTalkSynth::~OpenJTalkSynth() {
    cancel();
}

QString OpenJTalkSynth::findVoice(const QString& configured) {
    if (!configured.isEmpty() && QFileInfo(configured).isFile()) return configured;
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/hts-voice") << data + QStringLiteral("/open_jtalk/voices");
    folders << QStringLiteral("/usr/share/hts-voice") << QStringLiteral("/usr/local/share/hts-voice");
    for (const QString& folder : folders) {
        QStringList found;
        QDirIterator it(folder, {QStringLiteral("*.htsvoice")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        if (!found.isEmpty()) {
            found.sort();
            return found.first();
        }
    }
    return {};
}

QString OpenJTalkSynth::program() {
    if (!QFileInfo(kJTalkDictionary + QStringLiteral("/sys.dic")).isFile()) return {};
    return QStandardPaths::findExecutable(QStringLiteral("open_jtalk"));
}

QStringList OpenJTalkSynth::arguments(const QString& voiceFile, int speed, const QString& outWav,
                                      const QString& inText) {
    return {QStringLiteral("-x"),
            kJTalkDictionary,
            QStringLiteral("-m"),
            voiceFile,
            QStringLiteral("-r"),
            QString::number(speed / 100.0, 'f', 2),
            QStringLiteral("-ow"),
            outWav,
            inText};
}

void OpenJTalkSynth::synthesize(const QString& text, int speed, std::function<void(SpeechPcm)> done) {
    cancel();
    const QString exe = program();
    const QString in = m_dir.filePath(QStringLiteral("in.txt"));
    const QString out = m_dir.filePath(QStringLiteral("out.wav"));
    QFile file(in);
    QFile::remove(out);
    const bool written = m_dir.isValid() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(text.toUtf8() + '\n') >= 0;
    file.close();
    auto* process = new QProcess(this);
    m_process = process;
    connect(process, &QProcess::finished, this,
            [this, process, out, done](int code, QProcess::ExitStatus status) {
                if (m_process != process) return;
                m_process = nullptr;
                process->deleteLater();
                QFile wav(out);
                SpeechPcm pcm;
                if (status == QProcess::NormalExit && code == 0 && wav.open(QIODevice::ReadOnly))
                    pcm = fromWav(wav.readAll());
                done(pcm);
            });
    connect(process, &QProcess::errorOccurred, this, [this, process, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || m_process != process) return;
        m_process = nullptr;
        process->deleteLater();
        done({});
    });
    if (exe.isEmpty() || !written) {
        // Still answered from the event loop, as every synthesis is.
        m_process = nullptr;
        process->deleteLater();
        const unsigned serial = m_serial;
        QMetaObject::invokeMethod(
            this,
            [this, serial, done] {
                if (serial == m_serial) done({});
            },
            Qt::QueuedConnection);
        return;
    }
    process->start(exe, arguments(m_voice, speed, out, in));
}

void OpenJTalkSynth::cancel() {
    ++m_serial;
    if (!m_process) return;
    QProcess* process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    process->kill();
    process->waitForFinished(1000);
    process->deleteLater();
}

} // namespace speech
