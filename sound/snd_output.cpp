#include "sound/snd_output.h"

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

void prepareOutputInBackground() {
    // Started once; the future's destructor at exit waits for a probe still running.
    static const std::future<void> done = std::async(std::launch::async, [] { desktopSinkName(); });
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
