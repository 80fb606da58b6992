#include "sound/snd_output.h"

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

// autoaudiosink picks its real output when it goes to READY and falls back to a fakesink by itself when
// nothing answers; its child tells which one it chose.
QString probeAutoSinkChild() {
    GstElement* autoSink = gst_element_factory_make("autoaudiosink", nullptr);
    if (!autoSink) return {};
    gst_object_ref_sink(autoSink);
    QString childName;
    if (gst_element_set_state(autoSink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE && GST_IS_BIN(autoSink)) {
        GstIterator* it = gst_bin_iterate_elements(GST_BIN(autoSink));
        GValue item = G_VALUE_INIT;
        if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto* child = GST_ELEMENT(g_value_get_object(&item));
            if (GstElementFactory* factory = gst_element_get_factory(child))
                childName = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }
    gst_element_set_state(autoSink, GST_STATE_NULL);
    gst_object_unref(autoSink);
    return childName;
}

GstElement* makeSilentSink() {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink) g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

} // namespace

QString desktopSinkName() {
    if (!ensureGstInit()) return {};
    const QString child = probeAutoSinkChild();
    return child.isEmpty() ? QStringLiteral("fakesink") : child;
}

SinkFactory desktopSinkFactory() {
    const QByteArray name = desktopSinkName().toUtf8();
    if (name.isEmpty() || name == "fakesink") return [] { return makeSilentSink(); };
    // The probe found a server: each channel gets a sink of that kind, so no channel probes again.
    return [name]() -> GstElement* {
        GstElement* sink = gst_element_factory_make(name.constData(), nullptr);
        return sink ? sink : makeSilentSink();
    };
}

} // namespace snd
