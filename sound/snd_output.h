#pragma once
// Where the sound channels send their audio, the one-time start of the media framework, and the channels'
// players made ready ahead of their first sound.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <thread>

typedef struct _GstElement GstElement;
class QEventLoop;

namespace snd {

// Makes a new audio sink for a channel's player, one per call (the player owns what it gets). It may be
// called on the thread that prepares the players. Returning nullptr lets the player choose its own output.
using SinkFactory = std::function<GstElement*()>;

// How a sound's wait runs its event loop: as the program's own pauses do (platform::runWithoutInput), the
// windows painting and user input held until it is over. The sound module is handed the program's own,
// so that the program knows its input is held meanwhile.
using PauseRunner = void (*)(QEventLoop& loop);
void setPauseRunner(PauseRunner runner);
void runPause(QEventLoop& loop);

// Starts GStreamer once per process; false when it cannot start (the program then plays nothing).
bool ensureGstInit();

// The desktop's sound server when one answers, else the sound card (probed once per process); otherwise
// a sink that discards the audio at real-time pace, so that playing to the end still takes as long as the
// sound, silently.
SinkFactory desktopSinkFactory();

// The factory name of the output the probe settles on: "pulsesink", "alsasink" or "fakesink".
QString desktopSinkName();

// Asks the outputs, best first, here and now: the first that answers, "fakesink" when none does, an empty
// string when GStreamer cannot start.
QString probeOutputsHere();

// Asks the outputs in a child process of its own, whose answer desktopSinkName() then takes: the
// libraries of an output that does not answer (a sound server that is not running, a machine without
// a sound card) are then never loaded into this process, where they would stay for the whole run.
// Call it while the process has a single thread (first thing in main), at most once. A child that has
// not answered in 5 seconds is given up and the sound is silent: the outputs are not asked again here,
// where the same wait would hold up the program.
void probeDesktopSinkInChild();
// Takes the answer of a probe that another part of the program started in a child process (its pid and
// the read end of the pipe it answers on) as if probeDesktopSinkInChild had started it. Called before
// desktopSinkName() is first asked, at most once.
void adoptChildProbe(int pid, int answer);

// The kind of player a sound file is opened with, chosen by the file's extension alone.
enum class DeviceType {
    WaveAudio, // RIFF WAVE files only
    MpegVideo, // anything with an audio stream the media framework decodes (MP3 and more)
    Sequencer, // standard MIDI files, through a General MIDI soundfont
};

// A file as it was at one moment, to tell whether it has been changed or replaced since.
struct FileStamp {
    bool valid = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const QString& path);

// True when `path` is a RIFF WAVE file of plain integer PCM (format tag 1, or the extensible format with
// the PCM subformat), as its header says; only the header's chunk headers are read, a bounded number.
bool isPlainPcmWav(const QString& path);

// A channel's player for any sound the media framework decodes: audio only, named after the channel's
// alias, its output made by `sinkFactory`. nullptr when the media framework has no player.
GstElement* makePlayer(const QString& alias, const SinkFactory& sinkFactory);
// A channel's player for plain PCM WAV files only (isPlainPcmWav): file, WAV parser, conversion and
// resampling, the output. It needs far less of the media framework than makePlayer's, which is then
// never loaded while a channel plays nothing else. Named and owned as makePlayer's.
GstElement* makeWavePlayer(const QString& alias, const SinkFactory& sinkFactory);
// True for a player made by makeWavePlayer.
bool isWavePlayer(GstElement* player);
// Makes a stopped player open `absolutePath` when it next starts; false when the path has no URI.
bool setPlayerFile(GstElement* player, const QString& absolutePath);

// A player handed over to its channel: stopped, or holding `path` prerolled (paused at its start) as a
// channel holds an open sound.
struct PreparedPlayer {
    GstElement* player = nullptr;
    QString path; // absolute; empty when stopped
    DeviceType type = DeviceType::WaveAudio;
    FileStamp stamp; // the file as it was when it was prerolled
};

// The players of a set of channels, made ready on a thread of its own while the windows come up:
// GStreamer started, the desktop's output probed (when the players go there), then for each alias in
// turn a WAV player built with its output and taken once through the preroll of a short silent WAV file.
// That loads and builds everything a channel's first WAV sound would otherwise wait for; a channel told
// to expect another kind of sound gets the general player instead. A ready player is left
// stopped, holding no thread, timer or open output until its channel opens a sound, unless it was told
// the sound its channel will play first: it then holds that sound prerolled, paused, as an open channel
// does.
class PreparedPlayers {
  public:
    // An empty `sinkFactory` means the desktop's output.
    PreparedPlayers(const QStringList& aliases, SinkFactory sinkFactory);
    // Prepares no further player; waits for the one under way.
    ~PreparedPlayers();
    PreparedPlayers(const PreparedPlayers&) = delete;
    PreparedPlayers& operator=(const PreparedPlayers&) = delete;

    // The sound `alias`'s channel most likely plays first (an absolute path): its player is made to hold
    // it, unless the channel has taken its player already. WAV and MP3 only; a MIDI file's synthesiser
    // is set up by the channel itself.
    void expect(const QString& alias, const QString& path, DeviceType type);
    // Hands over the player made ready for `alias` (the caller then owns it), after the preparation of
    // that player if it is under way. No player when its turn has not come yet, so that it is never made
    // at all, or when it could not be made ready: the caller then builds a player of its own.
    PreparedPlayer take(const QString& alias);
    // Waits until no player is being prepared or waits for its turn; false when `timeoutMs` passed first.
    bool waitUntilDone(int timeoutMs) const;

  private:
    struct State;
    void startThread();

    std::shared_ptr<State> m_state;
    SinkFactory m_sinkFactory;
    std::thread m_thread;
};

} // namespace snd
