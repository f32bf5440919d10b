#include "platform/window.hpp"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/app_impl.hpp"
#include "platform/bridge_protocol.hpp"
#include "platform/engine_settings_link.hpp"
#include "platform/framework.hpp"

namespace platform {
namespace {

using nlohmann::json;

int scale_of(const WindowState& state) { return gtk_widget_get_scale_factor(state.window); }

int to_int(double logical) { return static_cast<int>(std::lround(logical)); }

bool is_app_origin_url(const App::Impl& impl, std::string_view url) {
    const auto parsed = parse_url(url);
    return parsed && parsed->scheme == impl.options.scheme && parsed->host == impl.options.host;
}

NavigationDecision default_navigation(const App::Impl& impl, const NavigationRequest& request) {
    if (is_app_origin_url(impl, request.url)) return NavigationDecision::Allow;
    if (request.url == "about:blank" || request.url == "about:srcdoc") return NavigationDecision::Allow;
    return NavigationDecision::Deny;
}

NavigationDecision decide(WindowState& state, std::string_view url, NavigationKind kind) {
    NavigationRequest request;
    request.window_label = state.label;
    request.url = url;
    request.parsed = parse_url(url);
    request.kind = kind;
    if (!state.navigation) return default_navigation(*state.impl, request);
    try {
        return state.navigation(request);
    } catch (...) {
        return NavigationDecision::Deny;
    }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* state = static_cast<WindowState*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // The first window's view may hold the engine's warm-up page in its
    // history; going back there would show a blank error page.
    if (uri && std::string_view(uri) == state->impl->app_origin() + kSparePagePath) {
        ++state->warm_up_returns_refused;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    const auto verdict =
        decide(*state, uri ? uri : "", new_window ? NavigationKind::NewWindow : NavigationKind::Navigation);
    // New windows are never opened, whatever the hook answered.
    if (new_window || verdict == NavigationDecision::Deny) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (verdict == NavigationDecision::Download) {
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    (void)decide(*state, uri ? uri : "", NavigationKind::NewWindow);
    return nullptr;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    state->press_button = static_cast<int>(event->button);
    state->press_root_x = static_cast<int>(event->x_root);
    state->press_root_y = static_cast<int>(event->y_root);
    state->press_time = event->time;
    return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    const int scale = scale_of(*state);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(state->window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(state->window), &width, &height);
    const PhysicalPosition position{x * scale, y * scale};
    const PhysicalSize size{static_cast<std::uint32_t>(std::max(0, width * scale)),
                            static_cast<std::uint32_t>(std::max(0, height * scale))};
    if (!state->last_position || state->last_position->x != position.x || state->last_position->y != position.y) {
        state->last_position = position;
        WindowEvent event;
        event.kind = WindowEventKind::Moved;
        event.position = position;
        dispatch_window_event(*state, event);
    }
    if (!state->last_size || state->last_size->width != size.width || state->last_size->height != size.height) {
        state->last_size = size;
        WindowEvent event;
        event.kind = WindowEventKind::Resized;
        event.size = size;
        const std::string payload = json{{"width", size.width}, {"height", size.height}}.dump();
        const std::string script = event_dispatch_script(kWindowResizedEvent, payload);
        webkit_web_view_evaluate_javascript(state->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
        dispatch_window_event(*state, event);
    }
    return FALSE;
}

gboolean on_visibility(GtkWidget*, GdkEventVisibility* visibility, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    const bool obscured = visibility->state == GDK_VISIBILITY_FULLY_OBSCURED;
    if (obscured == state->obscured) return FALSE;
    state->obscured = obscured;
    const std::string script = event_dispatch_script(kWindowObscuredEvent, json{{"obscured", obscured}}.dump());
    webkit_web_view_evaluate_javascript(state->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    WindowEvent event;
    event.kind = WindowEventKind::CloseRequested;
    dispatch_window_event(*state, event);
    return event.close_prevented() ? TRUE : FALSE;
}

gboolean on_focus_change(GtkWidget*, GdkEventFocus* focus, gpointer data) {
    WindowEvent event;
    event.kind = focus->in ? WindowEventKind::Focused : WindowEventKind::Unfocused;
    dispatch_window_event(*static_cast<WindowState*>(data), event);
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    App::Impl* impl = state->impl;
    WindowEvent event;
    event.kind = WindowEventKind::Destroyed;
    dispatch_window_event(*state, event);
    state->window = nullptr;
    const auto it = impl->windows.find(state->label);
    if (it != impl->windows.end() && it->second.get() == state) impl->windows.erase(it);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
    const std::string envelope = run_bridge_message(*static_cast<WindowState*>(data), message);
    GObjectPtr<JSCValue> value(jsc_value_new_string(jsc_value_get_context(message), envelope.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
    return TRUE;
}

void apply_size_hints(WindowState& state, LogicalSize current) {
    GdkGeometry geometry{};
    int mask = 0;
    if (!state.resizable) {
        geometry.min_width = geometry.max_width = to_int(current.width);
        geometry.min_height = geometry.max_height = to_int(current.height);
        mask = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
    } else {
        if (state.min_size) {
            geometry.min_width = to_int(state.min_size->width);
            geometry.min_height = to_int(state.min_size->height);
            mask |= GDK_HINT_MIN_SIZE;
        }
        if (state.max_size) {
            geometry.max_width = to_int(state.max_size->width);
            geometry.max_height = to_int(state.max_size->height);
            mask |= GDK_HINT_MAX_SIZE;
        }
    }
    gtk_window_set_geometry_hints(GTK_WINDOW(state.window), nullptr, &geometry, static_cast<GdkWindowHints>(mask));
}

}  // namespace

Monitor monitor_of(GdkMonitor* monitor) {
    Monitor out;
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    if (const char* model = gdk_monitor_get_model(monitor)) out.name = model;
    out.position = {geometry.x * scale, geometry.y * scale};
    out.size = {static_cast<std::uint32_t>(geometry.width * scale),
                static_cast<std::uint32_t>(geometry.height * scale)};
    out.work_position = {work.x * scale, work.y * scale};
    out.work_size = {static_cast<std::uint32_t>(work.width * scale), static_cast<std::uint32_t>(work.height * scale)};
    out.scale_factor = scale;
    return out;
}

namespace {

void js_finished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void(Result<std::string>)>> done(
        static_cast<std::function<void(Result<std::string>)>*>(data));
    GErrorPtr error;
    GObjectPtr<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
    Result<std::string> out = vexa::fail(ErrorKind::Other, "script failed");
    if (!value) {
        out = vexa::fail(ErrorKind::Other, error ? error.message() : "script failed");
    } else if (jsc_value_is_undefined(value.get()) || jsc_value_is_null(value.get())) {
        out = std::string("null");
    } else {
        char* text = jsc_value_to_json(value.get(), 0);
        out = text ? std::string(text) : std::string("null");
        g_free(text);
    }
    try {
        (*done)(std::move(out));
    } catch (...) {
        std::fprintf(stderr, "platform: a script-result callback threw\n");
    }
}

}  // namespace

void dispatch_window_event(WindowState& state, WindowEvent& event) {
    WindowRef ref(state.impl->self, state.label);
    // Copy: a handler may add handlers or destroy the window.
    const auto handlers = state.handlers;
    for (const auto& handler : handlers) {
        try {
            handler(ref, event);
        } catch (...) {
            std::fprintf(stderr, "platform: a window-event handler threw\n");
        }
    }
}

std::string run_bridge_message(WindowState& state, JSCValue* message) {
    App::Impl& impl = *state.impl;
    const char* view_uri = webkit_web_view_get_uri(state.view);
    if (!view_uri || !is_app_origin_url(impl, view_uri))
        return encode_error_envelope("commands are only accepted from the app's own pages");
    if (!jsc_value_is_string(message)) return encode_error_envelope("bridge message must be JSON text");
    char* raw = jsc_value_to_string(message);
    std::string text = raw ? raw : "";
    g_free(raw);
    auto decoded = decode_bridge_message(text);
    if (!decoded) return encode_error_envelope(decoded.error().message);
    const std::string& command = decoded->command;

    CommandReply reply;
    try {
        if (command.starts_with("plugin:")) {
            const FrameworkCommand* entry = granted_command(impl.options.framework_commands, state.label, command);
            if (!entry) return encode_error_envelope(command + " not allowed on window " + state.label);
            const json args = json::parse(decoded->args_json, nullptr, false);  // an object: checked when decoded
            reply = entry->run(FrameworkCall{impl.options.info, impl.self, state.label, command, args});
        } else if (impl.options.commands) {
            reply = impl.options.commands(CommandCall{state.label, command, decoded->args_json});
        } else {
            reply = CommandReply::error("unknown command: " + command);
        }
    } catch (const std::exception& e) {
        reply = CommandReply::error(std::string("command failed: ") + e.what());
    } catch (...) {
        reply = CommandReply::error("command failed");
    }
    return reply.ok ? encode_ok_envelope(reply.text) : encode_error_envelope(reply.text);
}

void evaluate_in_view(WindowState& state, const std::string& function_body,
                      std::function<void(Result<std::string>)> done) {
    auto* callback = new std::function<void(Result<std::string>)>(std::move(done));
    webkit_web_view_call_async_javascript_function(state.view, function_body.c_str(),
                                                   static_cast<gssize>(function_body.size()), nullptr, nullptr, nullptr,
                                                   nullptr, js_finished, callback);
}

namespace {

void apply_acceleration_policy(const App::Impl& impl, WebKitWebView* view) {
    if (impl.options.hardware_acceleration == HardwareAcceleration::Engine) return;
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     impl.options.hardware_acceleration == HardwareAcceleration::On
                                                         ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                         : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// Tells the pages how their view paints, as window.__NATIVE_COMPOSITING__
// ("on", "off" or "engine"): without compositing every change repaints on the
// CPU whatever lies over it, so a page may pace its decorative motion there.
std::string compositing_flag_script(HardwareAcceleration policy) {
    const char* value = policy == HardwareAcceleration::On    ? "on"
                        : policy == HardwareAcceleration::Off ? "off"
                                                              : "engine";
    return std::string(R"(Object.defineProperty(window, "__NATIVE_COMPOSITING__", {value: ")") + value +
           R"(", writable: false, enumerable: false, configurable: false});)";
}

}  // namespace

void App::warm_engine(std::function<void()> on_loaded) {
    if (!on_ui_thread() || !impl_->windows.empty() || impl_->spare_view) return;
    impl_->spare_loaded = std::move(on_loaded);
    impl_->spare_content.reset(webkit_user_content_manager_new());
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->context.get(),
                                              "user-content-manager", impl_->spare_content.get(), nullptr));
    impl_->spare_view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    apply_acceleration_policy(*impl_, view);
    if (impl_->spare_loaded) {
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                             auto& impl = *static_cast<App::Impl*>(data);
                             if (event != WEBKIT_LOAD_FINISHED || !impl.spare_loaded) return;
                             std::exchange(impl.spare_loaded, {})();
                         }),
                         impl_.get());
    }
    // A page of the app's own origin: the first window's page then follows it
    // into the same process (about:blank starts none; another origin would be
    // swapped out). The address answers 404; nothing shows it.
    webkit_web_view_load_uri(view, (impl_->app_origin() + kSparePagePath).c_str());
    link_engine_settings(impl_->context.get(), impl_->settings_link);
}

Result<WindowState*> build_window(App::Impl& impl, WindowOptions options) {
    if (options.label.empty()) return vexa::fail(ErrorKind::InvalidInput, "a window needs a label");
    if (impl.find(options.label)) return vexa::fail(ErrorKind::InvalidInput, "window already exists: " + options.label);
    if (!(options.inner_size.width > 0 && options.inner_size.height > 0))
        return vexa::fail(ErrorKind::InvalidInput, "window size must be positive");

    auto state = std::make_unique<WindowState>();
    state->impl = &impl;
    state->label = options.label;
    state->navigation = std::move(options.navigation);
    state->downloads = std::move(options.downloads);
    state->print = std::move(options.print);
    state->resizable = options.resizable;
    state->min_size = options.min_inner_size;
    state->max_size = options.max_inner_size;
    state->requested_size = options.inner_size;

    // Per-window content manager: its own shim, start-up scripts and handler.
    // The first window takes over the view made ahead by warm_engine.
    const bool takes_spare = impl.windows.empty() && impl.spare_view;
    state->content_manager = takes_spare ? std::move(impl.spare_content)
                                         : GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    WebKitUserContentManager* ucm = state->content_manager.get();
    const std::vector<std::string> granted = granted_keys(impl.options.framework_commands, options.label);
    const std::string allow = impl.app_origin() + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    std::vector<std::string> scripts;
    scripts.push_back(bridge_shim_script(options.label, granted, kBridgeHandlerName));
    scripts.push_back(compositing_flag_script(impl.options.hardware_acceleration));
    for (auto& s : options.startup_scripts) scripts.push_back(std::move(s));
    for (const auto& source : scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kBridgeHandlerName, nullptr);
    g_signal_connect(ucm, (std::string("script-message-with-reply-received::") + kBridgeHandlerName).c_str(),
                     G_CALLBACK(on_script_message), state.get());

    // Related views share one web process; each keeps its own content manager.
    WebKitWebView* related = impl.windows.empty() ? nullptr : impl.windows.begin()->second->view;
    GObject* view_object = takes_spare ? G_OBJECT(impl.spare_view.release())
                           : related   ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                               "user-content-manager", ucm, nullptr))
                                       : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl.context.get(),
                                                               "user-content-manager", ucm, nullptr));
    state->view = WEBKIT_WEB_VIEW(view_object);
    apply_acceleration_policy(impl, state->view);
    link_engine_settings(impl.context.get(), impl.settings_link);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    state->window = window;
    gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), to_int(options.inner_size.width),
                                to_int(options.inner_size.height));
    gtk_window_set_decorated(GTK_WINDOW(window), options.decorations);
    gtk_window_set_keep_above(GTK_WINDOW(window), options.always_on_top);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), options.skip_taskbar);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), options.skip_taskbar);
    apply_size_hints(*state, options.inner_size);
    if (options.position) gtk_window_move(GTK_WINDOW(window), to_int(options.position->x), to_int(options.position->y));
    if (options.dark_theme)
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    if (options.transparent) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
            gtk_widget_set_visual(window, visual);
        gtk_widget_set_app_paintable(window, TRUE);
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(state->view, &clear);
    } else if (options.background) {
        const auto& c = *options.background;
        const GdkRGBA colour{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
        webkit_web_view_set_background_color(state->view, &colour);
        GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
        char rule[128];
        std::snprintf(rule, sizeof rule, "window { background-color: rgba(%d,%d,%d,%.3f); }", c.red, c.green, c.blue,
                      c.alpha / 255.0);
        gtk_css_provider_load_from_data(css.get(), rule, -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(state->view));
    if (takes_spare) g_object_unref(state->view);  // the window holds it now, as it holds a new view

    WindowState* raw = state.get();
    g_signal_connect(state->view, "decide-policy", G_CALLBACK(on_decide_policy), raw);
    g_signal_connect(state->view, "create", G_CALLBACK(on_create), raw);
    g_signal_connect(state->view, "print", G_CALLBACK(on_print_request), raw);
    g_signal_connect(state->view, "button-press-event", G_CALLBACK(on_button_press), raw);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), raw);
    gtk_widget_add_events(window, GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect(window, "visibility-notify-event", G_CALLBACK(on_visibility), raw);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), raw);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_change), raw);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_change), raw);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), raw);
    connect_file_drops(*raw);

    impl.windows.emplace(options.label, std::move(state));

    const std::string url = options.url.find("://") != std::string::npos || options.url.starts_with("about:")
                                ? options.url
                                : impl.self->app_url(options.url);
    webkit_web_view_load_uri(raw->view, url.c_str());
    gtk_widget_show(GTK_WIDGET(raw->view));
    if (options.visibility == Visibility::Visible) {
        gtk_widget_show(window);
        gtk_window_present(GTK_WINDOW(window));
    }
    return raw;
}

std::optional<ResizeEdge> parse_resize_edge(std::string_view text) {
    static constexpr std::pair<std::string_view, ResizeEdge> kEdges[] = {
        {"North", ResizeEdge::North},         {"South", ResizeEdge::South},
        {"East", ResizeEdge::East},           {"West", ResizeEdge::West},
        {"NorthEast", ResizeEdge::NorthEast}, {"NorthWest", ResizeEdge::NorthWest},
        {"SouthEast", ResizeEdge::SouthEast}, {"SouthWest", ResizeEdge::SouthWest},
    };
    for (const auto& [name, edge] : kEdges)
        if (text == name) return edge;
    return std::nullopt;
}

// ---- WindowRef: each call carried to the UI thread ----

namespace {
GdkWindowEdge gdk_edge(ResizeEdge edge) {
    switch (edge) {
        case ResizeEdge::North: return GDK_WINDOW_EDGE_NORTH;
        case ResizeEdge::South: return GDK_WINDOW_EDGE_SOUTH;
        case ResizeEdge::East: return GDK_WINDOW_EDGE_EAST;
        case ResizeEdge::West: return GDK_WINDOW_EDGE_WEST;
        case ResizeEdge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
        case ResizeEdge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
        case ResizeEdge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
        case ResizeEdge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    }
    return GDK_WINDOW_EDGE_SOUTH_EAST;
}
}  // namespace

#define WITH_WINDOW(T) app_->impl().with_window<T>(label_, [&](WindowState & w) -> Result<T>

Result<void> WindowRef::show() {
    return WITH_WINDOW(void) {
        gtk_widget_show(w.window);
        return vexa::ok();
    });
}

Result<void> WindowRef::hide() {
    return WITH_WINDOW(void) {
        gtk_widget_hide(w.window);
        return vexa::ok();
    });
}

Result<void> WindowRef::focus() {
    return WITH_WINDOW(void) {
        gtk_window_present_with_time(GTK_WINDOW(w.window), GDK_CURRENT_TIME);
        gtk_widget_grab_focus(GTK_WIDGET(w.view));
        return vexa::ok();
    });
}

Result<void> WindowRef::destroy() {
    return WITH_WINDOW(void) {
        gtk_widget_destroy(w.window);  // the destroy handler forgets the window
        return vexa::ok();
    });
}

Result<void> WindowRef::minimize() {
    return WITH_WINDOW(void) {
        gtk_window_iconify(GTK_WINDOW(w.window));
        return vexa::ok();
    });
}

Result<void> WindowRef::unminimize() {
    return WITH_WINDOW(void) {
        gtk_window_deiconify(GTK_WINDOW(w.window));
        return vexa::ok();
    });
}

Result<bool> WindowRef::is_minimized() {
    return WITH_WINDOW(bool) {
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    });
}

Result<bool> WindowRef::is_visible() {
    return WITH_WINDOW(bool) { return gtk_widget_get_visible(w.window) != FALSE; });
}

Result<double> WindowRef::scale_factor() {
    return WITH_WINDOW(double) { return static_cast<double>(scale_of(w)); });
}

Result<PhysicalPosition> WindowRef::inner_position() {
    return WITH_WINDOW(PhysicalPosition) {
        const int scale = scale_of(w);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        int x = 0, y = 0;
        if (gdk) gdk_window_get_origin(gdk, &x, &y);
        else gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
        return PhysicalPosition{x * scale, y * scale};
    });
}

Result<PhysicalPosition> WindowRef::outer_position() {
    return WITH_WINDOW(PhysicalPosition) {
        const int scale = scale_of(w);
        int x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
        return PhysicalPosition{x * scale, y * scale};
    });
}

Result<PhysicalSize> WindowRef::inner_size() {
    return WITH_WINDOW(PhysicalSize) {
        const int scale = scale_of(w);
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
        return PhysicalSize{static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)};
    });
}

Result<PhysicalSize> WindowRef::outer_size() {
    return WITH_WINDOW(PhysicalSize) {
        const int scale = scale_of(w);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        GdkRectangle frame{};
        if (gdk && gtk_widget_get_mapped(w.window)) {
            gdk_window_get_frame_extents(gdk, &frame);
        } else {
            gtk_window_get_size(GTK_WINDOW(w.window), &frame.width, &frame.height);
        }
        return PhysicalSize{static_cast<std::uint32_t>(frame.width * scale),
                            static_cast<std::uint32_t>(frame.height * scale)};
    });
}

Result<void> WindowRef::set_size(LogicalSize inner) {
    if (!(inner.width > 0 && inner.height > 0) || !std::isfinite(inner.width) || !std::isfinite(inner.height))
        return vexa::fail(ErrorKind::InvalidInput, "window size must be positive");
    return WITH_WINDOW(void) {
        w.requested_size = inner;
        apply_size_hints(w, inner);
        gtk_window_resize(GTK_WINDOW(w.window), to_int(inner.width), to_int(inner.height));
        return vexa::ok();
    });
}

Result<void> WindowRef::set_position(LogicalPosition outer) {
    if (!std::isfinite(outer.x) || !std::isfinite(outer.y))
        return vexa::fail(ErrorKind::InvalidInput, "window position must be finite");
    return WITH_WINDOW(void) {
        gtk_window_move(GTK_WINDOW(w.window), to_int(outer.x), to_int(outer.y));
        return vexa::ok();
    });
}

Result<void> WindowRef::set_always_on_top(bool on_top) {
    return WITH_WINDOW(void) {
        gtk_window_set_keep_above(GTK_WINDOW(w.window), on_top);
        return vexa::ok();
    });
}

Result<void> WindowRef::set_title(const std::string& title) {
    return WITH_WINDOW(void) {
        gtk_window_set_title(GTK_WINDOW(w.window), title.c_str());
        return vexa::ok();
    });
}

Result<void> WindowRef::start_dragging() {
    return WITH_WINDOW(void) {
        if (!gtk_widget_get_visible(w.window)) return vexa::fail(ErrorKind::Other, "the window is not visible");
        gtk_window_begin_move_drag(GTK_WINDOW(w.window), w.press_button, w.press_root_x, w.press_root_y, w.press_time);
        return vexa::ok();
    });
}

Result<void> WindowRef::start_resize_dragging(ResizeEdge edge) {
    return WITH_WINDOW(void) {
        if (!gtk_widget_get_visible(w.window)) return vexa::fail(ErrorKind::Other, "the window is not visible");
        gtk_window_begin_resize_drag(GTK_WINDOW(w.window), gdk_edge(edge), w.press_button, w.press_root_x,
                                     w.press_root_y, w.press_time);
        return vexa::ok();
    });
}

Result<Monitor> WindowRef::current_monitor() {
    return WITH_WINDOW(Monitor) {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        GdkMonitor* monitor = nullptr;
        if (gdk) {
            monitor = gdk_display_get_monitor_at_window(display, gdk);
        } else {
            int x = 0, y = 0;
            gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
            monitor = gdk_display_get_monitor_at_point(display, x, y);
        }
        if (!monitor) return vexa::fail(ErrorKind::Other, "no monitor found for the window");
        return monitor_of(monitor);
    });
}

Result<std::optional<Monitor>> WindowRef::primary_monitor() {
    return WITH_WINDOW(std::optional<Monitor>) {
        GdkMonitor* monitor = gdk_display_get_primary_monitor(gtk_widget_get_display(w.window));
        if (!monitor) return std::optional<Monitor>{};
        return std::optional<Monitor>(monitor_of(monitor));
    });
}

Result<std::vector<Monitor>> WindowRef::available_monitors() {
    return WITH_WINDOW(std::vector<Monitor>) {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        std::vector<Monitor> out;
        const int count = gdk_display_get_n_monitors(display);
        for (int i = 0; i < count; ++i)
            if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) out.push_back(monitor_of(monitor));
        return out;
    });
}

Result<void> WindowRef::eval(const std::string& script) {
    return WITH_WINDOW(void) {
        webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        return vexa::ok();
    });
}

void WindowRef::evaluate(const std::string& function_body, std::function<void(Result<std::string>)> done) {
    auto started = WITH_WINDOW(void) {
        evaluate_in_view(w, function_body, std::move(done));
        return vexa::ok();
    });
    if (!started && done) done(vexa::fail(started.take_error()));
}

Result<void> WindowRef::emit(std::string_view event, std::string_view payload_json) {
    if (!json::accept(payload_json.begin(), payload_json.end()))
        return vexa::fail(ErrorKind::InvalidInput, "event payload is not valid JSON");
    const std::string script = event_dispatch_script(event, payload_json);
    return eval(script);
}

Result<void> WindowRef::on_event(WindowEventHandler handler) {
    return WITH_WINDOW(void) {
        w.handlers.push_back(std::move(handler));
        return vexa::ok();
    });
}

Result<void> WindowRef::reload() {
    return WITH_WINDOW(void) {
        webkit_web_view_reload(w.view);
        return vexa::ok();
    });
}

#undef WITH_WINDOW

}  // namespace platform
