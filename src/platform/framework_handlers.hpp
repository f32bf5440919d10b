// The framework's handlers, one per command it offers the pages. An app's
// command table (framework.hpp) pairs each granted key with one of these.
// Arguments and answers are the framework's page API: JSON objects in, JSON
// values out. Window and webview queries take an optional "label" naming
// another window; the caller's own window is the default.
#pragma once

#include "platform/framework.hpp"

namespace platform::framework {

// Application: name, version, the framework's version, identifier, how the
// program was packaged (null: not from a package), and listeners for
// application-level events (none exist on this platform; they never fire).
CommandReply app_name(const FrameworkCall& call);
CommandReply app_version(const FrameworkCall& call);
CommandReply app_framework_version(const FrameworkCall& call);
CommandReply app_identifier(const FrameworkCall& call);
CommandReply app_bundle_type(const FrameworkCall& call);
CommandReply app_register_listener(const FrameworkCall& call);
CommandReply app_remove_listener(const FrameworkCall& call);

// Events: {event, payload} to every window, {target, event, payload} to one
// (target: a label, or {"label": ...}); listen answers a listener id, as the
// page-side shim delivers every event to its own listeners.
CommandReply event_emit(const FrameworkCall& call);
CommandReply event_emit_to(const FrameworkCall& call);
CommandReply event_listen(const FrameworkCall& call);
CommandReply event_unlisten(const FrameworkCall& call);

// Images as resources of the app: made from RGBA bytes ({rgba, width,
// height}), decoded from file bytes ({bytes}) or a file ({path}); read back
// as RGBA bytes or their size ({rid}); released with resources_close ({rid}).
CommandReply image_new(const FrameworkCall& call);
CommandReply image_from_bytes(const FrameworkCall& call);
CommandReply image_from_path(const FrameworkCall& call);
CommandReply image_rgba(const FrameworkCall& call);
CommandReply image_size(const FrameworkCall& call);
CommandReply resources_close(const FrameworkCall& call);

// Paths: the user's and the app's folders ({directory, path?}), and path text.
CommandReply path_resolve_directory(const FrameworkCall& call);
CommandReply path_resolve(const FrameworkCall& call);
CommandReply path_normalize(const FrameworkCall& call);
CommandReply path_join(const FrameworkCall& call);
CommandReply path_dirname(const FrameworkCall& call);
CommandReply path_extname(const FrameworkCall& call);
CommandReply path_basename(const FrameworkCall& call);
CommandReply path_is_absolute(const FrameworkCall& call);

// Webviews: one per window, filling it.
CommandReply webview_get_all(const FrameworkCall& call);
CommandReply webview_position(const FrameworkCall& call);
CommandReply webview_size(const FrameworkCall& call);
CommandReply webview_toggle_devtools(const FrameworkCall& call);

// Window queries.
CommandReply window_get_all(const FrameworkCall& call);
CommandReply window_scale_factor(const FrameworkCall& call);
CommandReply window_inner_position(const FrameworkCall& call);
CommandReply window_outer_position(const FrameworkCall& call);
CommandReply window_inner_size(const FrameworkCall& call);
CommandReply window_outer_size(const FrameworkCall& call);
CommandReply window_is_fullscreen(const FrameworkCall& call);
CommandReply window_is_minimized(const FrameworkCall& call);
CommandReply window_is_maximized(const FrameworkCall& call);
CommandReply window_is_focused(const FrameworkCall& call);
CommandReply window_is_decorated(const FrameworkCall& call);
CommandReply window_is_resizable(const FrameworkCall& call);
CommandReply window_is_maximizable(const FrameworkCall& call);
CommandReply window_is_minimizable(const FrameworkCall& call);
CommandReply window_is_closable(const FrameworkCall& call);
CommandReply window_is_visible(const FrameworkCall& call);  // an absent other window is not visible
CommandReply window_is_enabled(const FrameworkCall& call);
CommandReply window_is_always_on_top(const FrameworkCall& call);
CommandReply window_title(const FrameworkCall& call);
CommandReply window_theme(const FrameworkCall& call);
CommandReply window_current_monitor(const FrameworkCall& call);
CommandReply window_primary_monitor(const FrameworkCall& call);
CommandReply window_monitor_from_point(const FrameworkCall& call);
CommandReply window_available_monitors(const FrameworkCall& call);
CommandReply window_cursor_position(const FrameworkCall& call);
CommandReply window_toggle_maximize(const FrameworkCall& call);

// Window changes, always of the caller's own window.
CommandReply window_start_dragging(const FrameworkCall& call);
CommandReply window_start_resize_dragging(const FrameworkCall& call);  // {direction}
CommandReply window_set_size(const FrameworkCall& call);               // {width, height}, logical
CommandReply window_minimize(const FrameworkCall& call);

// Menus and trays are built by the embedding program itself on this
// platform; a page asking for one is told so.
CommandReply built_natively(const FrameworkCall& call);

}  // namespace platform::framework
