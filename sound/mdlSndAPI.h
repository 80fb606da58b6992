#pragma once
// The sound player: four independent channels "S1".."S4", each an AudioChannel named after the
// executable ("731S1"), so that a sound on one channel never cuts off a sound on another. The
// composition root creates one and hands it to whoever plays sounds.

#include "sound/AudioChannel.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class mdlSndAPI : public QObject {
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
    void PlaySnd(const QString& path, const QString& channel, bool synchronous, int16_t wait);
    // Closes the four channels, "S1" to "S4".
    void CloseAllSnd();

    // The channel of that name, nullptr for any other name.
    AudioChannel* channel(const QString& name) const;

    // The device type the path's last three characters, upper-cased and trimmed, choose; none for any
    // extension but WAV, MP3 and MID.
    static std::optional<snd::DeviceType> deviceTypeFor(const QString& path);
    // The channel names in order.
    static const std::array<QString, kChannelCount>& channelNames();

  private:
    std::array<AudioChannel*, kChannelCount> m_channels{};
};
