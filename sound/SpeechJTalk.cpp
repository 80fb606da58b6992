/*
 * Speaks text by running the open_jtalk program once per call and reading back the files it
 * writes. A voice file is picked first, by a header check on the configured one and then by
 * fallbacks; runJTalk then writes the text into a temporary folder, starts the program, polls it
 * for cancellation and loads the WAV. When a reading is wanted, the same run also writes a trace,
 * from which the pronunciations are picked out. Failed runs give empty audio.
 */
#include "sound/SpeechJTalk.h"

#include "companion/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

namespace speech {

// The path relative to the executable needs an application object, so without one only the folder
// fixed at build time is tried.
QString OpenJTalkSynth::bundledVoice() {
    const QString name = QStringLiteral("tohoku-f01/tohoku-f01-neutral.htsvoice");
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/fareboard/voices/") +
                          name;
    candidates << QStringLiteral(FB_DATA_DIR "/voices/") + name;
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile()) return QFileInfo(path).canonicalFilePath();
    return {};
}

// Finds the section marks in the header, takes the highest byte position listed under [POSITION],
// and compares it with the file's size. The marks must lie within the first 256 KiB and [POSITION]
// must come before [DATA].
bool OpenJTalkSynth::isVoiceFile(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || safefile::openForReading(path, file) != 0) return false;
    // The header is text of a few kilobytes before [DATA]; the positions in it count from the byte after
    // the line end that follows [DATA].
    constexpr qint64 kMaxHeader = 256 * 1024;
    const QByteArray head = file.read(kMaxHeader);
    if (!head.startsWith("[GLOBAL]")) return false;
    const qsizetype data = head.indexOf("\n[DATA]");
    const qsizetype position = head.indexOf("\n[POSITION]");
    if (data < 0 || position < 0 || position > data) return false;
    // Seven is the length of the line feed plus [DATA]; the line end after it may be CR LF or LF.
    qsizetype dataStart = data + 7;
    if (dataStart < head.size() && head[dataStart] == '\r') ++dataStart;
    if (dataStart < head.size() && head[dataStart] == '\n') ++dataStart;
    qint64 needed = 0;
    for (const QByteArray& line : head.mid(position, data - position).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        // Positions are inclusive and count from 0, so a line ending in :0-99,100-249 needs 250
        // bytes. One malformed range rejects the whole file.
        for (const QByteArray& range : line.mid(colon + 1).trimmed().split(',')) {
            const QList<QByteArray> ends = range.split('-');
            bool ok = ends.size() == 2;
            const qint64 last = ok ? ends[1].trimmed().toLongLong(&ok) : 0;
            if (!ok || last < 0) return false;
            needed = std::max(needed, last + 1);
        }
    }
    // With data starting at byte 1000 and 250 bytes needed, the file must have at least 1250. A
    // header that lists no positions is refused.
    return needed > 0 && file.size() >= dataStart + needed;
}

QString OpenJTalkSynth::findVoice(const QString& configured) {
    if (!configured.isEmpty() && isVoiceFile(configured)) return configured;
    if (const QString bundled = bundledVoice(); !bundled.isEmpty()) return bundled;
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/hts-voice") << data + QStringLiteral("/open_jtalk/voices");
    folders << QStringLiteral("/usr/share/hts-voice") << QStringLiteral("/usr/local/share/hts-voice");
    // The first folder holding any voice wins, even if later ones have more. Sorting makes the
    // choice independent of the order in which the directory is listed.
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
    // The speed percentage becomes a rate factor: 100 gives "1.00", 125 gives "1.25". The input
    // file must stay last, because runJTalk inserts its trace option just before the final
    // argument.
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

// Only lines between the text analysis heading and the next line starting with [ are used. Field
// 9, counted from 0, is the pronunciation; words without that many fields are left out, and
// symbols go through symbolReading instead.
QString OpenJTalkSynth::readingFromTrace(const QByteArray& trace) {
    QString out;
    bool inAnalysis = false;
    for (const QByteArray& raw : trace.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inAnalysis = line == QStringLiteral("[Text analysis result]");
            continue;
        }
        if (!inAnalysis || line.isEmpty()) continue;
        // 表層形,品詞,細分類1,細分類2,細分類3,活用型,活用形,原形,読み,発音,...
        const QStringList f = line.split(u',');
        if (f.size() < 10) continue;
        out += f[1] == QStringLiteral("記号") ? symbolReading(f[0], f[9]) : f[9];
    }
    return cleanReading(out);
}

namespace {

// One run of open_jtalk over `text`: its audio, and its trace when `trace` is given. A run that is
// cancelled is killed at once.
SpeechPcm runJTalk(const QString& text, const QString& voiceFile, int speed,
                   const std::atomic<bool>* cancelled, QByteArray* trace) {
    const QString exe = OpenJTalkSynth::program();
    // Removes the folder and its files when this function returns, so results must be loaded
    // before then.
    QTemporaryDir dir;
    if (exe.isEmpty() || voiceFile.isEmpty() || !dir.isValid()) return {};
    const QString in = dir.filePath(QStringLiteral("in.txt"));
    const QString out = dir.filePath(QStringLiteral("out.wav"));
    const QString traceFile = dir.filePath(QStringLiteral("trace.txt"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8() + '\n') < 0) return {};
    // Flushes the text to disk before the program opens it.
    file.close();
    QStringList args = OpenJTalkSynth::arguments(voiceFile, speed, out, in);
    if (trace) {
        // Both inserts go right before the input file, so the list ends with -ot, the trace path,
        // the input path.
        args.insert(args.size() - 1, QStringLiteral("-ot"));
        args.insert(args.size() - 1, traceFile);
    }
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(exe, args);
    if (!process.waitForStarted(10000)) return {};
    // Waits in slices of 5 ms so that a cancel is noticed quickly, and gives up once the count
    // passes 60 seconds.
    for (int waited = 0; !process.waitForFinished(5); waited += 5) {
        if ((cancelled && cancelled->load()) || waited > 60000 || process.state() == QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    if (trace) {
        QFile t(traceFile);
        if (t.open(QIODevice::ReadOnly)) *trace = t.readAll();
    }
    QFile wav(out);
    return wav.open(QIODevice::ReadOnly) ? fromWav(wav.readAll()) : SpeechPcm{};
}

} // namespace

// Runs a full synthesis just for its trace; the audio is discarded, yet a voice file is still
// required.
QString OpenJTalkSynth::readingOf(const QString& text, const QString& voiceFile) {
    QByteArray trace;
    runJTalk(text, voiceFile, 100, nullptr, &trace);
    return readingFromTrace(trace);
}

SpeechPcm OpenJTalkSynth::render(const QString& text, int speed, const std::atomic<bool>& cancelled,
                                 QString* reading) {
    QByteArray trace;
    SpeechPcm pcm = runJTalk(text, m_voice, speed, &cancelled, reading ? &trace : nullptr);
    // Also written when the run failed or was cancelled; the trace is then empty and so are the
    // words taken from it.
    if (reading) *reading = readingFromTrace(trace);
    return pcm;
}

} // namespace speech
