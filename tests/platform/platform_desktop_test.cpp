// The framework on a real display: a host program with six windows driven
// through the automation channel, global shortcuts through xdotool, and
// notifications to a fake notification server.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "platform/automation.hpp"
#include "platform/desktop_wrap.hpp"
#include "platform/engine_environment.hpp"
#include "platform/notifications.hpp"
#include "platform/other_x_client.hpp"
#include "platform/test_process.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform_test::TestProcess;

constexpr const char* kLabels[] = {"one", "two", "three", "four", "five", "six"};

std::string temp_dir(const char* stem) { return vexa::test::make_temp_folder(stem); }

// The desktop's own settings file, as GTK reads it from the user's config folder.
void write_gtk_settings(const std::string& config_home, const std::string& settings) {
    std::filesystem::create_directories(config_home + "/gtk-3.0");
    std::ofstream(config_home + "/gtk-3.0/settings.ini") << "[Settings]\n" << settings << "\n";
}

std::string proc_path(pid_t pid, const char* entry) { return "/proc/" + std::to_string(pid) + "/" + entry; }

// The engine's web processes among the host's children (any thread may have started one).
std::vector<pid_t> web_processes_of(pid_t host) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(proc_path(host, "task"), ec)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            std::ifstream comm(proc_path(child, "comm"));
            std::string name;
            std::getline(comm, name);
            if (name.starts_with("WebKitWebProces")) out.push_back(child);
        }
    }
    return out;
}

std::map<std::string, std::string> environment_of(pid_t pid) {
    std::ifstream in(proc_path(pid, "environ"), std::ios::binary);
    std::map<std::string, std::string> out;
    for (std::string entry; std::getline(in, entry, '\0');)
        if (const auto equals = entry.find('='); equals != std::string::npos)
            out.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    return out;
}

// The GL driver objects a process has mapped: Mesa's drivers and the shader
// compiler its software rasterizer brings with it.
std::vector<std::string> gl_driver_mappings(pid_t pid) {
    std::ifstream in(proc_path(pid, "maps"));
    std::set<std::string> found;
    for (std::string line; std::getline(in, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        for (const char* part : {"_dri.so", "libgallium", "libLLVM"})
            if (path.find(part) != std::string::npos) found.insert(path);
    }
    return {found.begin(), found.end()};
}

constexpr const char* kRenderNodeVariable = "WEBKIT_WEB_RENDER_DEVICE_FILE";
constexpr const char* kDmabufVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

class Host {
public:
    explicit Host(std::vector<std::string> extra_args = {}, std::string gtk_settings = {},
                  std::vector<std::string> extra_env = {})
        : dir_(temp_dir("platform-host")), socket_(dir_ + "/automation.sock") {
        if (!gtk_settings.empty()) write_gtk_settings(dir_ + "/config", gtk_settings);
        std::vector<std::string> argv{VEXA_BINARY_DIR "/tests/platform/platform_test_host", "--socket", socket_,
                                      "--data", dir_ + "/data"};
        argv.insert(argv.end(), extra_args.begin(), extra_args.end());
        std::vector<std::string> env{"HOME=" + dir_, "XDG_CONFIG_HOME=" + dir_ + "/config",
                                     "XDG_DATA_HOME=" + dir_ + "/share", "XDG_CACHE_HOME=" + dir_ + "/cache"};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        process_ = std::make_unique<TestProcess>(std::move(argv), std::move(env));
    }
    ~Host() { std::filesystem::remove_all(dir_); }

    // Waits for "ready" and for every page to finish loading.
    bool start() {
        const auto line = process_->read_line(60s);
        if (line != "ready") return false;
        for (const char* label : kLabels) {
            bool loaded = false;
            for (int i = 0; i < 300 && !loaded; ++i) {
                const auto state = eval(label, "return document.readyState");
                loaded = state && *state == "\"complete\"";
                if (!loaded) std::this_thread::sleep_for(100ms);
            }
            if (!loaded) return false;
        }
        return true;
    }

    vexa::Result<std::string> eval(std::string_view label, std::string_view script) {
        return platform::automation_eval(socket_, label, script);
    }
    json eval_json(std::string_view label, std::string_view script) {
        const auto result = eval(label, script);
        EXPECT_TRUE(result) << (result ? "" : result.error().message) << " for: " << script;
        return result ? json::parse(*result) : json();
    }
    // Polls a script until it answers `expected` or 10 s pass; returns the last answer.
    json eval_until(std::string_view label, std::string_view script, const json& expected) {
        json last;
        for (int i = 0; i < 100; ++i) {
            last = eval_json(label, script);
            if (last == expected) break;
            std::this_thread::sleep_for(100ms);
        }
        return last;
    }
    TestProcess& process() { return *process_; }
    const std::string& socket() const { return socket_; }

private:
    std::string dir_;
    std::string socket_;
    std::unique_ptr<TestProcess> process_;
};

class PlatformDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host_ = new Host();
        ASSERT_TRUE(host_->start()) << "the test host did not come up";
    }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
    }
    static Host* host_;
};
Host* PlatformDesktop::host_ = nullptr;

TEST_F(PlatformDesktop, PagesSeeTheirInjectedGlobals) {
    for (const char* label : kLabels) {
        const json seen = host_->eval_json(label, "return window.__SEEN_AT_START__");
        EXPECT_EQ(seen, (json{{"bridge", "object"}, {"label", label}})) << label;
        EXPECT_EQ(host_->eval_json(label, "return window.__NATIVE_BRIDGE__.window.label"), label);
        // The host leaves compositing to the engine, and a page cannot change what it was told.
        EXPECT_EQ(
            host_->eval_json(
                label,
                "try { window.__NATIVE_COMPOSITING__ = 'off'; } catch (e) {} return window.__NATIVE_COMPOSITING__"),
            "engine")
            << label;
    }
    EXPECT_EQ(host_->eval_json("one", "return typeof window.__NATIVE_BRIDGE__.invoke"), "function");
    EXPECT_EQ(host_->eval_json("one", "return window.isSecureContext && !!crypto.subtle"), true);
}

TEST_F(PlatformDesktop, CommandsAnswerWithTheirValueOrTheirErrorText) {
    struct Case {
        const char* script;
        json expected;
    };
    const Case cases[] = {
        {"return await __NATIVE_BRIDGE__.invoke('echo', {a: 1, b: 'x'})", json{{"a", 1}, {"b", "x"}}},
        {"return await __NATIVE_BRIDGE__.invoke('echo')", json::object()},
        {"return await __NATIVE_BRIDGE__.invoke('caller', {})", "three"},
        {"try { await __NATIVE_BRIDGE__.invoke('fail', {}); return 'resolved'; } catch (e) { return e; }",
         "deliberate failure"},
        {"try { await __NATIVE_BRIDGE__.invoke('nope', {}); return 'resolved'; } catch (e) { return e; }",
         "unknown command: nope"},
        {"try { await __NATIVE_BRIDGE__.invoke('bad_value', {}); return 'resolved'; } catch (e) { return e; }",
         "command returned a value that is not valid JSON"},
        {"try { await __NATIVE_BRIDGE__.invoke('echo', 5); return 'resolved'; } catch (e) { return e; }",
         "command arguments must be a JSON object"},
    };
    for (const auto& c : cases) EXPECT_EQ(host_->eval_json("three", c.script), c.expected) << c.script;
}

TEST_F(PlatformDesktop, MalformedMessagesAreAnsweredWithErrorEnvelopes) {
    const std::string post = "return JSON.parse(await window.webkit.messageHandlers.nativeBridge.postMessage(";
    struct Case {
        std::string message;
        json expected;
    };
    const Case cases[] = {
        {"'{not json'", {{"ok", false}, {"error", "bridge message is not valid JSON"}}},
        {"'[1,2]'", {{"ok", false}, {"error", "bridge message is not a JSON object"}}},
        {"'{\"args\":{}}'", {{"ok", false}, {"error", "bridge message has no command name"}}},
        {"{cmd: 'echo'}", {{"ok", false}, {"error", "bridge message must be JSON text"}}},
        {"42", {{"ok", false}, {"error", "bridge message must be JSON text"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(host_->eval_json("one", post + c.message + "))"), c.expected) << c.message;
    // The host is still answering afterwards.
    EXPECT_EQ(host_->eval_json("one", "return await __NATIVE_BRIDGE__.invoke('echo', {ok: true})"),
              (json{{"ok", true}}));
}

TEST_F(PlatformDesktop, AnEventReachesAllSixWindowsAndATargetedOneOnlyItsWindow) {
    EXPECT_EQ(host_->eval_json("one",
                               "return await __NATIVE_BRIDGE__.invoke('broadcast', "
                               "{event: 'test://ping', payload: {n: 1, text: 'a\\u2028b'}})"),
              nullptr);
    for (const char* label : kLabels)
        EXPECT_EQ(host_->eval_until(label, "return window.__EVENTS__", json::array({{{"n", 1}, {"text", "a\u2028b"}}})),
                  json::array({{{"n", 1}, {"text", "a\u2028b"}}}))
            << label;

    EXPECT_EQ(host_->eval_json("one",
                               "return await __NATIVE_BRIDGE__.invoke('emit_to', "
                               "{label: 'four', event: 'test://ping', payload: 2})"),
              nullptr);
    EXPECT_EQ(host_->eval_until("four", "return window.__EVENTS__.length", 2), 2);
    EXPECT_EQ(host_->eval_json("five", "return window.__EVENTS__.length"), 1);

    // An unlistened handler hears nothing more, while a live one for the
    // same event hears the same dispatch.
    EXPECT_EQ(host_->eval_json("five",
                               "const off = await __NATIVE_BRIDGE__.listen('test://other', () => "
                               "{ window.__OTHER__ = true; }); off(); "
                               "const heard = new Promise(r => __NATIVE_BRIDGE__.listen('test://other', r)); "
                               "await __NATIVE_BRIDGE__.invoke('broadcast', {event: 'test://other', payload: 0});"
                               "await heard; return !!window.__OTHER__"),
              false);
}

TEST_F(PlatformDesktop, AFileDropReachesOnlyItsWindowAsLocalPaths) {
    for (const char* label : {"two", "three"})
        EXPECT_EQ(host_->eval_json(label,
                                   "window.__DROPS__ = []; await __NATIVE_BRIDGE__.window.onDragDrop("
                                   "(p) => window.__DROPS__.push(p)); return null"),
                  nullptr);
    const std::string drop =
        R"({"op":"drop","label":"two","uris":["file:///home/u/my%20site","https://example.com/x","file:///srv/app/"]})";
    const auto answer = platform::automation_request(host_->socket(), drop);
    ASSERT_TRUE(answer) << answer.error().message;
    const json expected = json::array({{{"paths", {"/home/u/my site", "/srv/app"}}}});
    EXPECT_EQ(host_->eval_until("two", "return window.__DROPS__", expected), expected);

    // A drop with no local path sends nothing: a later drop arrives next.
    ASSERT_TRUE(platform::automation_request(host_->socket(),
                                             R"({"op":"drop","label":"two","uris":["https://example.com/x"]})"));
    ASSERT_TRUE(
        platform::automation_request(host_->socket(), R"({"op":"drop","label":"two","uris":["file:///tmp/later"]})"));
    const json both = json::array({{{"paths", {"/home/u/my site", "/srv/app"}}}, {{"paths", {"/tmp/later"}}}});
    EXPECT_EQ(host_->eval_until("two", "return window.__DROPS__.length", 2), 2);
    EXPECT_EQ(host_->eval_json("two", "return window.__DROPS__"), both);
    EXPECT_EQ(host_->eval_json("three", "return window.__DROPS__"), json::array());
}

TEST_F(PlatformDesktop, NavigationsAndNewWindowsOffTheAppAreRefused) {
    host_->eval_json("two", "location.href = 'http://127.0.0.1:65531/elsewhere?q=1'; return null");
    host_->eval_json("two", "return window.open('http://127.0.0.1:65531/popup') === null");
    host_->eval_json("two",
                     "document.getElementById('out').target = '_blank'; "
                     "document.getElementById('out').click(); return null");
    const json expected = json::array({
        {{"label", "two"}, {"url", "http://127.0.0.1:65531/elsewhere?q=1"}, {"kind", "navigation"}},
        {{"label", "two"}, {"url", "http://127.0.0.1:65531/popup"}, {"kind", "new-window"}},
        {{"label", "two"}, {"url", "http://127.0.0.1:65531/outside"}, {"kind", "new-window"}},
    });
    EXPECT_EQ(host_->eval_until("one", "return await __NATIVE_BRIDGE__.invoke('denied_navigations', {})", expected),
              expected);
    EXPECT_EQ(host_->eval_json("two", "return location.href"), "fixture-app://localhost/two.html");
    EXPECT_EQ(host_->eval_json("two", "return window.__SEEN_AT_START__.label"), "two");
}

TEST_F(PlatformDesktop, FrameworkCommandsFollowTheGrants) {
    // Refused in the shim, before anything is sent.
    EXPECT_EQ(host_->eval_json("one",
                               "try { await __NATIVE_BRIDGE__.window.setSize({width: 400, height: 300}); "
                               "return 'resolved'; } catch (e) { return e; }"),
              "plugin:window|set_size not allowed on window one");
    // Refused natively when the shim is bypassed.
    EXPECT_EQ(host_->eval_json("one",
                               "return JSON.parse(await window.webkit.messageHandlers.nativeBridge.postMessage("
                               "JSON.stringify({cmd: 'plugin:window|minimize', args: {}})))"),
              (json{{"ok", false}, {"error", "plugin:window|minimize not allowed on window one"}}));
    // Granted: the size changes and reads back in physical pixels.
    EXPECT_EQ(host_->eval_json("two", "await __NATIVE_BRIDGE__.window.setSize({width: 400, height: 300}); return null"),
              nullptr);
    EXPECT_EQ(host_->eval_until("two", "return await __NATIVE_BRIDGE__.window.innerSize()",
                                json{{"width", 400}, {"height", 300}}),
              (json{{"width", 400}, {"height", 300}}));
    EXPECT_EQ(host_->eval_json("two", "return await __NATIVE_BRIDGE__.window.scaleFactor()"), 1.0);
    EXPECT_EQ(host_->eval_json("two", "return await __NATIVE_BRIDGE__.window.isVisible()"), true);
    EXPECT_EQ(host_->eval_json("six", "return await __NATIVE_BRIDGE__.window.isVisible()"), false);
    // Another window by label: its own visibility; an absent window is not visible.
    const auto other_visible = [&](const std::string& from, const std::string& label) {
        return host_->eval_json(
            from, "return await (await __NATIVE_BRIDGE__.getWindow(" + json(label).dump() + ")).isVisible()");
    };
    EXPECT_EQ(other_visible("six", "two"), true);
    EXPECT_EQ(other_visible("two", "six"), false);
    EXPECT_EQ(other_visible("two", "nowhere"), false);
    EXPECT_EQ(host_->eval_json("two",
                               "try { await __NATIVE_BRIDGE__.window.setSize({width: -1, height: 2}); "
                               "return 'resolved'; } catch (e) { return e; }"),
              "plugin:window|set_size: width and height must be positive numbers");
    // Every granted command runs its handler; one the table lacks is refused.
    EXPECT_EQ(host_->eval_json("one",
                               "return [await __NATIVE_BRIDGE__.invoke('plugin:app|name'), "
                               "await __NATIVE_BRIDGE__.invoke('plugin:app|version'), "
                               "await __NATIVE_BRIDGE__.invoke('plugin:app|identifier')]"),
              (json{"Fixture App", "1.2.3", "org.example.fixture"}));
    EXPECT_EQ(host_->eval_json("one",
                               "try { await __NATIVE_BRIDGE__.invoke('plugin:menu|new', {}); "
                               "return 'resolved'; } catch (e) { return e; }"),
              "plugin:menu|new not allowed on window one");
}

TEST_F(PlatformDesktop, PagesFromOutsideTheAppCannotCallCommands) {
    EXPECT_EQ(host_->eval_json("foreign", "return typeof window.__NATIVE_BRIDGE__"), "undefined");
    EXPECT_EQ(host_->eval_json("foreign",
                               "return JSON.parse(await window.webkit.messageHandlers.nativeBridge."
                               "postMessage(JSON.stringify({cmd: 'echo', args: {}})))"),
              (json{{"ok", false}, {"error", "commands are only accepted from the app's own pages"}}));
}

TEST_F(PlatformDesktop, TheAppSchemeServesAssetsWithTypesAndA404) {
    EXPECT_EQ(host_->eval_json("one",
                               "const r = await fetch('/data.json'); "
                               "return [r.status, r.headers.get('content-type'), await r.json()]"),
              json::array({200, "application/json", {{"fixture", true}}}));
    EXPECT_EQ(host_->eval_json("one", "return (await fetch('/missing.txt')).status"), 404);
    EXPECT_EQ(
        host_->eval_json("one", "const r = await fetch('/a/route'); return [r.status, (await r.text()).length > 0]"),
        json::array({200, true}));
}

// The bundle answers its page for any path without a file, yet the engine's
// warm-up page never comes from it: that page would run in the warm-up view,
// and the first window would wait behind its scripts.
TEST_F(PlatformDesktop, TheEngineWarmUpPageIsNeverAskedOfTheBundle) {
    const json routed = host_->eval_json("one", "return await __NATIVE_BRIDGE__.invoke('routed_paths', {})");
    ASSERT_TRUE(routed.is_array());
    for (const auto& path : routed) EXPECT_EQ(path, "/a/route") << "only the page's own fetch was routed";
}

// A module a page preloads is the one its import runs, and windows sharing
// the web process share it: the bundle is asked for it once.
TEST_F(PlatformDesktop, APreloadedModuleIsAskedOfTheBundleOnce) {
    const char* preload_then_import = R"JS(
const link = document.createElement("link");
link.rel = "modulepreload";
link.href = "/preloaded.js";
await new Promise((resolve, reject) => { link.onload = resolve; link.onerror = reject; document.head.append(link); });
return (await import("/preloaded.js")).answer;
)JS";
    const char* count = "return await __NATIVE_BRIDGE__.invoke('served_count', {path: '/preloaded.js'})";
    EXPECT_EQ(host_->eval_json("one", preload_then_import), 42);
    EXPECT_EQ(host_->eval_json("one", count), 1);
    EXPECT_EQ(host_->eval_json("two", "return (await import('/preloaded.js')).answer"), 42);
    EXPECT_EQ(host_->eval_json("two", count), 1);
}

TEST_F(PlatformDesktop, AHeldShortcutFiresOncePressedAndOnceReleased) {
    EXPECT_EQ(host_->eval_json("one",
                               "return await __NATIVE_BRIDGE__.invoke('register_shortcut', "
                               "{accelerator: 'Ctrl+Shift+K'})"),
              nullptr);
    ASSERT_EQ(platform_test::run_command({"xdotool", "keydown", "ctrl+shift+k"}), 0);
    std::this_thread::sleep_for(1500ms);  // well past the server's auto-repeat delay
    ASSERT_EQ(platform_test::run_command({"xdotool", "keyup", "ctrl+shift+k"}), 0);
    const json expected = json::array({{{"accelerator", "Ctrl+Shift+K"}, {"state", "pressed"}},
                                       {{"accelerator", "Ctrl+Shift+K"}, {"state", "released"}}});
    EXPECT_EQ(host_->eval_until("one", "return await __NATIVE_BRIDGE__.invoke('shortcut_events', {})", expected),
              expected);
}

TEST_F(PlatformDesktop, AShortcutHeldByAnotherClientIsReportedByName) {
    platform_test::OtherXClient other;
    ASSERT_TRUE(other.grab_ctrl_shift("l"));
    EXPECT_EQ(host_->eval_json("one",
                               "try { await __NATIVE_BRIDGE__.invoke('register_shortcut', "
                               "{accelerator: 'Ctrl+Shift+L'}); return 'resolved'; } catch (e) { return e; }"),
              "shortcut Ctrl+Shift+L is already grabbed by another application");
}

// The engine keeps a covered page visible; the framework tells it. The host's
// windows all sit at the same place, "five" (the last shown) on top.
TEST_F(PlatformDesktop, AWindowHearsWhenAnotherFullyCoversItAndWhenItNoLongerDoes) {
    (void)host_->eval_json("five",
                           "window.__OBSCURED__ = []; await __NATIVE_BRIDGE__.listen('platform://window-obscured', "
                           "(p) => window.__OBSCURED__.push(p.obscured)); return null");
    platform_test::OtherXClient other;
    ASSERT_TRUE(other.cover_screen());
    EXPECT_EQ(host_->eval_until("five", "return window.__OBSCURED__", json::array({true})), json::array({true}));
    EXPECT_EQ(host_->eval_json("five", "return document.visibilityState"), "visible");
    other.uncover_screen();
    EXPECT_EQ(host_->eval_until("five", "return window.__OBSCURED__", json::array({true, false})),
              json::array({true, false}));
}

// The first window took over the view the engine was warmed with: its
// warm-up page sits before the window's own in that view's history, and
// going back is refused rather than showing it.
TEST_F(PlatformDesktop, TheFirstWindowNeverGoesBackToTheEngineWarmUpPage) {
    EXPECT_EQ(host_->eval_json("one", "return history.length"), 2);
    EXPECT_EQ(host_->eval_json("two", "return history.length"), 1);
    (void)host_->eval_json("one", "history.back(); return null");
    // The refusal is the framework's to count; once counted, the page could
    // only have moved on before it.
    const auto refused = [&] {
        const auto answer = platform::automation_request(host_->socket(), R"({"op":"windows"})");
        if (!answer) return -1;
        const json windows = json::parse(*answer);
        for (const auto& window : windows.at("value"))
            if (window.at("label") == "one") return window.at("warm_up_returns_refused").get<int>();
        return -1;
    };
    for (int i = 0; i < 100 && refused() < 1; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(refused(), 1) << "the way back was asked for once and refused";
    EXPECT_EQ(host_->eval_json("one", "return location.pathname"), "/one.html");
    EXPECT_EQ(host_->eval_json("one", "return window.__SEEN_AT_START__.label"), "one") << "the page was not reloaded";
}

// Without compositing the engine allocates no GPU buffers, so it is told
// its render node up front: the app's own process then brings up no GL
// driver, yet the desktop's animation setting still reaches the pages as
// prefers-reduced-motion (the pages' motion rules all hang on it), canvases
// draw, and values the user's environment held reach the engine unchanged.
TEST(PlatformDesktopWithoutCompositing, NoGlDriverInTheAppAndTheDesktopsSettingsReachThePages) {
    const vexa::test::ScopedEnv no_render_node(kRenderNodeVariable, nullptr);
    const vexa::test::ScopedEnv no_dmabuf(kDmabufVariable, nullptr);
    const std::string users_node = "/nonexistent/users-render-node";
    struct Case {
        const char* setting;
        bool reduce;
        std::vector<std::string> user_env;
        std::string render_node, dmabuf;
    };
    const Case cases[] = {
        {"gtk-enable-animations=false", true, {}, platform::kEngineVariableValue, platform::kEngineVariableValue},
        {"gtk-enable-animations=true", false, {}, platform::kEngineVariableValue, platform::kEngineVariableValue},
        {"gtk-enable-animations=false",
         true,
         {std::string(kRenderNodeVariable) + "=" + users_node, std::string(kDmabufVariable) + "=1"},
         users_node,
         "1"},
    };
    const char* kDrawsOnACanvas =
        "const c = document.createElement('canvas'); c.width = c.height = 8;"
        "const g = c.getContext('2d'); g.fillStyle = '#ff0000'; g.fillRect(0, 0, 8, 8);"
        "return Array.from(g.getImageData(4, 4, 1, 1).data)";
    // GTK reads a display's GL visuals through the GL driver unless an
    // earlier GTK program left them on the root window; each host here starts
    // as the display's first, as an app started first in a session does.
    platform_test::OtherXClient x;
    ASSERT_TRUE(x.connected());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.user_env.empty() ? "" : ", the user's own values"));
        ASSERT_TRUE(x.forget_gl_visuals());
        Host host({"--acceleration", "off"}, c.setting, c.user_env);
        ASSERT_TRUE(host.start()) << "the test host did not come up";
        EXPECT_EQ(host.eval_json("one", "return window.__NATIVE_COMPOSITING__"), "off");
        // The settings may come in just after the pages.
        for (const char* label : {"one", "two"})
            EXPECT_EQ(host.eval_until(label, "return matchMedia('(prefers-reduced-motion: reduce)').matches", c.reduce),
                      c.reduce)
                << label;
        EXPECT_EQ(host.eval_json("one", kDrawsOnACanvas), json::array({255, 0, 0, 255}));
        const auto web = web_processes_of(host.process().pid());
        ASSERT_FALSE(web.empty());
        int read = 0;
        for (pid_t pid : web) {
            auto seen = environment_of(pid);
            if (seen.empty()) continue;  // on its way out: the settings link's process ends with its view
            ++read;
            EXPECT_EQ(seen[kRenderNodeVariable], c.render_node);
            EXPECT_EQ(seen[kDmabufVariable], c.dmabuf);
        }
        EXPECT_GT(read, 0) << "no live web process to read";
        EXPECT_EQ(gl_driver_mappings(host.process().pid()), std::vector<std::string>{});
    }
}

TEST(PlatformNotifications, ANotificationReachesTheNotificationServer) {
    const std::string dir = temp_dir("platform-notify");
    const std::string record = dir + "/notifications.jsonl";
    TestProcess daemon({VEXA_BINARY_DIR "/tests/platform/fake_notification_daemon", record});
    ASSERT_EQ(daemon.read_line(10s), "ready");

    platform::Notification notification;
    notification.app_name = "org.example.test";
    notification.title = "Budget reached";
    notification.body = "Body & <text>";
    const auto id = platform::show_notification(notification);
    ASSERT_TRUE(id) << id.error().message;
    EXPECT_GT(*id, 0u);

    std::ifstream in(record);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(json::parse(line), (json{{"app", "org.example.test"},
                                       {"summary", "Budget reached"},
                                       {"body", "Body & <text>"},
                                       {"icon", ""},
                                       {"timeout", -1}}));
    std::filesystem::remove_all(dir);
}

TEST(PlatformRunLoop, AnExitRequestEndsTheRunWithItsCodeThroughBothRunEvents) {
    Host host;
    ASSERT_TRUE(host.start());
    (void)host.eval("one", "__NATIVE_BRIDGE__.invoke('quit', {code: 7}); return null");
    EXPECT_EQ(host.process().read_line(10s), "exit-requested 7");
    EXPECT_EQ(host.process().read_line(10s), "exit 7");
    const auto status = host.process().wait(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 7);
}

}  // namespace

int main(int argc, char** argv) {
    platform_test::ensure_wrapped(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
