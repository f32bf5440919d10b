// A small program on the webview framework for the desktop tests: six
// windows on a fixture page bundle, a few commands that exercise the bridge,
// a grant table, a shortcut registry and the automation channel. Tests drive
// it through the automation socket and read what it prints.
//
//   platform_test_host --socket PATH --data DIR [--acceleration on|off]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.hpp"
#include "platform/automation.hpp"
#include "platform/framework_handlers.hpp"
#include "platform/shortcuts.hpp"

namespace {

using nlohmann::json;

// Runs a webview app whose callbacks feed one Host object in main: asset requests, bridge
// commands, shortcut presses and navigation decisions leave their traces there, and later commands
// read them back as JSON. Startup is a chain: the run loop warms the engine, the warm-up callback
// posts the window-building step, and that step creates the windows, then the shortcut registry,
// then the automation server. The line "ready" comes after all of this, so a test should wait for
// it before connecting. Run events are printed as they happen, and a startup failure ends the
// program with code 2, 3 or 4.
constexpr const char* kLabels[] = {"one", "two", "three", "four", "five", "six"};

const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>fixture</title></head>
<body><p id="text">fixture page</p><a id="out" href="http://127.0.0.1:65531/outside">out</a></body></html>
)";

// Like an app with routes of its own, the bundle answers its page for every
// path that names no file; a missing file (".txt") is a 404.
std::optional<platform::Asset> fixture_assets(std::string_view path, std::vector<std::string>& routed) {
    // The windows load "/one.html" to "/six.html", so this branch keeps their own pages out of the
    // routed list.
    if (path.ends_with(".html")) return platform::Asset{kPage, "text/html; charset=utf-8"};
    if (path.ends_with(".js")) return platform::Asset{"export const answer = 42;", "text/javascript; charset=utf-8"};
    if (path == "/data.json") return platform::Asset{R"({"fixture":true})", "application/json"};
    if (path.ends_with(".txt")) return std::nullopt;
    // Recorded just for paths that reach the fallback: "/settings/keys" is added and gets the
    // page, while "/one.html" and "/note.txt" have already returned above.
    routed.emplace_back(path);
    return platform::Asset{kPage, "text/html; charset=utf-8"};
}

// "two" may do every window operation; the others only read and drag.
std::vector<platform::FrameworkCommand> fixture_commands() {
    namespace fw = platform::framework;
    // Repeats the labels of kLabels. A window added there needs its label here too, or it appears
    // in no grant. The "foreign" window that main creates is left out of the table.
    const std::vector<std::string> all = {"one", "two", "three", "four", "five", "six"};
    // An entry pairs a command name with the labels granted it and the handler that serves it.
    return {
        {"plugin:app|name", all, fw::app_name},
        {"plugin:app|version", all, fw::app_version},
        {"plugin:app|identifier", all, fw::app_identifier},
        {std::string(platform::window_command::kStartDragging), all, fw::window_start_dragging},
        {std::string(platform::window_command::kInnerSize), all, fw::window_inner_size},
        {std::string(platform::window_command::kScaleFactor), all, fw::window_scale_factor},
        {std::string(platform::window_command::kIsVisible), all, fw::window_is_visible},
        {std::string(platform::window_command::kSetSize), {"two"}, fw::window_set_size},
        {std::string(platform::window_command::kMinimize), {"two"}, fw::window_minimize},
        {std::string(platform::window_command::kStartResizeDragging), {"two"}, fw::window_start_resize_dragging},
    };
}

// Lives on main's stack and is captured by reference in the framework callbacks, so it has to
// outlast the run loop. There is no lock around its members; the code relies on the callbacks not
// running at the same time.
struct Host {
    // Null until main has created the app. The commands use it unchecked, so it must be set before
    // a page can call one.
    platform::App* app = nullptr;
    std::unique_ptr<platform::GlobalShortcuts> shortcuts;
    json denied = json::array();
    std::vector<std::string> routed;    // paths the bundle answered with its page for want of a file
    std::map<std::string, int> served;  // how often each path was asked of the bundle
    json shortcut_events = json::array();

    // Picks the command by name and answers with JSON text or a plain error message. Lookups use
    // args.value with a default, so a missing argument gives an empty string, null or 0 instead of
    // an exception; that call needs args to be a JSON object.
    platform::CommandReply run(const platform::CommandCall& call) {
        const json args = json::parse(call.args_json);
        // Returns the argument text as received, not a fresh dump, which would sort the keys and
        // hide a change made on the way.
        if (call.command == "echo") return platform::CommandReply::value(std::string(call.args_json));
        // The reply must itself be JSON, so the label is dumped to gain its quotes: one becomes
        // "one".
        if (call.command == "caller") return platform::CommandReply::value(json(call.window_label).dump());
        if (call.command == "fail") return platform::CommandReply::error("deliberate failure");
        // Broken on purpose, to show what a page receives when a handler's value cannot be parsed.
        if (call.command == "bad_value") return platform::CommandReply::value("{not json");
        if (call.command == "broadcast") {
            // A missing payload defaults to a null json value, which dumps as the text null and so
            // is still valid JSON for the event.
            const auto r = app->emit(args.value("event", ""), args.value("payload", json()).dump());
            return r ? platform::CommandReply::null() : platform::CommandReply::error(r.error().message);
        }
        if (call.command == "emit_to") {
            const auto r =
                app->emit_to(args.value("label", ""), args.value("event", ""), args.value("payload", json()).dump());
            return r ? platform::CommandReply::null() : platform::CommandReply::error(r.error().message);
        }
        if (call.command == "denied_navigations") return platform::CommandReply::value(denied.dump());
        if (call.command == "routed_paths") return platform::CommandReply::value(json(routed).dump());
        // Indexing the map inserts a zero for a path not seen before, so the answer is 0 and not
        // an error.
        if (call.command == "served_count")
            return platform::CommandReply::value(json(served[args.value("path", "")]).dump());
        if (call.command == "shortcut_events") return platform::CommandReply::value(shortcut_events.dump());
        if (call.command == "register_shortcut") {
            const std::string text = args.value("accelerator", "");
            // The callback outlives this call and appends through the captured Host. Events gather
            // here until a test asks for them with shortcut_events.
            auto r = shortcuts->register_shortcut(text, [this](const platform::Accelerator& a,
                                                               platform::ShortcutState s) {
                shortcut_events.push_back({{"accelerator", a.text},
                                           {"state", s == platform::ShortcutState::Pressed ? "pressed" : "released"}});
            });
            return r ? platform::CommandReply::null() : platform::CommandReply::error(r.error().message);
        }
        if (call.command == "window_state") {
            auto window = app->window(args.value("label", ""));
            if (!window) return platform::CommandReply::error("no such window");
            // These queries can fail one by one. A failed size or monitor query leaves its key out
            // of the reply, while a failed visibility query reads as false, the same as a hidden
            // window.
            const auto visible = window->is_visible();
            const auto size = window->inner_size();
            const auto monitors = window->available_monitors();
            json out{{"visible", visible && *visible}};
            if (size) out["inner"] = {{"width", size->width}, {"height", size->height}};
            if (monitors) out["monitors"] = monitors->size();
            return platform::CommandReply::value(out.dump());
        }
        if (call.command == "hide") {
            auto window = app->window(args.value("label", ""));
            if (!window) return platform::CommandReply::error("no such window");
            auto r = window->hide();
            return r ? platform::CommandReply::null() : platform::CommandReply::error(r.error().message);
        }
        if (call.command == "quit") {
            app->request_exit(args.value("code", 0));
            return platform::CommandReply::null();
        }
        return platform::CommandReply::error("unknown command: " + std::string(call.command));
    }

    platform::NavigationDecision navigate(const platform::NavigationRequest& request) {
        // The parsed form is tested first because it may be absent, and the scheme and host can't
        // be read then.
        const bool app_url =
            request.parsed && request.parsed->scheme == "fixture-app" && request.parsed->host == "localhost";
        // The "foreign" window starts on about:blank, which has no host and would fail the origin
        // test.
        if (app_url || request.url == "about:blank") return platform::NavigationDecision::Allow;
        denied.push_back({{"label", request.window_label},
                          {"url", request.url},
                          {"kind", request.kind == platform::NavigationKind::NewWindow ? "new-window" : "navigation"}});
        return platform::NavigationDecision::Deny;
    }
};

// Returns the word after the first match of name. The loop stops one short of the end, so a flag
// given last without a value reads as empty, the same as a flag left out.
std::string arg(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string socket_path = arg(argc, argv, "--socket");
    const std::string data_dir = arg(argc, argv, "--data");
    Host host;
    platform::AppOptions options;
    options.scheme = "fixture-app";
    options.data_dir = data_dir;
    // Counted before the lookup, so a path that ends as a 404 is included in served_count.
    options.assets = [&host](std::string_view path) {
        ++host.served[std::string(path)];
        return fixture_assets(path, host.routed);
    };
    options.commands = [&host](const platform::CommandCall& call) { return host.run(call); };
    options.info = {"Fixture App", "1.2.3", "org.example.fixture"};
    options.framework_commands = fixture_commands();
    // Without the flag the framework's default stands. A value other than "on" means Off.
    if (const std::string acceleration = arg(argc, argv, "--acceleration"); !acceleration.empty())
        options.hardware_acceleration =
            acceleration == "on" ? platform::HardwareAcceleration::On : platform::HardwareAcceleration::Off;
    auto created = platform::App::create(std::move(options));
    if (!created) {
        std::fprintf(stderr, "host: %s\n", created.error().message.c_str());
        return 2;
    }
    // A reference into what created owns, so created must stay in scope while app is in use.
    platform::App& app = **created;
    host.app = &app;
    app.on_run_event([](platform::RunEvent& event) {
        std::printf("%s %d\n", event.kind == platform::RunEventKind::ExitRequested ? "exit-requested" : "exit",
                    event.exit_code);
        // Output to a pipe is buffered in blocks; without the flush a waiting test would not see
        // the line in time.
        std::fflush(stdout);
    });

    std::unique_ptr<platform::AutomationServer> automation;
    // As the desktop shell does: the engine is warmed first and the windows
    // come later; here they wait for the warm-up page, so the first window
    // always takes over a view that holds it.
    std::function<void()> create_windows = [&] {
        for (const char* label : kLabels) {
            platform::WindowOptions window;
            window.label = label;
            window.url = std::string("/") + label + ".html";
            window.title = label;
            window.inner_size = {320, 240};
            window.visibility =
                std::strcmp(label, "six") == 0 ? platform::Visibility::Hidden : platform::Visibility::Visible;
            // Records the type of the bridge object at the moment the script runs, so a test can
            // check that the bridge was there first. The listen call depends on that order as
            // well. The label goes in unescaped, which works because kLabels holds plain words.
            window.startup_scripts.push_back(
                "window.__SEEN_AT_START__ = { bridge: typeof window.__NATIVE_BRIDGE__, label: '" + std::string(label) +
                "' };"
                "window.__EVENTS__ = [];"
                "window.__NATIVE_BRIDGE__.listen('test://ping', function (p) { window.__EVENTS__.push(p); });");
            window.navigation = [&host](const platform::NavigationRequest& r) { return host.navigate(r); };
            if (auto made = app.create_window(std::move(window)); !made) {
                std::fprintf(stderr, "host: %s\n", made.error().message.c_str());
                // Asks the run loop to end and returns early, so "ready" is not printed for a
                // half-built set of windows.
                app.request_exit(3);
                return;
            }
        }
        platform::WindowOptions foreign;
        foreign.label = "foreign";
        foreign.url = "about:blank";
        foreign.visibility = platform::Visibility::Hidden;
        foreign.navigation = [&host](const platform::NavigationRequest& r) { return host.navigate(r); };
        (void)app.create_window(std::move(foreign));

        auto shortcuts = platform::GlobalShortcuts::create(app);
        if (shortcuts) host.shortcuts = std::move(*shortcuts);
        // Started last, so a client that gets a connection finds the windows in place.
        auto server = platform::AutomationServer::start(app, socket_path);
        if (!server) {
            std::fprintf(stderr, "host: %s\n", server.error().message.c_str());
            app.request_exit(4);
            return;
        }
        // Moved to main's variable, since the local result ends with this lambda and the server
        // has to keep running.
        automation = std::move(*server);
        std::printf("ready\n");
        std::fflush(stdout);
    };
    // create_windows is captured by reference, so it has to live until run returns. Posting it
    // makes the windows in a later turn of the loop, not inside the warm-up callback.
    const int code = app.run([&] { app.warm_engine([&app, &create_windows] { app.post(create_windows); }); });
    // Server and shortcuts go while the app still exists. This matters for the shortcuts: host is
    // declared before created, so it would otherwise be destroyed after the app.
    automation.reset();
    host.shortcuts.reset();
    return code;
}
