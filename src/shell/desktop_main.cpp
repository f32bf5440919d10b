#include "shell/desktop_main.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "app_state/api_base_state.hpp"
#include "app_state/launcher_log_sink.hpp"
#include "app_state/process_flags.hpp"
#include "context/app_context.hpp"
#include "context/identity.hpp"
#include "context/window_grants.hpp"
#include "platform/app.hpp"
#include "platform/graphics_stack.hpp"
#include "prefs/display_prefs.hpp"
#include "shell/backend_supervision.hpp"
#include "shell/build_hooks.hpp"
#include "shell/data_dir.hpp"
#include "shell/exit_handling.hpp"
#include "shell/focus.hpp"
#include "shell/launcher_log.hpp"
#include "shell/quit_signals.hpp"
#include "shell/sentinel.hpp"
#include "shell/shell_state.hpp"
#include "shell/startup.hpp"
#include "shell/threads.hpp"
#include "shell/web_acceleration.hpp"
#include "support/environment.hpp"

namespace vexa::shell {

namespace {

constexpr std::size_t kContextThreadStack = 8u << 20;

void write_stderr(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Page events to every window. The framework carries an emission from any
// thread to the UI thread.
class AppEvents : public prefs::EventSink {
public:
    explicit AppEvents(platform::App& app) : app_(app) {}
    Result<void> emit(std::string_view event, std::string_view payload_json) override {
        return app_.emit(event, payload_json);
    }

private:
    platform::App& app_;
};

// The worker's window on the rest of the process.
class DesktopStartupHost : public StartupHost {
public:
    DesktopStartupHost(platform::App& app, BackendSupervision& backend, StartupSteps& steps, std::string identifier)
        : app_(app), backend_(backend), steps_(steps), identifier_(std::move(identifier)) {}

    BackendLaunchOutcome launch_backend_and_wait_healthy() override { return backend_.launch_and_wait_healthy(); }
    void store_api_base(const std::string& api_base) override { app_state::api_base_state().set(api_base); }
    Result<void> post_to_ui(std::function<void()> task) override {
        if (!app_.post(std::move(task))) return fail(ErrorKind::Other, "the run loop has stopped");
        return ok();
    }
    void request_exit(int code) override { app_.request_exit(code); }
    void stop_recorded_backend() override { backend_.stop_recorded_backend(); }
    UniqueFd take_instance_listener() override { return instance_listener_state().take(); }
    Result<void> start_listener_thread(UniqueFd listener) override {
        auto owned = std::make_shared<UniqueFd>(std::move(listener));
        return spawn_detached_thread("", 0, [this, owned] {
            instance_listener_loop(std::move(*owned), [this] {
                focus_primary_surface(app_, steps_, [this] {
                    AppEvents events(app_);
                    if (auto dir = ensure_app_data_dir(identifier_))
                        prefs::broadcast_stored_cockpit_prefs(*dir, events);
                });
            });
        });
    }
    bool quitting() override { return app_state::is_set(app_state::APP_QUITTING); }
    void mark_startup_failed() override { (void)app_state::raise_flag(app_state::STARTUP_FAILED); }
    void pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
    void log(std::string_view message) override { app_state::launcher_log(message); }
    void write_stderr(std::string_view line) override { shell::write_stderr(line); }

private:
    platform::App& app_;
    BackendSupervision& backend_;
    StartupSteps& steps_;
    std::string identifier_;
};

// The context is built off the main thread with a large stack; an exception
// escaping the build is the fatal error that ends the process with 101.
std::optional<context::ApplicationContext> build_context_on_large_stack(context::EmbeddedAssets bundle,
                                                                        std::string_view identifier) {
    std::optional<context::ApplicationContext> built;
    std::string failure;
    auto started = run_on_joined_thread("vexa-context", kContextThreadStack, [&] {
        try {
            built = context::build_app_context(std::move(bundle), identifier);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown error";
        }
    });
    if (!started) {
        write_stderr("[vexa-desktop] unable to create thread with 8MiB stack\n");
        std::fflush(stdout);
        std::_Exit(1);
    }
    if (!built)
        write_stderr("[vexa-desktop] the generated application context failed during creation: " + failure + "\n");
    return built;
}

platform::AssetProvider asset_provider(const context::EmbeddedAssets& assets) {
    return [&assets](std::string_view path) -> std::optional<platform::Asset> {
        auto found = assets.lookup(path);
        if (!found || !*found) return std::nullopt;
        return platform::Asset{std::move((*found)->bytes), std::move((*found)->media_type)};
    };
}

}  // namespace

int desktop_main(context::EmbeddedAssets bundle, std::string_view identifier_in, DesktopWiring wiring) {
    auto ctx = build_context_on_large_stack(std::move(bundle), identifier_in);
    if (!ctx) return 101;
    const std::string identifier = ctx->config.identifier;

    // The sentinel comes before anything graphical, so a second launch needs
    // no display and opens nothing.
    const std::uint16_t port = context::sentinel_port_for(identifier);
    auto listener = bind_sentinel(port);
    if (!listener) {
        const auto handed = hand_off_focus(port);
        write_stderr(hand_off_report(port, handed));
        return 0;
    }
    instance_listener_state().put(std::move(*listener));
    app_state::set_launcher_log_sink(
        [identifier](std::string_view message) { append_launcher_log(identifier, message); });

    auto data_dir = ensure_app_data_dir(identifier);
    if (!data_dir) {
        write_stderr("[vexa-desktop] error while building Vexa desktop shell: " + data_dir.error().message + "\n");
        return 1;
    }
    platform::App* app_ptr = nullptr;
    platform::AppOptions options;
    options.scheme = "vexa-app";
    options.host = "localhost";
    options.data_dir = *data_dir + "/webview";
    options.assets = asset_provider(ctx->assets);
    if (wiring.commands) options.commands = wiring.commands(app_ptr);
    options.info = context::framework_app_info(ctx->config);
    const auto grants = context::window_grants();
    options.framework_commands.assign(grants.begin(), grants.end());
    const WebAcceleration acceleration = choose_web_acceleration(environment_value, platform::probe_gl_stack);
    options.hardware_acceleration = acceleration.policy;
    auto created = platform::App::create(std::move(options));
    if (!created) {
        write_stderr("[vexa-desktop] error while building Vexa desktop shell: " + created.error().message + "\n");
        return 1;
    }
    platform::App& app = **created;
    app_ptr = &app;
    const auto& icon = ctx->default_icon;
    if (!icon.rgba.empty()) (void)app.set_default_window_icon(platform::Image{icon.width, icon.height, icon.rgba});

    BackendSupervision& backend = *wiring.backend;
    app.on_run_event([&backend](platform::RunEvent&) { handle_run_loop_ending(app_state::APP_QUITTING, backend); });
    if (auto signals = install_quit_signals([&app] { app.request_exit(0); }); !signals)
        write_stderr("[vexa-desktop] quit signals are not handled: " + signals.error().message + "\n");

    std::unique_ptr<StartupSteps> steps = wiring.startup_steps(app);
    DesktopStartupHost host(app, backend, *steps, identifier);
    const int run_code = app.run([&] {
        // The web and network processes start while the backend does; the
        // main window comes only once the backend is healthy. The worker is
        // started first: making the first web view holds this thread for
        // tens of milliseconds, which the backend's launch need not wait
        // for (the worker's first step on this thread is queued behind it).
        start_build_specific_services(app);
        auto setup = run_shell_setup(identifier, [&] {
            return spawn_detached_thread("vexa-startup", 0, [&host, &steps] { run_desktop_startup(host, *steps); });
        });
        app.warm_engine();
        app_state::launcher_log(acceleration.log_line);
        if (!setup) {
            write_stderr("[vexa-desktop] app setup failed: " + setup.error().message + "\n");
            app.request_exit(1);
        }
    });
    // The process ends here, without unwinding: the start-up worker and the
    // listener thread may still hold the app, the steps and the states, so
    // nothing of them may be destroyed under their feet.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(final_exit_code(run_code));
}

}  // namespace vexa::shell
