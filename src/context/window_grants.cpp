/*
 * Builds one fixed table of framework commands, in which a row holds a command key, the window
 * labels allowed to call it and the handler that runs it. The table is filled area by area, with
 * rows open to the whole of kWindowLabels first and the rows narrowed to named labels last. It is
 * built on the first request and then shared as a read-only view. The yes-or-no check searches
 * that same view, so permission and handler come from one row and cannot drift apart.
 */
#include "context/window_grants.hpp"

#include "platform/framework_handlers.hpp"

namespace vexa::context {

namespace {

namespace fw = platform::framework;

using Labels = std::vector<std::string>;

// One command before its area and windows are attached. The name is only a view, which is enough
// here because the rows are written with string literals and add_area copies the text into the
// final key.
struct Command {
    std::string_view name;
    platform::FrameworkHandler run;
};

// Turns an area and its short command names into full rows. For example, area "window" with name
// "set_size" gives the key "plugin:window|set_size". The label list is copied into each row, so a
// temporary list is fine as an argument. Rows are appended without looking for an existing key, so
// a command should be listed under one call only.
void add_area(std::vector<ResolvedGrant>& out, std::string_view area, std::initializer_list<Command> commands,
              const Labels& windows) {
    for (const Command& c : commands)
        out.push_back(ResolvedGrant{"plugin:" + std::string(area) + "|" + std::string(c.name), windows, c.run});
}

// The order of the rows follows the order of these calls. By area they add up to 7 app, 4 event, 5
// image, 22 menu, 8 path, 1 resources, 11 tray, 4 webview and 30 window commands, 92 in total; the
// count stated in the header has to change along with them.
std::vector<ResolvedGrant> build_grants() {
    // Taken from kWindowLabels, so a label added there gains the commands granted to all windows
    // without an edit here.
    const Labels all(std::begin(kWindowLabels), std::end(kWindowLabels));
    std::vector<ResolvedGrant> g;
    add_area(g, "app",
             {{"name", fw::app_name},
              {"version", fw::app_version},
              {"framework_version", fw::app_framework_version},
              {"identifier", fw::app_identifier},
              {"bundle_type", fw::app_bundle_type},
              {"register_listener", fw::app_register_listener},
              {"remove_listener", fw::app_remove_listener}},
             all);
    add_area(g, "event",
             {{"emit", fw::event_emit},
              {"emit_to", fw::event_emit_to},
              {"listen", fw::event_listen},
              {"unlisten", fw::event_unlisten}},
             all);
    add_area(g, "image",
             {{"from_bytes", fw::image_from_bytes},
              {"from_path", fw::image_from_path},
              {"new", fw::image_new},
              {"rgba", fw::image_rgba},
              {"size", fw::image_size}},
             all);
    // The framework's default menu set; menus are built natively here.
    add_area(g, "menu",
             {{"create_default", fw::built_natively},
              {"new", fw::built_natively},
              {"get", fw::built_natively},
              {"items", fw::built_natively},
              {"append", fw::built_natively},
              {"prepend", fw::built_natively},
              {"insert", fw::built_natively},
              {"remove", fw::built_natively},
              {"remove_at", fw::built_natively},
              {"text", fw::built_natively},
              {"set_text", fw::built_natively},
              {"is_enabled", fw::built_natively},
              {"set_enabled", fw::built_natively},
              {"is_checked", fw::built_natively},
              {"set_checked", fw::built_natively},
              {"set_icon", fw::built_natively},
              {"set_accelerator", fw::built_natively},
              {"popup", fw::built_natively},
              {"set_as_app_menu", fw::built_natively},
              {"set_as_window_menu", fw::built_natively},
              {"set_as_help_menu_for_nsapp", fw::built_natively},
              {"set_as_windows_menu_for_nsapp", fw::built_natively}},
             all);
    add_area(g, "path",
             {{"resolve_directory", fw::path_resolve_directory},
              {"resolve", fw::path_resolve},
              {"normalize", fw::path_normalize},
              {"join", fw::path_join},
              {"dirname", fw::path_dirname},
              {"extname", fw::path_extname},
              {"basename", fw::path_basename},
              {"is_absolute", fw::path_is_absolute}},
             all);
    add_area(g, "resources", {{"close", fw::resources_close}}, all);
    // The tray is built natively too.
    add_area(g, "tray",
             {{"new", fw::built_natively},
              {"get_by_id", fw::built_natively},
              {"remove_by_id", fw::built_natively},
              {"set_icon", fw::built_natively},
              {"set_menu", fw::built_natively},
              {"set_tooltip", fw::built_natively},
              {"set_title", fw::built_natively},
              {"set_visible", fw::built_natively},
              {"set_temp_dir_path", fw::built_natively},
              {"set_icon_as_template", fw::built_natively},
              {"set_show_menu_on_left_click", fw::built_natively}},
             all);
    // The text on the left is the name a page calls and need not resemble the handler's name, so
    // renaming a handler leaves the page-side key alone.
    add_area(g, "webview",
             {{"get_all_webviews", fw::webview_get_all},
              {"webview_position", fw::webview_position},
              {"webview_size", fw::webview_size},
              {"internal_toggle_devtools", fw::webview_toggle_devtools}},
             all);
    add_area(g, "window",
             {{"get_all_windows", fw::window_get_all},
              {"scale_factor", fw::window_scale_factor},
              {"inner_position", fw::window_inner_position},
              {"outer_position", fw::window_outer_position},
              {"inner_size", fw::window_inner_size},
              {"outer_size", fw::window_outer_size},
              {"is_fullscreen", fw::window_is_fullscreen},
              {"is_minimized", fw::window_is_minimized},
              {"is_maximized", fw::window_is_maximized},
              {"is_focused", fw::window_is_focused},
              {"is_decorated", fw::window_is_decorated},
              {"is_resizable", fw::window_is_resizable},
              {"is_maximizable", fw::window_is_maximizable},
              {"is_minimizable", fw::window_is_minimizable},
              {"is_closable", fw::window_is_closable},
              {"is_visible", fw::window_is_visible},
              {"is_enabled", fw::window_is_enabled},
              {"is_always_on_top", fw::window_is_always_on_top},
              {"title", fw::window_title},
              {"theme", fw::window_theme},
              {"current_monitor", fw::window_current_monitor},
              {"primary_monitor", fw::window_primary_monitor},
              {"monitor_from_point", fw::window_monitor_from_point},
              {"available_monitors", fw::window_available_monitors},
              {"cursor_position", fw::window_cursor_position},
              {"internal_toggle_maximize", fw::window_toggle_maximize}},
             all);
    // The window area is split over several calls because one call gives all its commands the same
    // labels.
    add_area(g, "window", {{"start_dragging", fw::window_start_dragging}}, all);
    // Only these two labels get this command. They are plain strings that nothing here compares
    // with kWindowLabels, so a misspelt label would compile and simply leave the intended window
    // without the grant.
    add_area(g, "window", {{"set_size", fw::window_set_size}}, {"assistant", "ghost"});
    add_area(g, "window", {{"minimize", fw::window_minimize}}, {"assistant"});
    add_area(g, "window", {{"start_resize_dragging", fw::window_start_resize_dragging}}, {"assistant"});
    return g;
}

}  // namespace

// The static table is built once, even if several threads make the first call together, and is not
// changed afterwards. The returned span therefore stays valid until static objects are destroyed
// at exit.
std::span<const ResolvedGrant> window_grants() {
    static const std::vector<ResolvedGrant> grants = build_grants();
    return grants;
}

// The lookup yields a pointer to the matching row, or null when there is none; only its presence
// matters here.
bool is_granted(std::string_view window_label, std::string_view command) {
    return platform::granted_command(window_grants(), window_label, command) != nullptr;
}

// The values are passed by position, so their order must agree with platform::AppInfo: product
// name, version, identifier.
platform::AppInfo framework_app_info(const Configuration& config) {
    return {config.product_name, config.version_text, config.identifier};
}

}  // namespace vexa::context
