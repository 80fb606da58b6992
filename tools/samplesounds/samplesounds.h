#pragma once
// The sounds that come with the program, synthesised from code so that they carry no one else's
// recording: a key click, chimes for route setting, stepping and the announcements, a door buzzer, and
// the stepping chime once more as a MIDI file. The same code always gives the same bytes, so the files
// kept in samples/sounds can be checked against a fresh build.

#include <QByteArray>
#include <QString>
#include <vector>

namespace samplesounds {

struct SampleSound {
    QString fileName; // in samples/sounds
    QByteArray bytes;
};

// Every sample sound, WAV files first, in a fixed order.
std::vector<SampleSound> all();

// The settings file that `make run` puts beside the program on its first start: the sample sounds in
// the sound page's boxes, `soundsFolder` being the absolute folder that holds them. It holds the
// records up to the sounds; the program gives the rest its first-run values, as for any file that ends
// early, and writes the whole file when it first shuts down.
QByteArray runSettings(const QString& soundsFolder);

} // namespace samplesounds
