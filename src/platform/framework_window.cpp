// The window and webview commands. They run on the UI thread inside the
// bridge, so they read the window's GTK state directly.
#include <cmath>

#include "platform/app_impl.hpp"
#include "platform/framework_args.hpp"
#include "platform/framework_handlers.hpp"

namespace platform::framework {

using nlohmann::json;

namespace {

// Answers a page's questions about windows, webviews and monitors, and carries out a few window
// changes. Handlers mostly take one of two routes. query finds the WindowState and lets a lambda
// read GTK directly, while ask and own call a WindowRef method and turn its Result into a reply.
// query and ask honour an optional label through target_label; own, like the handlers for
// resizing, acts on the caller's window. The JSON helpers at the top give positions, sizes and
// monitors one shape for the handlers that share them.
json position_json(PhysicalPosition p) { return {{"x", p.x}, {"y", p.y}}; }
json size_json(PhysicalSize s) { return {{"width", s.width}, {"height", s.height}}; }

// A monitor without a name is reported with a null name, not an empty text. The work area repeats
// the position and size shapes one level down.
json monitor_json(const Monitor& m) {
    return {{"name", m.name.empty() ? json(nullptr) : json(m.name)},
            {"position", position_json(m.position)},
            {"size", size_json(m.size)},
            {"workArea", {{"position", position_json(m.work_position)}, {"size", size_json(m.work_size)}}},
            {"scaleFactor", m.scale_factor}};
}

// The window a query is about: {"label": other}, else the caller.
std::string target_label(const FrameworkCall& call) {
    // A label that is missing, null or not a text falls back to the caller. An empty text counts
    // as a label and is looked up as it stands.
    auto other = string_arg(call, "label");
    return other ? *other : std::string(call.window_label);
}

// Runs `read` on the target window's state; the target must exist.
template <class Read>
CommandReply query(const FrameworkCall& call, Read read) {
    if (!call.app) return refuse(call, "the application is not running");
    const std::string label = target_label(call);
    WindowState* state = call.app->impl().find(label);
    // Both pointers are tested here so that the lambdas can use w.window without checks of their
    // own.
    if (!state || !state->window) return CommandReply::error(window_not_found(label).message);
    return answer(read(*state));
}

// A widget has no GdkWindow until it is realized. No flags are set in that case, so the
// fullscreen, minimized and always-on-top queries answer false.
GdkWindowState gdk_state(const WindowState& w) {
    GdkWindow* gdk = gtk_widget_get_window(w.window);
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
}

// GTK's scale factor is a whole number: device pixels for each logical pixel.
int scale_of(const WindowState& w) { return gtk_widget_get_scale_factor(w.window); }

WindowRef ref(const FrameworkCall& call, const std::string& label) { return WindowRef(call.app, label); }

// The method is passed as a member pointer, so one template serves getters that differ only in
// their result type. show turns the value into JSON and runs only on success; a failure answers
// with the Result's own message.
template <class T, class Show>
CommandReply ask(const FrameworkCall& call, Result<T> (WindowRef::*method)(), Show show) {
    if (!call.app) return refuse(call, "the application is not running");
    WindowRef window = ref(call, target_label(call));
    return answer_or_error((window.*method)(), show);
}

// Takes no notice of a label: a page that sends one still acts on its own window. Success answers
// null.
CommandReply own(const FrameworkCall& call, Result<void> (WindowRef::*method)()) {
    if (!call.app) return refuse(call, "the application is not running");
    WindowRef window = ref(call, std::string(call.window_label));
    return answer_or_error((window.*method)());
}

std::optional<double> positive_size(const FrameworkCall& call, const char* key) {
    const auto value = number_arg(call, key);
    // Zero is refused while 100000 itself is accepted. Fractions such as 0.5 pass, as sizes here
    // are logical.
    if (!value || *value <= 0 || *value > 100000) return std::nullopt;
    return value;
}

}  // namespace

CommandReply window_get_all(const FrameworkCall& call) {
    if (!call.app) return refuse(call, "the application is not running");
    return answer(json(call.app->window_labels()));
}

CommandReply window_scale_factor(const FrameworkCall& call) {
    return ask(call, &WindowRef::scale_factor, [](double s) { return json(s); });
}
CommandReply window_inner_position(const FrameworkCall& call) {
    return ask(call, &WindowRef::inner_position, position_json);
}
CommandReply window_outer_position(const FrameworkCall& call) {
    return ask(call, &WindowRef::outer_position, position_json);
}
CommandReply window_inner_size(const FrameworkCall& call) { return ask(call, &WindowRef::inner_size, size_json); }
CommandReply window_outer_size(const FrameworkCall& call) { return ask(call, &WindowRef::outer_size, size_json); }

CommandReply window_is_fullscreen(const FrameworkCall& call) {
    // The mask yields a flag value, so the comparison is what makes the answer a JSON true or
    // false.
    return query(call, [](WindowState& w) { return (gdk_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0; });
}
CommandReply window_is_minimized(const FrameworkCall& call) {
    return query(call, [](WindowState& w) { return (gdk_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0; });
}
CommandReply window_is_maximized(const FrameworkCall& call) {
    // gboolean is an int in GLib; without the comparison the page would get 1 or 0 in place of
    // true or false.
    return query(call, [](WindowState& w) { return gtk_window_is_maximized(GTK_WINDOW(w.window)) != FALSE; });
}
CommandReply window_is_focused(const FrameworkCall& call) {
    return query(call, [](WindowState& w) { return gtk_window_is_active(GTK_WINDOW(w.window)) != FALSE; });
}
CommandReply window_is_decorated(const FrameworkCall& call) {
    return query(call, [](WindowState& w) { return gtk_window_get_decorated(GTK_WINDOW(w.window)) != FALSE; });
}
CommandReply window_is_resizable(const FrameworkCall& call) {
    // Read from the program's own WindowState, not asked of GTK.
    return query(call, [](WindowState& w) { return w.resizable; });
}
// GTK has no separate maximise switch: a window can be maximised when it can
// be resized.
CommandReply window_is_maximizable(const FrameworkCall& call) {
    return query(call, [](WindowState& w) { return w.resizable; });
}
CommandReply window_is_minimizable(const FrameworkCall& call) {
    // The answer is fixed, but going through query keeps an unknown label an error.
    return query(call, [](WindowState&) { return true; });
}
CommandReply window_is_closable(const FrameworkCall& call) {
    return query(call, [](WindowState& w) { return gtk_window_get_deletable(GTK_WINDOW(w.window)) != FALSE; });
}
CommandReply window_is_visible(const FrameworkCall& call) {
    if (!call.app) return refuse(call, "the application is not running");
    // {"label": "<other>"} asks about another window; an absent one is not visible.
    if (const auto other = string_arg(call, "label")) {
        WindowState* target = call.app->impl().find(*other);
        // The tests run left to right, so a missing state or widget answers false before GTK is
        // called. query would have answered an error here.
        return answer(target && target->window && gtk_widget_get_visible(target->window));
    }
    // Without a label the question is about the caller, and a failure in is_visible is passed on
    // as an error.
    return ask(call, &WindowRef::is_visible, [](bool v) { return json(v); });
}
CommandReply window_is_enabled(const FrameworkCall& call) {
    // GTK's word for enabled is sensitive. This reads the widget's own setting.
    return query(call, [](WindowState& w) { return gtk_widget_get_sensitive(w.window) != FALSE; });
}
CommandReply window_is_always_on_top(const FrameworkCall& call) {
    // This is the state the window manager has reported, so it can lag behind a request to keep
    // the window above others.
    return query(call, [](WindowState& w) { return (gdk_state(w) & GDK_WINDOW_STATE_ABOVE) != 0; });
}
CommandReply window_title(const FrameworkCall& call) {
    return query(call, [](WindowState& w) {
        const char* title = gtk_window_get_title(GTK_WINDOW(w.window));
        // GTK owns the title and returns null when none was set. The copy turns that into an empty
        // text.
        return std::string(title ? title : "");
    });
}
CommandReply window_theme(const FrameworkCall& call) {
    return query(call, [](WindowState& w) {
        // g_object_get writes an int-sized gboolean through this pointer, so a C++ bool would be
        // too small. The nullptr at the end closes its argument list.
        gboolean dark = FALSE;
        g_object_get(gtk_widget_get_settings(w.window), "gtk-application-prefer-dark-theme", &dark, nullptr);
        return std::string(dark ? "dark" : "light");
    });
}

CommandReply window_current_monitor(const FrameworkCall& call) {
    return ask(call, &WindowRef::current_monitor, monitor_json);
}
CommandReply window_primary_monitor(const FrameworkCall& call) {
    // The Result can succeed and still hold no monitor, as a display need not have a primary one.
    // That case answers null, while a failed lookup answers an error.
    return ask(call, &WindowRef::primary_monitor,
               [](const std::optional<Monitor>& m) { return m ? monitor_json(*m) : json(nullptr); });
}
CommandReply window_available_monitors(const FrameworkCall& call) {
    return ask(call, &WindowRef::available_monitors, [](const std::vector<Monitor>& all) {
        // Starting from an explicit array makes an empty list answer [] and not null.
        json out = json::array();
        for (const Monitor& m : all) out.push_back(monitor_json(m));
        return out;
    });
}

// {x, y} in physical pixels; null when no monitor holds the point.
CommandReply window_monitor_from_point(const FrameworkCall& call) {
    const auto x = number_arg(call, "x"), y = number_arg(call, "y");
    if (!x || !y) return refuse(call, "x and y must be numbers");
    if (!call.app) return refuse(call, "the application is not running");
    WindowRef window = ref(call, target_label(call));
    const auto all = window.available_monitors();
    if (!all) return CommandReply::error(all.error().message);
    for (const Monitor& m : *all)
        if (*x >= m.position.x && *y >= m.position.y && *x < m.position.x + static_cast<double>(m.size.width) &&
            *y < m.position.y + static_cast<double>(m.size.height))
            return answer(monitor_json(m));
    return CommandReply::null();
}

CommandReply window_cursor_position(const FrameworkCall& call) {
    return query(call, [](WindowState& w) {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        // Each step guards the next, since a display may have no seat and a seat no pointer. The
        // position then stays at 0, 0.
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        int x = 0, y = 0;
        if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
        const int scale = scale_of(w);
        // GDK gives the position in logical pixels, so it is multiplied by the window's scale:
        // 100, 50 at scale 2 becomes 200, 100.
        return json{{"x", x * scale}, {"y", y * scale}};
    });
}

// Goes through query and so accepts a label, unlike window_minimize. A window that cannot be
// resized is left alone and still answers null, so the page sees no difference. Both returns must
// be json because the lambda needs a single return type.
CommandReply window_toggle_maximize(const FrameworkCall& call) {
    return query(call, [](WindowState& w) {
        if (!w.resizable) return json(nullptr);
        if (gtk_window_is_maximized(GTK_WINDOW(w.window))) gtk_window_unmaximize(GTK_WINDOW(w.window));
        else gtk_window_maximize(GTK_WINDOW(w.window));
        return json(nullptr);
    });
}

CommandReply window_start_dragging(const FrameworkCall& call) { return own(call, &WindowRef::start_dragging); }
CommandReply window_minimize(const FrameworkCall& call) { return own(call, &WindowRef::minimize); }

CommandReply window_start_resize_dragging(const FrameworkCall& call) {
    const auto direction = string_arg(call, "direction");
    // The parser runs only when a text was given. A missing direction and an unrecognised one both
    // leave edge empty and end in the same refusal.
    const auto edge = direction ? parse_resize_edge(*direction) : std::nullopt;
    if (!edge) return refuse(call, "unknown resize direction");
    if (!call.app) return refuse(call, "the application is not running");
    return answer_or_error(ref(call, std::string(call.window_label)).start_resize_dragging(*edge));
}

CommandReply window_set_size(const FrameworkCall& call) {
    const auto width = positive_size(call, "width"), height = positive_size(call, "height");
    // Both sides are required; a call cannot change the width alone.
    if (!width || !height) return refuse(call, "width and height must be positive numbers");
    if (!call.app) return refuse(call, "the application is not running");
    return answer_or_error(ref(call, std::string(call.window_label)).set_size({*width, *height}));
}

CommandReply webview_get_all(const FrameworkCall& call) {
    if (!call.app) return refuse(call, "the application is not running");
    json out = json::array();
    // A window holds one webview, which goes by the window's label, so both fields carry the same
    // text.
    for (const std::string& label : call.app->window_labels())
        out.push_back({{"label", label}, {"windowLabel", label}});
    return answer(out);
}

// Each webview fills its window, so it sits at the window's client origin.
CommandReply webview_position(const FrameworkCall& call) {
    // The state is not read, but query still refuses a label that names no window.
    return query(call, [](WindowState&) { return position_json({0, 0}); });
}
// The webview fills its window, so the inner size is also its own, label handling included.
CommandReply webview_size(const FrameworkCall& call) { return window_inner_size(call); }

// Developer tools open only where the build turned them on; elsewhere the
// toggle does nothing, as in a release build.
CommandReply webview_toggle_devtools(const FrameworkCall& call) {
    return query(call, [](WindowState& w) {
        WebKitSettings* settings = webkit_web_view_get_settings(w.view);
        // Answers the same null as a successful toggle, so the page cannot tell that nothing
        // opened.
        if (!settings || !webkit_settings_get_enable_developer_extras(settings)) return json(nullptr);
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(w.view);
        // An open inspector is either attached to the window or, when detached, has a web view of
        // its own. Testing only for attachment would miss one in a separate window and show it
        // again when it should close.
        if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector))
            webkit_web_inspector_close(inspector);
        else webkit_web_inspector_show(inspector);
        return json(nullptr);
    });
}

}  // namespace platform::framework
