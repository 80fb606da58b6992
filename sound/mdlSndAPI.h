#pragma once
// The sound player: four independent channels "S1".."S4", each an AudioChannel named after the
// executable ("731S1"), so that a sound on one channel never cuts off a sound on another. The
// composition root creates one and hands it to whoever plays sounds.

#include "sound/AudioChannel.h"
#include "sound/soundbackend.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class mdlSndAPI : public QObject, public SoundPlayer {
    Q_OBJECT
  public:
    static constexpr int kChannelCount = 4;

    // `sinkFactory` makes each channel's output; empty means the desktop's sound server, or nowhere at
    // real-time pace when there is none.
    explicit mdlSndAPI(snd::SinkFactory sinkFactory = {}, QObject* parent = nullptr);
    ~mdlSndAPI() override;

    // Plays `path` on `channel` ("S1".."S4"). Synchronous non-zero plays to the end and then waits
    // `wait` milliseconds before returning; otherwise it returns at once while the sound plays on.
    // Nothing is reported: a missing file or an empty path leaves the channel as it was; a file of
    // another kind, or one that cannot be opened, leaves the channel closed and silent.
    void PlaySnd(const QString& path, const QString& channel, bool synchronous, int16_t wait) override;
    // Closes the four channels, "S1" to "S4".
    void CloseAllSnd() override;

    // The sound `channel` most likely plays first: its player gets it ready, prerolled in the background,
    // so that a PlaySnd of that file, unchanged, starts at once. Nothing is heard and nothing is reported.
    void expectSnd(const QString& path, const QString& channel) override;
    // Waits until every channel's player has been made ready (or a channel took over before); false when
    // `timeoutMs` passed first. Sounds never need this: a channel that opens before its player is ready
    // waits for it or builds its own.
    bool waitUntilPrepared(int timeoutMs) const override;

    mdlSndAPI* channels() override { return this; }

    // The channel of that name, nullptr for any other name.
    AudioChannel* channel(const QString& name) const;

    // The device type the path's last three characters, upper-cased and trimmed, choose; none for any
    // extension but WAV, MP3 and MID.
    static std::optional<snd::DeviceType> deviceTypeFor(const QString& path);
    // The channel names in order.
    static const std::array<QString, kChannelCount>& channelNames();

  private:
    std::shared_ptr<snd::PreparedPlayers> m_prepared;
    std::array<AudioChannel*, kChannelCount> m_channels{};
};
