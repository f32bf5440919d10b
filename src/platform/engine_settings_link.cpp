#include "platform/engine_settings_link.hpp"

#include <cstdlib>

namespace platform {

namespace {

constexpr const char* kGpuPage = "webkit://gpu";

// The display object is made while the page is put together in this
// process, before the engine commits to it; the rest of the page would only
// keep its web process running. The view goes once the engine's own call
// has returned: it may still emit on it.
void drop_view(GObjectPtr<WebKitWebView>& held) {
    if (!held) return;
    g_signal_handlers_disconnect_by_data(held.get(), &held);
    g_idle_add(
        +[](gpointer view) {
            g_object_unref(view);
            return G_SOURCE_REMOVE;
        },
        held.release());
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED)
        drop_view(*static_cast<GObjectPtr<WebKitWebView>*>(data));
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    drop_view(*static_cast<GObjectPtr<WebKitWebView>*>(data));
    return TRUE;
}

bool render_node_given() {
    const char* node = std::getenv("WEBKIT_WEB_RENDER_DEVICE_FILE");
    return node != nullptr && *node != '\0';
}

}  // namespace

void link_engine_settings(WebKitWebContext* context, EngineSettingsLink& link) {
    if (link.started || !render_node_given()) return;
    link.started = true;
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    link.view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    // The page would otherwise read out the GL stack here, the very thing
    // the render node was given to spare this process.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &link.view);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &link.view);
    webkit_web_view_load_uri(view, kGpuPage);
}

}  // namespace platform
