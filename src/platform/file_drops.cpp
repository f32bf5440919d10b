// Files and folders dropped on a web view reach its page as local paths.
// The engine's own drop handling (the page's DOM drop events) goes on
// unchanged: pages there only get File objects without paths.
//
// The engine asks for the drag's data while it moves over the view, so the
// URIs usually arrive before the drop; when the drop comes first, the paths
// are sent as soon as the data arrives.
#include <nlohmann/json.hpp>

#include "platform/app_impl.hpp"
#include "platform/bridge.hpp"
#include "platform/bridge_protocol.hpp"
#include "platform/path_text.hpp"

namespace platform {
namespace {

void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                           gpointer user) {
    auto* state = static_cast<WindowState*>(user);
    gchar** uris = data ? gtk_selection_data_get_uris(data) : nullptr;
    if (!uris) return;  // another target of the same drag (text, HTML)
    std::vector<std::string> list;
    for (gchar** u = uris; *u; ++u) list.emplace_back(*u);
    g_strfreev(uris);
    if (state->drop_waiting) {
        state->drop_waiting = false;
        deliver_file_drop(*state, list);
        return;
    }
    state->drag_context = context;
    state->drag_uris = std::move(list);
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint, gpointer user) {
    auto* state = static_cast<WindowState*>(user);
    if (state->drag_context == context && !state->drag_uris.empty()) {
        deliver_file_drop(*state, state->drag_uris);
        state->drop_waiting = false;
    } else {
        state->drop_waiting = true;
    }
    // A later drag (even one whose context reuses this address) starts empty.
    state->drag_context = nullptr;
    state->drag_uris.clear();
    return FALSE;  // the engine finishes the drop
}

}  // namespace

void deliver_file_drop(WindowState& state, const std::vector<std::string>& uris) {
    nlohmann::json paths = nlohmann::json::array();
    for (const auto& uri : uris)
        if (auto path = local_path_of_file_uri(uri)) paths.push_back(*path);
    if (paths.empty()) return;
    const std::string script = event_dispatch_script(kWindowDragDropEvent, nlohmann::json{{"paths", paths}}.dump());
    webkit_web_view_evaluate_javascript(state.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void connect_file_drops(WindowState& state) {
    // Connected before the engine's own class handlers run, which then
    // proceed as usual.
    g_signal_connect(state.view, "drag-data-received", G_CALLBACK(on_drag_data_received), &state);
    g_signal_connect(state.view, "drag-drop", G_CALLBACK(on_drag_drop), &state);
}

}  // namespace platform
