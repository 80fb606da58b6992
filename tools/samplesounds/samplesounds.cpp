#include "tools/samplesounds/samplesounds.h"

#include "options/SettingsRecord.h"
#include "sound/SpeechAudio.h"

#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace samplesounds {
namespace {

constexpr int kRate = 22050;
// Partials above this are left out rather than folded back as aliases.
constexpr double kHighestPartial = 0.45 * kRate;

// Equal-tempered pitches of the notes the chimes use.
constexpr double kF5 = 698.46, kG5 = 783.99, kA5 = 880.00, kC6 = 1046.50, kD6 = 1174.66, kE6 = 1318.51,
                 kF6 = 1396.91;

class Track {
  public:
    explicit Track(double seconds) : m_s(size_t(seconds * kRate), 0.0) {}

    // A struck metal bar: the fundamental rings longest; the bar's inharmonic modes (2.76 and 5.40
    // times the fundamental, and higher) sound bright at the strike and die away first, and a second
    // fundamental a little off the first gives the slow shimmer of a real chime.
    void bell(double start, double hz, double decay, double gain) {
        struct Partial {
            double ratio, level, decayShare;
        };
        static constexpr Partial kPartials[] = {
            {1.0, 1.0, 1.0},     {1.0007, 0.18, 0.9}, {2.0, 0.07, 0.55},
            {2.756, 0.16, 0.32}, {5.404, 0.07, 0.15}, {8.933, 0.03, 0.08},
        };
        for (const Partial& p : kPartials) {
            if (hz * p.ratio > kHighestPartial) continue;
            partial(start, hz * p.ratio, decay * p.decayShare, gain * p.level);
        }
    }

    // A soft key click: a short breath of darkened noise with a small knock under it.
    void click(double start, double gain) {
        uint32_t seed = 0x2545F491u;
        double low = 0.0;
        const size_t first = index(start);
        for (size_t i = first; i < m_s.size(); ++i) {
            const double t = double(i - first) / kRate;
            if (t > 0.05) break;
            seed = seed * 1664525u + 1013904223u; // a fixed sequence, so the file never changes
            const double noise = double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
            low += 0.35 * (noise - low);
            const double knock = std::sin(2 * M_PI * 1750.0 * t) * std::exp(-t / 0.005) +
                                 0.6 * std::sin(2 * M_PI * 320.0 * t) * std::exp(-t / 0.009);
            m_s[i] += gain * (0.9 * low * std::exp(-t / 0.003) + 0.5 * knock) * attack(t, 0.0004);
        }
    }

    // An electromechanical buzzer: a rasping tone rich in harmonics whose loudness rattles with the
    // armature, switched on and off with short ramps.
    void buzz(double start, double length, double hz, double gain) {
        const size_t first = index(start);
        const size_t n = std::min(m_s.size() - first, size_t(length * kRate));
        for (size_t i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            double v = 0.0;
            for (int k = 1; hz * k < 5000.0; ++k)
                v += std::sin(2 * M_PI * hz * k * t) / (k % 2 ? k : 1.6 * k);
            const double rattle = 1.0 - 0.28 * (0.5 + 0.5 * std::sin(2 * M_PI * 2 * hz / 9 * t));
            const double ramp = std::min({1.0, t / 0.012, (length - t) / 0.02});
            m_s[first + i] += gain * v * rattle * ramp;
        }
    }

    QByteArray wav() const {
        speech::SpeechPcm pcm;
        pcm.sampleRate = kRate;
        pcm.samples.resize(m_s.size());
        const size_t fade = size_t(0.01 * kRate);
        for (size_t i = 0; i < m_s.size(); ++i) {
            double v = m_s[i];
            const size_t left = m_s.size() - i;
            if (left < fade) v *= double(left) / double(fade); // no click where the file ends
            pcm.samples[i] = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
        }
        return speech::toWav(pcm);
    }

  private:
    size_t index(double seconds) const { return std::min(m_s.size(), size_t(std::lround(seconds * kRate))); }
    // The first moments of a strike rise smoothly, so the bell does not start with a click.
    static double attack(double t, double rise) {
        return t >= rise ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * t / rise);
    }

    void partial(double start, double hz, double decay, double gain) {
        const size_t first = index(start);
        for (size_t i = first; i < m_s.size(); ++i) {
            const double t = double(i - first) / kRate;
            const double envelope = std::exp(-t / decay);
            if (envelope < 1e-4) break;
            m_s[i] += gain * envelope * attack(t, 0.002) * std::sin(2 * M_PI * hz * t);
        }
    }

    std::vector<double> m_s;
};

QByteArray keyClick() {
    Track t(0.06);
    t.click(0.0, 0.45);
    return t.wav();
}

// Three rising notes: the route is set.
QByteArray routeSet() {
    Track t(1.5);
    t.bell(0.00, kG5, 0.45, 0.26);
    t.bell(0.11, kC6, 0.45, 0.26);
    t.bell(0.22, kE6, 0.60, 0.26);
    return t.wav();
}

// The two-tone "ピンポーン" of a bus's alighting chime: a short high note, then a lower one that rings on.
QByteArray stopStep() {
    Track t(2.0);
    t.bell(0.00, kE6, 0.45, 0.36);
    t.bell(0.32, kC6, 0.70, 0.36);
    return t.wav();
}

QByteArray doorBuzzer() {
    Track t(1.0);
    t.buzz(0.02, 0.85, 118.0, 0.16);
    return t.wav();
}

// Before an announcement: four rising notes for the greeting at departure (flag 1), two for the next
// stop (flag 2), and the four falling for the terminus (flag 3).
QByteArray announce(int flag) {
    if (flag == 2) {
        Track t(1.8);
        t.bell(0.00, kA5, 0.55, 0.32);
        t.bell(0.30, kD6, 0.80, 0.32);
        return t.wav();
    }
    const double rising[] = {kF5, kA5, kC6, kF6};
    Track t(flag == 1 ? 2.4 : 2.8);
    for (int i = 0; i < 4; ++i) {
        const double hz = flag == 1 ? rising[i] : rising[3 - i];
        t.bell(0.26 * i, hz, i == 3 ? (flag == 1 ? 0.65 : 0.9) : 0.5, 0.26);
    }
    return t.wav();
}

// The stepping chime as a standard MIDI file: vibraphone, E6 then C6, at 120 beats per minute.
QByteArray stopStepMidi() {
    constexpr int kTicksPerSecond = 960; // 480 per beat, two beats per second
    struct Event {
        int tick;
        QByteArray bytes;
    };
    const std::vector<Event> events = {
        {0, QByteArray::fromHex("ff510307a120")},                     // tempo: 500000 microseconds per beat
        {0, QByteArray::fromHex("c00b")},                             // programme 12, vibraphone
        {0, QByteArray::fromHex("b0077f")},                           // channel volume full
        {0, QByteArray::fromHex("905840")},                           // E6 on
        {int(0.32 * kTicksPerSecond), QByteArray::fromHex("905440")}, // C6 on
        {int(0.90 * kTicksPerSecond), QByteArray::fromHex("805800")}, // E6 off
        {int(1.80 * kTicksPerSecond), QByteArray::fromHex("805400")}, // C6 off
        {int(1.90 * kTicksPerSecond), QByteArray::fromHex("ff2f00")}, // end of track
    };
    QByteArray track;
    int now = 0;
    for (const Event& e : events) {
        QByteArray delta; // variable-length quantity, most significant group first
        for (int v = e.tick - now, first = 1; first || v; first = 0, v >>= 7)
            delta.prepend(char((v & 0x7f) | (first ? 0 : 0x80)));
        track += delta + e.bytes;
        now = e.tick;
    }
    QByteArray length(4, 0);
    qToBigEndian<uint32_t>(uint32_t(track.size()), length.data());
    return QByteArray::fromHex("4d546864000000060000000101e0") + "MTrk" + length + track;
}

} // namespace

std::vector<SampleSound> all() {
    return {
        {QStringLiteral("key-click.wav"), keyClick()},   {QStringLiteral("route-set.wav"), routeSet()},
        {QStringLiteral("stop-step.wav"), stopStep()},   {QStringLiteral("door-buzzer.wav"), doorBuzzer()},
        {QStringLiteral("announce-1.wav"), announce(1)}, {QStringLiteral("announce-2.wav"), announce(2)},
        {QStringLiteral("announce-3.wav"), announce(3)}, {QStringLiteral("stop-step.mid"), stopStepMidi()},
    };
}

QByteArray runSettings(const QString& soundsFolder) {
    const QString folder = QDir::cleanPath(QDir(soundsFolder).absolutePath()) + u'/';
    auto file = [&folder](const char* name) { return folder + QLatin1String(name); };
    SettingsRecord record;
    SoundRecord& s = record.sound;
    s.routeSound = file("route-set.wav");
    s.resetSound = file("key-click.wav");
    s.stepSound = file("stop-step.wav");
    s.stepSoundByValue = {file("stop-step.wav"), file("door-buzzer.wav"), file("stop-step.mid")};
    s.chimeSound = file("announce-2.wav");
    s.chimeSoundByFlag = {file("announce-1.wav"), file("announce-2.wav"), file("announce-3.wav")};
    return encodeSettingsThroughSound(record);
}

} // namespace samplesounds
