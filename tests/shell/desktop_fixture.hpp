// What every desktop test of the real shell shares: re-running the test
// binary under a virtual display and a private session bus, one running
// shell (over the real backend, or over a stand-in port) that scripts can be
// evaluated in by window label, talking to that shell's backend as its pages
// do, and screenshots kept beside the build.
//
//   const bool kWrapped = rerun_under_virtual_display("VEXA_MY_DESKTOP_WRAPPED");
//   RunningShell shell;
//   shell.start();
//   EXPECT_EQ(shell.invoke("main", "open_halo_cockpit"), kOk);
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell_process.hpp"

namespace vexa::shell::test {

using namespace std::chrono_literals;

// The first time the process runs, replaces it with itself under
// `xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session --`; `marker_env`
// tells the re-run apart. Meant for a namespace-scope constant, so it runs
// before any test.
bool rerun_under_virtual_display(const char* marker_env);

inline constexpr auto kStartLimit = 120s;  // a sanitizer build with six web views is slow to start
inline constexpr const char* kReady = "Single-instance sentinel listening on loopback.";

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s);

enum class Backend { Real, StandIn };

// One shell run (or several in a row over the same folders).
struct RunningShell {
    ShellHome home;
    std::unique_ptr<ShellProcess> process;

    // Installs the shell (beside the real backend unless StandIn, which
    // reports port 8123 healthy without launching one), starts it with the
    // automation channel and waits until it is ready. A second start over the
    // same home waits for the first run's log to be rotated away first.
    void start(std::vector<std::string> env = {}, Backend backend = Backend::Real, const std::string& tag = "shell");
    // Ready means listening: the windows may still be loading their pages
    // (and the pages then act on their own, e.g. resize their windows).
    void wait_for_pages();
    // SIGTERM and the exit code; nothing when it did not end in time.
    std::optional<int> quit();
    ~RunningShell();

    std::string log() const { return read_text(home.launcher_log()); }
    std::string stderr_text() const { return process->stderr_text(); }
    // The backend's port from "Backend reported healthy on port N."; 0 when absent.
    std::uint16_t backend_port() const;
    std::string api_base() const { return "http://127.0.0.1:" + std::to_string(backend_port()); }

    // The value's JSON text of an async function body run in a window,
    // retried while the page is still loading.
    std::string eval(const std::string& label, const std::string& script);
    nlohmann::json eval_json(const std::string& label, const std::string& script);
    // {"ok":true,"value":...} or {"ok":false,"error":"..."} of a page command.
    nlohmann::json invoke(const std::string& label, const std::string& command, const std::string& args = "{}");
    std::map<std::string, bool> windows();
    nlohmann::json pref_file(const std::string& name) const;
};

// The local token the shell injected into its pages.
std::string page_local_token(RunningShell& shell);

// Creates the Master PIN through the backend when none is set yet, then
// passes the main window's PIN gate with it as a user would, digit by digit.
// The gate remembers the pass for a while, also over a relaunch.
void pass_master_pin_gate(RunningShell& shell, const std::string& pin);

// Clicks the first element matching `selector` (whose text holds `text`,
// when given) in the window once it exists: "\"clicked\"", or "\"missing\""
// after about 5 s.
std::string click_element(RunningShell& shell, const std::string& label, const std::string& selector,
                          const std::string& text = "");
bool element_present(RunningShell& shell, const std::string& label, const std::string& selector);

// Saves a screenshot of the window titled `title` once the page of `label`
// has finished its finite animations and transitions and drawn two more
// frames, so the picture is the settled one; a failure is the test's.
void save_settled_screenshot(RunningShell& shell, const std::string& label, const std::string& title,
                             const std::string& file_name);

inline const nlohmann::json kOk = nlohmann::json{{"ok", true}, {"value", nullptr}};

// One exchange with a backend on loopback as a page of the app origin sends
// it: Origin, the token and the mode, a JSON body when given.
struct BackendAnswer {
    int status = 0;       // 0: no answer
    nlohmann::json body;  // discarded when not JSON
};
BackendAnswer backend_request(std::uint16_t port, const std::string& token, const std::string& method,
                              const std::string& path, const std::optional<nlohmann::json>& body = std::nullopt,
                              const std::string& mode = "live");

// The folder test artefacts go to (created): <build>/test-artifacts.
std::string artifacts_dir();
// Saves the screen area of the mapped window titled `title` as a PNG under
// the artefacts folder; the error text when it could not.
std::optional<std::string> save_window_screenshot(const std::string& title, const std::string& file_name);

}  // namespace vexa::shell::test
