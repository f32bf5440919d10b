// The application's internal state, shared by the framework's own files
// (windows, bridge, tray, shortcuts, automation). Everything here is touched
// on the UI thread only, except the task queue, which has its own lock.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.hpp"
#include "platform/downloads.hpp"
#include "platform/engine_settings_link.hpp"
#include "platform/gobject_ptr.hpp"

namespace platform {

inline constexpr const char* kBridgeHandlerName = "nativeBridge";
// The blank page the first window's view holds before its own; never a
// navigation target of a window.
inline constexpr const char* kSparePagePath = "/.engine-warm-up";

struct WindowState {
    App::Impl* impl = nullptr;
    std::string label;
    GtkWidget* window = nullptr;  // owned by GTK's toplevel list until destroyed
    WebKitWebView* view = nullptr;
    GObjectPtr<WebKitUserContentManager> content_manager;
    NavigationHandler navigation;
    DownloadHandler downloads;
    PrintHandler print;
    std::vector<WindowEventHandler> handlers;
    bool resizable = true;
    std::optional<LogicalSize> min_size, max_size;
    LogicalSize requested_size;
    std::optional<PhysicalPosition> last_position;
    std::optional<PhysicalSize> last_size;
    bool obscured = false;
    // Times the view was kept from going back to the engine's warm-up page.
    int warm_up_returns_refused = 0;
    // The last pointer press on the view: window-manager drags start from it.
    int press_button = 1;
    int press_root_x = 0, press_root_y = 0;
    guint32 press_time = GDK_CURRENT_TIME;
    // The drag in progress over the view: its context and the URIs it
    // carries (asked for while it moves), and whether it was dropped before
    // they arrived.
    GdkDragContext* drag_context = nullptr;
    std::vector<std::string> drag_uris;
    bool drop_waiting = false;
};

// File drops on the view reach the page as paths (file_drops.cpp).
void connect_file_drops(WindowState& state);
// Sends the local paths among `uris` to the window's page; none, nothing sent.
void deliver_file_drop(WindowState& state, const std::vector<std::string>& uris);

// Downloads are asked of the window that started them (downloads.cpp).
void connect_downloads(App::Impl& impl);
// The web view's "print" signal; `data` is its WindowState.
gboolean on_print_request(WebKitWebView* view, WebKitPrintOperation* op, gpointer data);

struct QueuedTask {
    std::function<void()> run;
    // Set when the task ran (true) or was dropped because the loop stopped (false).
    std::shared_ptr<std::promise<bool>> done;
};

struct App::Impl {
    App* self = nullptr;
    AppOptions options;
    std::thread::id ui_thread;
    GObjectPtr<WebKitWebsiteDataManager> data_manager;
    GObjectPtr<WebKitWebContext> context;
    std::map<std::string, std::unique_ptr<WindowState>, std::less<>> windows;
    // The first window's view, made ahead with a blank page of the app's
    // origin so its web process is running when that window is built.
    GObjectPtr<WebKitWebView> spare_view;
    GObjectPtr<WebKitUserContentManager> spare_content;
    std::function<void()> spare_loaded;
    EngineSettingsLink settings_link;
    std::vector<RunEventHandler> run_handlers;
    bool running = false;
    bool exiting = false;
    int exit_code = 0;

    // Framework resources the pages made (images), by resource id, and the
    // counter of framework event listeners.
    std::map<std::uint32_t, Image> images;
    std::uint32_t next_resource_id = 0;
    std::uint64_t next_listener_id = 0;

    std::mutex queue_mutex;
    std::deque<QueuedTask> queue;
    guint drain_source = 0;
    bool stopped = false;

    WindowState* find(std::string_view label);
    void drain_queue();
    void fail_pending_tasks();
    void handle_exit_request(int code);
    void fire_run_event(RunEvent& event);

    // Runs `body` on the UI thread (inline when already there) and returns its
    // result; fails when the loop stopped first.
    template <class T>
    Result<T> on_ui(std::function<Result<T>()> body);
    template <class T>
    Result<T> with_window(std::string_view label, std::function<Result<T>(WindowState&)> body);

    std::string app_origin() const { return options.scheme + "://" + options.host; }
};

Error window_not_found(std::string_view label);
Error app_stopped();

template <class T>
Result<T> App::Impl::on_ui(std::function<Result<T>()> body) {
    if (std::this_thread::get_id() == ui_thread) return body();
    std::optional<Result<T>> out;
    if (!self->post_and_wait([&] { out.emplace(body()); }) || !out) return vexa::fail(app_stopped());
    return std::move(*out);
}

template <class T>
Result<T> App::Impl::with_window(std::string_view label, std::function<Result<T>(WindowState&)> body) {
    std::string owned(label);
    return on_ui<T>([this, owned, &body]() -> Result<T> {
        WindowState* state = find(owned);
        if (!state) return vexa::fail(window_not_found(owned));
        return body(*state);
    });
}

// Implemented in window.cpp.
Result<WindowState*> build_window(App::Impl& impl, WindowOptions options);
std::string run_bridge_message(WindowState& state, JSCValue* message);
void evaluate_in_view(WindowState& state, const std::string& function_body,
                      std::function<void(Result<std::string>)> done);
void dispatch_window_event(WindowState& state, WindowEvent& event);
Monitor monitor_of(GdkMonitor* monitor);

}  // namespace platform
