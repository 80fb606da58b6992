#pragma once
// One sound channel: players of its own under an alias ("731S1"), holding at most one open sound. It
// offers the five operations the sound module is made of (close, open, stop, play to the end, play and
// return), and a few more for the speech engine, which plays its synthesised audio on a channel of its own.
//
// Every call is made on the user-interface thread. The player's own threads only record what happened
// (prerolled, ended, failed) and wake whoever waits.

#include "sound/snd_output.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QEventLoop;
class QTemporaryFile;

namespace snd {

// The General MIDI soundfont for MIDI files: Debian's small TimGM6mb when installed (its load takes a few
// tens of milliseconds), otherwise the synthesiser's default.
QString midiSoundFont();

} // namespace snd

class AudioChannel : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPrerollTimeoutMs = 2000;
    static constexpr int kStallTimeoutMs = 2000;

    // `sinkFactory` makes the output of this channel's player (a new element per call); empty means the
    // desktop's output as snd::desktopSinkFactory() finds it.
    explicit AudioChannel(const QString& alias, snd::SinkFactory sinkFactory = {}, QObject* parent = nullptr);
    ~AudioChannel() override;

    const QString& alias() const { return m_alias; }

    // Closes what is open; the sound halts at once. Closing a closed channel does nothing.
    void close();
    // Closes, then opens `path` and readies it to play from its start. False when the file cannot be
    // opened with that device type or is not ready within the preroll timeout; the channel is then closed.
    bool open(const QString& path, snd::DeviceType type);
    // The same for a WAV file held in memory (the speech engine's synthesised audio).
    bool openWav(const QByteArray& wav);
    // Pauses the sound where it is; it stays open.
    void stop();
    // Plays the open sound from its start and returns when it has ended, failed, stopped making progress
    // for the stall timeout, or the channel was closed meanwhile. The windows keep painting and timers run
    // while it waits; user input waits until it returns.
    void playToEnd();
    // Plays the open sound from its start and returns at once. False when nothing is open.
    bool play();

    bool isOpen() const { return m_open; }
    // True when `path` is the file open on this channel and it is still the file it was when opened.
    bool holdsUnchanged(const QString& path) const;
    // True from play until the sound ends, fails, is stopped or closed.
    bool isPlaying() const;
    // The file that is open, empty when closed (a temporary file for openWav).
    QString fileName() const { return m_open ? m_fileName : QString(); }

    // The first player this channel needs is taken from `players`, when they have one ready for its alias.
    void usePreparedPlayers(std::shared_ptr<snd::PreparedPlayers> players) {
        m_prepared = std::move(players);
    }

    void setPrerollTimeout(int ms) { m_prerollTimeoutMs = ms; }
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }

  signals:
    // A play reached the end of the sound or failed while playing; stop and close do not emit it.
    void finished();

  private:
    struct BusState;

    bool usePlayer(bool wave);
    bool adoptPrepared(const QString& absolute, snd::DeviceType type, const snd::FileStamp& stamp);
    void adopt(GstElement* player);
    bool openFile(const QString& absolute, snd::DeviceType type);
    void abandonPlayer();
    void onStreamEvent();
    bool streamEnded() const;
    void waitUntilEnded();
    qint64 positionNs() const;

    QString m_alias;
    snd::SinkFactory m_sinkFactory;
    std::shared_ptr<snd::PreparedPlayers> m_prepared;
    // A plain PCM WAV file plays on the WAV player, anything else on the general one; each is made when
    // first needed, and m_player is the one the open sound (or the last) is on.
    GstElement* m_wavePlayer = nullptr;
    GstElement* m_generalPlayer = nullptr;
    GstElement* m_player = nullptr;
    std::shared_ptr<BusState> m_state;
    bool m_open = false;
    bool m_playing = false;
    QString m_fileName;
    snd::FileStamp m_stamp;
    std::unique_ptr<QTemporaryFile> m_wavFile;
    QEventLoop* m_waitLoop = nullptr;
    int m_prerollTimeoutMs = kPrerollTimeoutMs;
    int m_stallTimeoutMs = kStallTimeoutMs;
};
