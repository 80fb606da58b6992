#include "sound/mdlSndAPI.h"

#include "companion/platform.h"
#include "companion/safefile.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace {

// A pause that keeps the windows painting while user input waits until it is over.
void pauseFor(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    snd::runPause(loop);
}

QString trimSpaces(QString text) {
    while (text.startsWith(u' '))
        text.remove(0, 1);
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

} // namespace

const std::array<QString, mdlSndAPI::kChannelCount>& mdlSndAPI::channelNames() {
    static const std::array<QString, kChannelCount> names{QStringLiteral("S1"), QStringLiteral("S2"),
                                                          QStringLiteral("S3"), QStringLiteral("S4")};
    return names;
}

mdlSndAPI::mdlSndAPI(snd::SinkFactory sinkFactory, QObject* parent) : QObject(parent) {
    if (sinkFactory) snd::ensureGstInit();
    const QString model = platform::exeBaseName();
    QStringList aliases;
    for (const QString& name : channelNames())
        aliases << model + name;
    // The players are made ready while the windows come up, the key clicks' channel first, so that the
    // first sound of each channel waits for none of it.
    m_prepared = std::make_shared<snd::PreparedPlayers>(aliases, sinkFactory);
    for (int i = 0; i < kChannelCount; ++i) {
        m_channels[i] = new AudioChannel(aliases[i], sinkFactory, this);
        m_channels[i]->usePreparedPlayers(m_prepared);
    }
}

void mdlSndAPI::expectSnd(const QString& path, const QString& channel) {
    AudioChannel* target = this->channel(channel);
    if (!target || path.isEmpty()) return;
    {
        QFile probe;
        if (safefile::openForReading(path, probe) != 0) return;
    }
    const std::optional<snd::DeviceType> type = deviceTypeFor(path);
    if (type) m_prepared->expect(target->alias(), QFileInfo(path).absoluteFilePath(), *type);
}

bool mdlSndAPI::waitUntilPrepared(int timeoutMs) const {
    return m_prepared->waitUntilDone(timeoutMs);
}

mdlSndAPI::~mdlSndAPI() = default;

AudioChannel* mdlSndAPI::channel(const QString& name) const {
    for (int i = 0; i < kChannelCount; ++i)
        if (channelNames()[i] == name) return m_channels[i];
    return nullptr;
}

std::optional<snd::DeviceType> mdlSndAPI::deviceTypeFor(const QString& path) {
    const QString ext = trimSpaces(path.right(3).toUpper());
    if (ext == QLatin1String("WAV")) return snd::DeviceType::WaveAudio;
    if (ext == QLatin1String("MP3")) return snd::DeviceType::MpegVideo;
    if (ext == QLatin1String("MID")) return snd::DeviceType::Sequencer;
    return std::nullopt;
}

void mdlSndAPI::PlaySnd(const QString& path, const QString& channel, bool synchronous, int16_t wait) {
    AudioChannel* target = this->channel(channel);
    if (!target) return;
    // A missing file (or a folder, a pipe or a device of that name) leaves what is playing on the channel
    // alone; the media framework is never handed something that could make it wait.
    if (path.isEmpty()) return;
    {
        QFile probe;
        if (safefile::openForReading(path, probe) != 0) return;
    }
    // The sound open on the channel, unchanged on disk, plays again from its start without being opened
    // anew: it sounds the same, and a key pressed again is heard at once.
    if (!target->holdsUnchanged(path)) {
        target->close();
        const std::optional<snd::DeviceType> type = deviceTypeFor(path);
        if (!type) return;
        if (!target->open(path, *type)) return;
    }
    if (synchronous) {
        target->playToEnd();
        pauseFor(wait);
    } else {
        target->stop();
        target->play();
        QThread::yieldCurrentThread();
    }
}

void mdlSndAPI::CloseAllSnd() {
    for (AudioChannel* c : m_channels)
        c->close();
}
