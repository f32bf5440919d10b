// Windows by label. Each window hosts one web view showing one page of the
// app scheme (or any URL the caller gives), with its own start-up scripts and
// its own script message handler. A WindowRef is a cheap handle: every call
// is carried to the UI thread and its answer awaited, so it may be used from
// any thread; calls on a window that no longer exists fail with
// "window not found: <label>".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/downloads.hpp"
#include "platform/navigation.hpp"
#include "platform/types.hpp"

namespace platform {

class App;

enum class Visibility { Visible, Hidden };

struct WindowOptions {
    std::string label;  // unique; lower-case and hyphens by convention
    std::string url;    // an app path ("/index.html") or an absolute URL
    std::string title;
    Visibility visibility = Visibility::Visible;  // a visible window is also focused once built
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalSize> max_inner_size;
    std::optional<LogicalPosition> position;  // outer top-left corner; none: the system chooses
    bool decorations = true;
    bool transparent = false;  // window and web view
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool resizable = true;
    bool shadow = true;  // only meaningful without decorations
    bool dark_theme = false;
    std::optional<Rgba> background;  // window and web view
    // Run at document start in the top frame of app-origin documents, on every
    // load, after the framework's own bridge shim, in this order.
    std::vector<std::string> startup_scripts;
    // Asked before every navigation and new-window request of this window;
    // without one, only app-origin URLs are allowed.
    NavigationHandler navigation;
    // Where this window's downloads go; without one, every download is refused.
    DownloadHandler downloads;
    // How this window prints; without one, the engine's print dialog opens.
    PrintHandler print;
};

enum class WindowEventKind { Moved, Resized, CloseRequested, Destroyed, Focused, Unfocused };

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Moved;
    PhysicalPosition position;  // Moved: new outer position
    PhysicalSize size;          // Resized: new inner (client) size

    // CloseRequested only: keep the window open.
    void prevent_close() { close_prevented_ = true; }
    bool close_prevented() const { return close_prevented_; }

private:
    bool close_prevented_ = false;
};

class WindowRef;
// Runs on the UI thread; may call any WindowRef operation (also on this window).
using WindowEventHandler = std::function<void(WindowRef& window, WindowEvent& event)>;

enum class ResizeEdge { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

class WindowRef {
public:
    WindowRef(App* app, std::string label) : app_(app), label_(std::move(label)) {}

    const std::string& label() const { return label_; }

    Result<void> show();
    Result<void> hide();
    Result<void> focus();  // raise and give the keyboard focus
    Result<void> destroy();
    Result<void> minimize();
    Result<void> unminimize();
    Result<bool> is_minimized();
    Result<bool> is_visible();

    Result<double> scale_factor();
    Result<PhysicalPosition> inner_position();
    Result<PhysicalPosition> outer_position();
    Result<PhysicalSize> inner_size();
    Result<PhysicalSize> outer_size();
    Result<void> set_size(LogicalSize inner);
    Result<void> set_position(LogicalPosition outer);
    Result<void> set_always_on_top(bool on_top);
    Result<void> set_title(const std::string& title);

    // Begin a window-manager move or resize with the pointer's current state
    // (the last button press on the view).
    Result<void> start_dragging();
    Result<void> start_resize_dragging(ResizeEdge edge);

    // The monitor the window is on, the primary monitor (nullopt when the
    // system names none) and all monitors.
    Result<Monitor> current_monitor();
    Result<std::optional<Monitor>> primary_monitor();
    Result<std::vector<Monitor>> available_monitors();

    // Runs the script in the top frame; fire and forget.
    Result<void> eval(const std::string& script);
    // Runs `function_body` as the body of an async function in the page and
    // calls `done` on the UI thread with the (awaited) return value as JSON
    // text ("null" for undefined), or the page's exception text.
    void evaluate(const std::string& function_body, std::function<void(Result<std::string>)> done);

    // Sends one event to this window only.
    Result<void> emit(std::string_view event, std::string_view payload_json);

    // Adds a handler for this window's events; handlers live as long as the window.
    Result<void> on_event(WindowEventHandler handler);

    Result<void> reload();

private:
    App* app_;
    std::string label_;
};

// Parses "North", "SouthEast", ... (as pages name the edges); nullopt otherwise.
std::optional<ResizeEdge> parse_resize_edge(std::string_view text);

}  // namespace platform
