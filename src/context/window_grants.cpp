#include "context/window_grants.hpp"

#include <algorithm>

namespace vexa::context {

namespace {

using Names = std::initializer_list<std::string_view>;

void add_area(std::vector<ResolvedGrant>& out, std::string_view area, Names commands, Names windows) {
    for (auto c : commands) {
        ResolvedGrant g;
        g.command = "plugin:" + std::string(area) + "|" + std::string(c);
        for (auto w : windows) g.windows.emplace_back(w);
        out.push_back(std::move(g));
    }
}

std::vector<ResolvedGrant> build_grants() {
    const Names all = {"main", "cockpit", "cockpit-mini", "halo", "ghost", "assistant"};
    std::vector<ResolvedGrant> g;
    add_area(g, "app",
             {"name", "version", "framework_version", "identifier", "bundle_type", "register_listener", "remove_listener"},
             all);
    add_area(g, "event", {"emit", "emit_to", "listen", "unlisten"}, all);
    add_area(g, "image", {"from_bytes", "from_path", "new", "rgba", "size"}, all);
    add_area(g, "menu",
             {"create_default", "new", "get", "items", "append", "prepend", "insert", "remove", "remove_at", "text",
              "set_text", "is_enabled", "set_enabled", "is_checked", "set_checked", "set_icon", "set_accelerator",
              "popup", "set_as_app_menu", "set_as_window_menu", "set_as_help_menu_for_nsapp",
              "set_as_windows_menu_for_nsapp"},
             all);
    add_area(g, "path",
             {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}, all);
    add_area(g, "resources", {"close"}, all);
    add_area(g, "tray",
             {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
              "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"},
             all);
    add_area(g, "webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}, all);
    add_area(g, "window",
             {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
              "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
              "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title",
              "theme", "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
              "cursor_position", "internal_toggle_maximize"},
             all);
    add_area(g, "window", {"start_dragging"}, all);
    add_area(g, "window", {"set_size"}, {"assistant", "ghost"});
    add_area(g, "window", {"minimize"}, {"assistant"});
    add_area(g, "window", {"start_resize_dragging"}, {"assistant"});
    return g;
}

}  // namespace

std::span<const ResolvedGrant> window_grants() {
    static const std::vector<ResolvedGrant> grants = build_grants();
    return grants;
}

bool is_granted(std::string_view window_label, std::string_view command) {
    for (const auto& g : window_grants()) {
        if (g.command != command) continue;
        return std::find(g.windows.begin(), g.windows.end(), window_label) != g.windows.end();
    }
    return false;
}

}  // namespace vexa::context
