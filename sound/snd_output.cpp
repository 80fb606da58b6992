#include "sound/snd_output.h"

#include <QByteArray>
#include <future>
#include <gst/gst.h>
#include <mutex>

namespace snd {

bool ensureGstInit() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        GError* error = nullptr;
        ok = gst_init_check(nullptr, nullptr, &error);
        if (error) g_error_free(error);
    });
    return ok;
}

namespace {

// The outputs worth trying, best first: the desktop's sound server (PulseAudio, or PipeWire speaking its
// protocol), then the sound card itself. A sink that cannot reach its output refuses to go to READY. The
// list is ours rather than autoaudiosink's, which also tries outputs that complain on the terminal.
constexpr const char* kOutputs[] = {"pulsesink", "alsasink"};

bool outputAnswers(const char* factory) {
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (!sink) return false;
    gst_object_ref_sink(sink);
    const bool ok = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return ok;
}

GstElement* makeSilentSink() {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink) g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

} // namespace

QString desktopSinkName() {
    // The desktop's output does not change while the program runs: it is probed once.
    static std::once_flag once;
    static QString name;
    std::call_once(once, [] {
        if (!ensureGstInit()) return;
        name = QStringLiteral("fakesink");
        for (const char* output : kOutputs) {
            if (outputAnswers(output)) {
                name = QString::fromLatin1(output);
                break;
            }
        }
    });
    return name;
}

namespace {
// A tenth of a second of silence as a WAV file, 8 kHz mono 16-bit.
QByteArray silentWav() {
    const quint32 dataBytes = 800 * 2;
    QByteArray wav;
    auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    wav.append("data");
    put32(dataBytes);
    wav.append(QByteArray(int(dataBytes), '\0'));
    return wav;
}

// Brings a player with a WAV file to the point where it would start playing, and back, on a sink that
// plays nothing. Done once, it loads the plug-ins, builds the classes and the thread pools that the first
// key click of the run would otherwise wait for.
void warmUpPlayers() {
    GstElement* player = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!player || !sink) {
        if (player) gst_object_unref(player);
        if (sink) gst_object_unref(sink);
        return;
    }
    const QByteArray uri = "data:audio/x-wav;base64," + silentWav().toBase64();
    g_object_set(player, "flags", 0x2, "audio-sink", sink, "uri", uri.constData(), nullptr);
    if (gst_element_set_state(player, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        // This thread is the preparation's own, so waiting on the bus here holds nothing up.
        GstBus* bus = gst_element_get_bus(player);
        GstMessage* done = gst_bus_timed_pop_filtered(
            bus, 2 * GST_SECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
        if (done) gst_message_unref(done);
        gst_object_unref(bus);
    }
    gst_element_set_state(player, GST_STATE_NULL);
    gst_object_unref(player);
}
} // namespace

void prepareOutputInBackground(bool probeOutput) {
    // Started once; the future's destructor at exit waits for a probe still running.
    static const std::future<void> done = std::async(std::launch::async, [probeOutput] {
        if (!ensureGstInit()) return;
        if (probeOutput) desktopSinkName();
        warmUpPlayers();
    });
}

SinkFactory desktopSinkFactory() {
    const QByteArray name = desktopSinkName().toUtf8();
    if (name.isEmpty() || name == "fakesink") return [] { return makeSilentSink(); };
    // Each channel gets a sink of the kind that answered, so no channel probes again.
    return [name]() -> GstElement* {
        GstElement* sink = gst_element_factory_make(name.constData(), nullptr);
        return sink ? sink : makeSilentSink();
    };
}

} // namespace snd
