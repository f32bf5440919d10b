// The application object: GTK on the X11 backend, one shared web context
// (one web process for all windows, shared storage), the app scheme, the
// command bridge and the run loop. Create it on the thread that will be the
// UI thread, then call run() there.
//
//   platform::AppOptions options;
//   options.scheme = "my-app";   options.data_dir = ...;
//   options.assets = [&](std::string_view path) { ... };
//   options.commands = [&](const platform::CommandCall& call) { ... };
//   options.info = {"My App", "1.0.0", "org.example.app"};
//   options.framework_commands = {{"plugin:window|start_dragging", {"main"},
//                                  platform::framework::window_start_dragging}};
//   auto app = platform::App::create(std::move(options));
//   return (*app)->run([&] { /* set-up, on the UI thread */ });
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_scheme.hpp"
#include "platform/bridge.hpp"
#include "platform/framework.hpp"
#include "platform/types.hpp"
#include "platform/window.hpp"

namespace platform {

// Whether the web views composite with the GPU. Engine leaves it to the
// engine (which also reads WEBKIT_DISABLE_COMPOSITING_MODE); Off keeps every
// view on the non-accelerated path. Every page reads the policy as
// window.__NATIVE_COMPOSITING__: "engine", "on" or "off".
enum class HardwareAcceleration { Engine, On, Off };

struct AppOptions {
    std::string scheme = "app";      // the app-private scheme's name
    std::string host = "localhost";  // pages live at "<scheme>://<host>/"
    std::string data_dir;            // website data (local storage, IndexedDB); required
    std::string cache_dir;           // defaults to data_dir + "/cache"
    AssetProvider assets;
    CommandHandler commands;  // non-framework commands; absent: every one is unknown
    AppInfo info;             // what the application queries answer
    // The framework commands each window may call, with their handlers
    // (framework.hpp); none when empty.
    std::vector<FrameworkCommand> framework_commands;
    HardwareAcceleration hardware_acceleration = HardwareAcceleration::Engine;  // every web view's
};

enum class RunEventKind { ExitRequested, Exit };

struct RunEvent {
    RunEventKind kind = RunEventKind::Exit;
    int exit_code = 0;
    // ExitRequested only: keep running. A prevented request is dropped.
    void prevent_exit() { prevented_ = true; }
    bool exit_prevented() const { return prevented_; }

private:
    bool prevented_ = false;
};

using RunEventHandler = std::function<void(RunEvent&)>;

class App {
public:
    // Forces the X11 backend and initialises GTK with gtk_init_check, so a
    // missing display is an error value ("cannot open display"), not an exit.
    static Result<std::unique_ptr<App>> create(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the loop on the calling (UI) thread until an exit request goes
    // through; `setup` runs once on the UI thread as the loop starts.
    // Returns the requested exit code. Windows still open are destroyed.
    int run(std::function<void()> setup = {});

    // Any thread. Goes through the ExitRequested event (which may prevent it),
    // then the Exit event, then run() returns `code`.
    void request_exit(int code);
    void on_run_event(RunEventHandler handler);  // before run()

    bool on_ui_thread() const;
    // Any thread. False when the loop has already stopped (the task is dropped).
    bool post(std::function<void()> task);
    // Any thread; runs inline on the UI thread. False when the loop stopped
    // before the task ran.
    bool post_and_wait(std::function<void()> task);

    // UI thread, before the first window. Starts the engine's network and web
    // processes now rather than with the first window, so that window's page
    // does not wait for them: the first window then takes over the view made
    // here (with a blank page of the app's origin) and its process.
    // on_loaded, if given, runs once on the UI thread when that page has
    // loaded, for callers that want the first window to find it there.
    void warm_engine(std::function<void()> on_loaded = {});

    // Windows. create_window returns the handle once the window is built.
    Result<WindowRef> create_window(WindowOptions options);
    std::optional<WindowRef> window(std::string_view label);
    std::vector<std::string> window_labels();

    // Events to every window, or to one. `payload_json` must be JSON text.
    Result<void> emit(std::string_view event, std::string_view payload_json);
    Result<void> emit_to(std::string_view label, std::string_view event, std::string_view payload_json);

    // The default icon for windows created afterwards.
    Result<void> set_default_window_icon(const Image& icon);

    // "<scheme>://<host>" and the URL of an app path.
    std::string app_origin() const;
    std::string app_url(std::string_view path) const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    explicit App(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
