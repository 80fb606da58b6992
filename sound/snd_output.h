#pragma once
// Where the sound channels send their audio, and the one-time start of the media framework.

#include <QString>
#include <functional>

typedef struct _GstElement GstElement;

namespace snd {

// Makes a new audio sink for a channel's player, one per call (the player owns what it gets).
// Returning nullptr lets the player choose its own output.
using SinkFactory = std::function<GstElement*()>;

// Starts GStreamer once per process; false when it cannot start (the program then plays nothing).
bool ensureGstInit();

// The desktop's sound server when one answers, else the sound card (probed once per process); otherwise
// a sink that discards the audio at real-time pace, so that playing to the end still takes as long as the
// sound, silently.
SinkFactory desktopSinkFactory();

// The factory name of the output the probe settles on: "pulsesink", "alsasink" or "fakesink".
QString desktopSinkName();

// Starts GStreamer, the probe of the desktop's output (unless the channels have sinks of their own) and
// the players' plug-ins on a thread of their own, so that neither start-up nor the first sound waits for
// them; the first sound waits only for what is not done yet.
void prepareOutputInBackground(bool probeOutput = true);

} // namespace snd
