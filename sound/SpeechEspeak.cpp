/*
 * Turns text into a kana reading and audio on one process-wide worker thread, which owns the
 * eSpeak library and the MeCab reader. A caller's text becomes a queued job; the worker reads it
 * into kana, has that spoken unless only the reading is wanted, and hands both back through the
 * job's callback while the caller blocks on a future. The entry points wait for the worker's
 * start-up result first and return empty results when it failed.
 */
#include "sound/SpeechEspeak.h"

#include "sound/SpeechReading.h"
#include "sound/speechlibs.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace speech {
namespace {

constexpr int kNormalRate = 175; // eSpeak's words per minute at speed 100

struct Job {
    QString text;
    int speed = 100;
    bool readOnly = false; // only the kana reading is wanted
    // May be null. A job found cancelled is dropped without calling done, so nobody may block on
    // the answer of a job that carries this flag.
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::function<void(QString reading, SpeechPcm pcm)> done; // runs on the worker
};

// What one synthesis collects in eSpeak's callback.
struct Collect {
    std::vector<int16_t>* samples;
    std::atomic<bool>* cancelled;
};

// eSpeak hands back the user_data given to Synth in its events, which is how samples reach the
// right job. Returning 0 lets the synthesis go on.
int onSynth(short* wav, int count, espeak_EVENT* events) {
    auto* collect = events ? static_cast<Collect*>(events->user_data) : nullptr;
    if (!collect) return 0;
    if (collect->cancelled && collect->cancelled->load()) return 1; // abandons the rest of the text
    if (wav && count > 0) collect->samples->insert(collect->samples->end(), wav, wav + count);
    return 0;
}

class Worker {
  public:
    Worker() : m_thread([this] { run(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Waits for the library and the dictionary to start; true when both did.
    bool started() { return m_readyFuture.get(); }

    void submit(Job job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_all();
    }

  private:
    void run() {
        m_lib = libs::espeak();
        // Synchronous output delivers samples to the callback, not to a sound device. A missing
        // library counts as rate 0, and the && below then keeps m_lib from being dereferenced.
        const int rate =
            m_lib ? m_lib->Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) : 0;
        m_rate = rate;
        bool ok = rate > 0 && m_lib->SetVoiceByName("ja") == EE_OK;
        if (ok) m_lib->SetSynthCallback(onSynth);
        KanaReader reader(preferredDictionary());
        ok = ok && reader.ok();
        // Set on failure too, or started() would wait for ever.
        m_ready.set_value(ok);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
                // Quitting wins over queued jobs, which are then dropped unanswered.
                if (m_quit) break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            if (job.cancelled && job.cancelled->load()) continue;
            const QString reading = ok ? reader.read(job.text) : QString();
            SpeechPcm pcm;
            if (ok && !job.readOnly && !reading.trimmed().isEmpty()) pcm = speak(reading, job);
            if (job.cancelled && job.cancelled->load()) continue;
            job.done(reading, std::move(pcm));
        }
        if (rate > 0) m_lib->Terminate();
    }

    SpeechPcm speak(const QString& reading, const Job& job) {
        // Speed is a percentage: 200 gives 350 words per minute, 300 would give 525 and is held at
        // 450, 40 would give 70 and is raised to 80.
        m_lib->SetParameter(espeakRATE, std::clamp(kNormalRate * job.speed / 100, 80, 450), 0);
        SpeechPcm pcm;
        pcm.sampleRate = m_rate;
        Collect collect{&pcm.samples, job.cancelled.get()};
        const QByteArray utf8 = reading.toUtf8();
        m_lib->Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                     nullptr, &collect);
        // The callback writes through collect, which lives on this stack frame, so synthesis must
        // be over before returning.
        m_lib->Synchronize();
        return pcm;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_quit = false;
    int m_rate = 0;
    const libs::Espeak* m_lib = nullptr;
    std::promise<bool> m_ready;
    std::shared_future<bool> m_readyFuture = m_ready.get_future().share();
    std::thread m_thread; // last: starts after everything it uses exists
};

Worker& worker() {
    static Worker w;
    return w;
}

// Runs one job on the worker and waits for its answer.
std::pair<QString, SpeechPcm> runNow(const QString& text, int speed, bool readOnly) {
    std::promise<std::pair<QString, SpeechPcm>> answer;
    auto future = answer.get_future();
    Job job;
    job.text = text;
    job.speed = speed;
    job.readOnly = readOnly;
    job.done = [&answer](QString reading, SpeechPcm pcm) {
        answer.set_value({std::move(reading), std::move(pcm)});
    };
    worker().submit(std::move(job));
    return future.get();
}

} // namespace

bool EspeakSynth::available() {
    return worker().started();
}

QString EspeakSynth::readingOf(const QString& text) {
    if (!available()) return {};
    return runNow(text, 100, true).first;
}

SpeechPcm EspeakSynth::synthesizeNow(const QString& text, int speed) {
    if (!available()) return {};
    return runNow(text, speed, false).second;
}

// The flag is looked at before queuing and again after the answer, when the audio is thrown away
// but the reading is still stored. The job itself carries no flag, since a dropped job would leave
// runNow waiting.
SpeechPcm EspeakSynth::render(const QString& text, int speed, const std::atomic<bool>& cancelled,
                              QString* reading) {
    if (cancelled.load() || !available()) return {};
    auto [said, pcm] = runNow(text, speed, false);
    if (reading) *reading = said;
    return cancelled.load() ? SpeechPcm{} : pcm;
}

} // namespace speech
