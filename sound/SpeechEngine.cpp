#include "sound/SpeechEngine.h"

#include "sound/ReadingDictionary.h"
#include "sound/SpeechAudio.h"
#include "sound/SpeechChoice.h"
#include "sound/SpeechDialog.h"
#include "sound/SpeechEspeak.h"
#include "sound/SpeechJTalk.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

using speech::chooseSynth;
using speech::readingsPath;
using speech::settingsPath;

namespace speech {

// The engine's synthesis thread: it makes the phrases of the text being spoken one after another and
// hands each to the audio stream as soon as it is made; between texts it makes the start of the text
// expected next. The user-interface thread only queues work and cancels it.
class PhraseWorker {
  public:
    struct Job {
        unsigned audioId = 0;
        QStringList phrases;
        int speed = 100;
        std::shared_ptr<SpeechSynth> synth;
        bool prepareOnly = false; // make the phrases for the cache, play nothing
        QString text;             // the whole text, for its reading
    };

    explicit PhraseWorker(SpeechAudio* audio) : m_audio(audio) {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
    ~PhraseWorker() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
            m_cancelled->store(true);
        }
        m_wake.notify_all();
        m_thread->wait();
    }

    // Drops whatever is queued or being made, then queues `job`.
    void speak(Job job) {
        {
            std::lock_guard lock(m_mutex);
            cancelLocked();
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_all();
    }
    // Queued behind what is being spoken, dropped by the next speak or cancel.
    void prepare(Job job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_all();
    }
    void cancel() {
        std::lock_guard lock(m_mutex);
        cancelLocked();
    }
    // Phrases made by a synthesiser that is no longer in use (another voice) are never played again.
    void clearCache() {
        std::lock_guard lock(m_mutex);
        m_cache.clear();
    }

    // Called on the worker with the reading of a text that has been made whole.
    std::function<void(unsigned audioId, QString text, QString reading)> onReading;

  private:
    void cancelLocked() {
        m_jobs.clear();
        m_cancelled->store(true);
        m_cancelled = std::make_shared<std::atomic<bool>>(false);
    }

    static QString cacheKey(const Job& job, const QString& phrase) {
        return job.synth->name() + u'\x1f' + QString::number(job.speed) + u'\x1f' + phrase;
    }

    void run() {
        for (;;) {
            Job job;
            std::shared_ptr<std::atomic<bool>> cancelled;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
                if (m_quit) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                cancelled = m_cancelled;
            }
            if (!job.prepareOnly) {
                speakJob(job, *cancelled);
                continue;
            }
            for (const QString& phrase : job.phrases)
                if (!cancelled->load()) makePhrase(job, phrase, *cancelled, nullptr);
        }
    }

    SpeechPcm makePhrase(const Job& job, const QString& phrase, const std::atomic<bool>& cancelled,
                         QString* reading) {
        const QString key = cacheKey(job, phrase);
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_cache.constFind(key);
            if (it != m_cache.cend()) {
                if (reading) *reading = it->second;
                return it->first;
            }
        }
        QString said;
        SpeechPcm pcm = trimSilence(job.synth->render(phrase, job.speed, cancelled, &said));
        if (cancelled.load() || pcm.empty()) return pcm;
        std::lock_guard lock(m_mutex);
        if (m_cache.size() >= kCacheSize) m_cache.clear();
        m_cache.insert(key, {pcm, said});
        if (reading) *reading = said;
        return pcm;
    }

    void speakJob(const Job& job, const std::atomic<bool>& cancelled) {
        QString reading;
        for (const QString& phrase : job.phrases) {
            QString said;
            const SpeechPcm pcm = makePhrase(job, phrase, cancelled, &said);
            if (cancelled.load() || !m_audio->push(job.audioId, pcm)) return;
            reading += said;
        }
        m_audio->end(job.audioId);
        if (onReading) onReading(job.audioId, job.text, reading);
    }

    static constexpr qsizetype kCacheSize = 64;
    SpeechAudio* m_audio;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    QHash<QString, std::pair<SpeechPcm, QString>> m_cache;
    bool m_quit = false;
    std::unique_ptr<QThread> m_thread; // last: started once everything it uses exists
};

} // namespace speech

JapaneseSpeech::JapaneseSpeech(const SpeechEngineOptions& options, QObject* parent)
    : QObject(parent), m_settingsFile(settingsPath(options)), m_readingsFile(readingsPath(options)),
      m_readings(std::make_unique<speech::ReadingDictionary>()),
      m_audio(std::make_unique<speech::SpeechAudio>(options.audioSink)) {
    m_settings = SpeechSettings::load(m_settingsFile);
    reloadReadings();
    m_synth = chooseSynth(m_settings);
    m_worker = std::make_unique<speech::PhraseWorker>(m_audio.get());
    QPointer<JapaneseSpeech> self(this);
    m_worker->onReading = [self](unsigned, QString text, QString reading) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, text, reading] {
                if (self) emit self->readingReady(text, reading);
            },
            Qt::QueuedConnection);
    };
    connect(m_audio.get(), &speech::SpeechAudio::started, this, &JapaneseSpeech::started);
    connect(m_audio.get(), &speech::SpeechAudio::finished, this, &JapaneseSpeech::finished);
    connect(this, &JapaneseSpeech::readingReady, this, [this](const QString& text, const QString& reading) {
        if (text != m_speakingText) return;
        m_speakingReading = reading;
        if (m_speakingHandler) m_speakingHandler(text, reading);
    });
}

JapaneseSpeech::~JapaneseSpeech() {
    Stop();
    m_worker.reset();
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
        if (auto synth = chooseSynth(m_settings)) {
            m_synth = std::move(synth);
            if (m_worker) m_worker->clearCache();
        }
    }
    if (save) m_settings.save(m_settingsFile);
}

void JapaneseSpeech::reloadReadings() {
    *m_readings = speech::ReadingDictionary::load(m_readingsFile);
}

bool JapaneseSpeech::editReadings() {
    QFile file(m_readingsFile);
    if (!file.exists()) {
        QDir().mkpath(QFileInfo(m_readingsFile).absolutePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
        file.write(speech::ReadingDictionary::headerText());
        file.close();
    }
    // Only a plain file is handed to the desktop, never whatever else might stand under the name.
    if (!QFileInfo(m_readingsFile).isFile()) return false;
    const bool opened =
        (m_openFile ? m_openFile : &QDesktopServices::openUrl)(QUrl::fromLocalFile(m_readingsFile));
    reloadReadings();
    return opened;
}

QStringList JapaneseSpeech::readingProblems() const {
    return m_readings->problems();
}

QString JapaneseSpeech::prepared(const QString& text) const {
    return speech::prepareText(m_readings->apply(text));
}

QString JapaneseSpeech::readingOf(const QString& text) {
    return m_synth ? m_synth->reading(prepared(text)) : QString();
}

QStringList JapaneseSpeech::phrases(const QString& text) {
    QStringList out;
    QString phrase;
    for (QChar c : text) {
        phrase += c;
        if (c == u'、' || c == u'。' || c == u'！' || c == u'？') {
            if (!phrase.trimmed().isEmpty()) out << phrase;
            phrase.clear();
        }
    }
    if (!phrase.trimmed().isEmpty()) out << phrase;
    // A phrase of punctuation alone ("。。") joins the one before it.
    static const QRegularExpression wordless(QStringLiteral("^[、。！？\\s]*$"));
    for (qsizetype i = out.size() - 1; i > 0; --i)
        if (wordless.match(out[i]).hasMatch()) {
            out[i - 1] += out[i];
            out.removeAt(i);
        }
    return out;
}

void JapaneseSpeech::Speak(const QString& text) {
    Stop();
    if (!m_synth || text.trimmed().isEmpty()) return;
    speech::PhraseWorker::Job job;
    job.audioId = m_audio->begin(m_settings.volume);
    job.text = text;
    job.phrases = phrases(prepared(text));
    job.speed = m_settings.speed;
    job.synth = m_synth;
    m_speakingText = text;
    m_speakingReading.clear();
    if (m_speakingHandler) m_speakingHandler(text, QString());
    m_worker->speak(std::move(job));
}

void JapaneseSpeech::Prepare(const QString& text) {
    if (!m_synth || text.trimmed().isEmpty()) return;
    speech::PhraseWorker::Job job;
    // The first two: the second is then ready before the first has been heard, even when it is short.
    job.phrases = phrases(prepared(text)).mid(0, 2);
    job.speed = m_settings.speed;
    job.synth = m_synth;
    job.prepareOnly = true;
    m_worker->prepare(std::move(job));
}

void JapaneseSpeech::SetSpeakingHandler(std::function<void(const QString&, const QString&)> handler) {
    m_speakingHandler = std::move(handler);
}

qint64 JapaneseSpeech::firstSoundAt() const {
    return m_audio->firstSoundAt();
}

void JapaneseSpeech::Stop() {
    if (m_worker) m_worker->cancel();
    m_audio->stop();
}

int32_t JapaneseSpeech::IsSpeaking() {
    return m_audio->isPlaying() ? -1 : 0;
}

void JapaneseSpeech::ShowAdjustment(QWidget* owner, const QString& title) {
    const SpeechSettings before = m_settings;
    // A voice file that is no voice is passed over for another; the user is told so, since the voice
    // heard is then not the one chosen.
    auto inUse = [this] {
        QString name = backendName();
        const QString& voice = m_settings.voiceFile;
        if (!name.isEmpty() && !voice.isEmpty() && !speech::OpenJTalkSynth::isVoiceFile(voice))
            name += QStringLiteral("（音声ファイル「%1」は声として読めないので、ほかの声で読みます）")
                        .arg(QFileInfo(voice).fileName());
        return name;
    };
    SpeechDialog dialog(m_settings, inUse(), title, owner);
    connect(&dialog, &SpeechDialog::tryRequested, this, [this, &dialog, inUse](const SpeechSettings& trial) {
        applySettings(trial, false);
        reloadReadings(); // what the user has just written in the dictionary is tried too
        dialog.setInUse(inUse());
        Speak(trial.testPhrase);
    });
    connect(&dialog, &SpeechDialog::stopRequested, this, &JapaneseSpeech::Stop);
    auto showReadings = [this, &dialog] {
        QString state = QStringLiteral("辞書に %1 語").arg(m_readings->size());
        if (!m_readings->problems().isEmpty())
            state += QStringLiteral("（読めない行 %1：%2）")
                         .arg(m_readings->problems().size())
                         .arg(m_readings->problems().first());
        dialog.setReadingsState(state);
    };
    showReadings();
    connect(&dialog, &SpeechDialog::editReadingsRequested, this, [this, showReadings] {
        editReadings();
        showReadings();
    });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    applySettings(accepted ? dialog.settings() : before, accepted);
    reloadReadings();
}

std::unique_ptr<SpeechEngine> createSpeechEngine(const SpeechEngineOptions& options) {
    auto engine = std::make_unique<JapaneseSpeech>(options);
    if (!engine->ready()) return nullptr;
    return engine;
}
