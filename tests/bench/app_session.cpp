/*
 * Installs the shell and backend into a temporary home, starts the shell with its folders
 * redirected there, and drives its pages with scripts sent over an automation socket. Page scripts
 * go through eval(); waits are either inside the script, on the page's own state, or in polling
 * loops here with a deadline. create_pin_and_unlock() has to come before choose_mode() and
 * show_view(), which use controls of the window behind the PIN gate. The session owns both the
 * child process and the home folder, and ends them in that order.
 */
#include "bench/app_session.hpp"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "bench/proc_tree.hpp"
#include "isolation/test_identity.hpp"
#include "platform/automation.hpp"
#include "shell/x11_close.hpp"
#include "windows_runtime/job_keeper_program.hpp"

namespace bench {

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Title by which hide_main_window() finds the window to close, so it has to match the one the
// shell shows.
constexpr const char* kMainTitle = "Vexa-Monitor";

// The Master PIN gate past "Checking Vexa's local service…": its set-up or
// unlock prompt, which needs the backend's PIN status.
constexpr const char* kMainFirstDataScript = R"JS(
const ready = () => {
  const text = document.body ? document.body.textContent : "";
  return text.includes("Create a 4-digit Master PIN") || text.includes("Enter your 4-digit Master PIN");
};
if (!ready()) {
  await new Promise((resolve) => {
    const watch = new MutationObserver(() => { if (ready()) { watch.disconnect(); resolve(); } });
    watch.observe(document.documentElement, { subtree: true, childList: true, characterData: true });
  });
}
await new Promise((resolve) => requestAnimationFrame(() => resolve()));
return performance.timeOrigin + performance.now();
)JS";

// Gives null until the page is the app's own and its load event has ended. The document is already
// "complete" while load handlers run, and loadEventEnd stays 0 until they finish, hence the extra
// test. The entry counts from the page's time origin, so an origin of 1000000 and an end of 350
// give 1000350.
constexpr const char* kLoadedScript = R"JS(
if (!location.href.startsWith("vexa-app:") || !location.pathname.endsWith(".html") || document.readyState !== "complete")
  return null;
const nav = performance.getEntriesByType("navigation")[0];
return nav && nav.loadEventEnd > 0 ? performance.timeOrigin + nav.loadEventEnd : null;
)JS";

// Waits, within a bound, for a condition of the page: the scripts below
// start with it.
constexpr const char* kUntil = R"JS(
const until = async (what, test, ms) => {
  const end = Date.now() + ms;
  while (!test()) {
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
};
)JS";

// Types the PIN twice into the first-run gate's four fields, one digit at a
// time into the focused field as the keyboard would, then waits for the
// views' side bar.
constexpr const char* kCreatePinScript = R"JS(
const pin = "2580";
const text = () => (document.body ? document.body.textContent : "");
const fields = () => [...document.querySelectorAll(".vault-pin-input")];
const ready = () => fields().length === 4 && fields().every((f) => !f.disabled && f.value === "");
const typePin = async () => {
  for (const digit of pin) {
    await until("a focused PIN field", () => fields().includes(document.activeElement), 5000);
    const field = document.activeElement;
    field.value = digit;
    field.dispatchEvent(new Event("input", { bubbles: true }));
  }
};
await until("the PIN set-up prompt", () => text().includes("Create a 4-digit Master PIN") && ready(), 20000);
await typePin();
await until("the PIN confirmation prompt", () => text().includes("Re-enter the new PIN") && ready(), 10000);
await typePin();
await until("the unlocked main window", () => document.querySelector("nav.vexa-sidebar") !== null, 20000);
return true;
)JS";

// Needs the constant mode that with_value() puts before it. The menu entry is picked by position,
// so the list of names here has to keep the menu's order. A page already in the wanted mode gets
// no click, and the last wait then passes at once.
constexpr const char* kChooseModeScript = R"JS(
const root = () => document.querySelector(".vexa-root");
if (root() && root().dataset.appMode !== mode) {
  document.querySelector(".mode-switcher").click();
  await until("the mode menu", () => document.querySelectorAll(".mode-menu-item").length > 0, 5000);
  const items = [...document.querySelectorAll(".mode-menu-item")];
  const index = ["live", "showcase", "sandbox"].indexOf(mode);
  if (index < 0 || !items[index]) throw new Error("no such mode: " + mode);
  items[index].click();
}
await until("mode " + mode, () => root() && root().dataset.appMode === mode, 10000);
return true;
)JS";

// Needs the constant view from with_value(). The click counts as done once the button carries the
// active class.
constexpr const char* kShowViewScript = R"JS(
const button = () => document.querySelector(`nav.vexa-sidebar button[data-view="${view}"]`);
await until("the side bar button of " + view, () => button() !== null, 10000);
button().click();
await until("view " + view, () => button().classList.contains("active"), 10000);
return true;
)JS";

// Builds a script from the until() helper, one constant and the body, in that order, because the
// body uses both. Dumping the value as JSON quotes and escapes it into a valid JavaScript literal:
// mode and live give const mode = "live";
std::string with_value(const char* name, const std::string& value, const char* body) {
    return std::string(kUntil) + "const " + name + " = " + json(value).dump() + ";\n" + body;
}

// A file that can't be opened reads as empty text, so a log that doesn't exist yet looks like one
// without entries.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A hard link avoids copying the program but fails across file systems, and then a copy is made. A
// linked file is the build's own file, so nothing may write into it in place. A failed copy
// throws.
void place(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::create_hard_link(from, to, ec);
    if (ec) std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// The steady clock keeps a change of the system time from stretching or cutting a wait.
bool deadline_passed(std::chrono::steady_clock::time_point until) { return std::chrono::steady_clock::now() >= until; }

}  // namespace

void write_gtk_motion_setting(const std::string& config_home, DesktopMotion motion) {
    const std::filesystem::path dir = std::filesystem::path(config_home) / "gtk-3.0";
    // The stream below doesn't create folders, so without this the settings would silently not be
    // written.
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.ini") << "[Settings]\ngtk-enable-animations="
                                        << (motion == DesktopMotion::Reduced ? "false" : "true") << "\n";
}

// Seconds and nanoseconds join into one fractional number: 12 s and 345600000 ns give 12345.6.
// Being on the same scale as the pages' times, it can be subtracted from them directly.
double epoch_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

vexa::Result<AppSession> AppSession::start(const AppLaunch& launch) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "vexa-app-bench-XXXXXX").string();
    // mkdtemp() replaces the X characters in place, so it needs a writable buffer, and pattern
    // holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) return vexa::fail(vexa::ErrorKind::Os, "mkdtemp failed");
    const fs::path home = pattern;
    const fs::path app = home / "app";
    fs::create_directories(app / "binaries");
    place(launch.shell, app / "vexa-desktop-test");
    place(launch.backend, app / "binaries" / "vexa-backend");
    // The job keeper program the shell runs beside itself; a build whose
    // keeper is a fork of the shell has none.
    const fs::path keeper = fs::path(launch.shell).parent_path() / vexa::windows_runtime::kJobKeeperProgram;
    if (fs::exists(keeper)) place(keeper, app / vexa::windows_runtime::kJobKeeperProgram);

    // Written before the spawn, because GTK loads this file while it initialises; the folder is
    // the one given as XDG_CONFIG_HOME below.
    write_gtk_motion_setting((home / "config").string(), launch.motion);
    // One identity supplies both the suffix passed to the shell and the identifier that names the
    // data folder, where launcher_log() looks.
    const auto& identity = vexa::test::test_identity();
    const std::string socket = (home / "automation.sock").string();
    ChildOptions options;
    options.argv = {(app / "vexa-desktop-test").string()};
    options.output_file = (home / "shell.out").string();
    options.workdir = home.string();
    options.extra_env = {"HOME=" + home.string(),
                         "XDG_DATA_HOME=" + (home / "data").string(),
                         "XDG_CONFIG_HOME=" + (home / "config").string(),
                         "XDG_CACHE_HOME=" + (home / "cache").string(),
                         "XDG_STATE_HOME=" + (home / "state").string(),
                         "VEXA_TEST_AUTOMATION_SOCKET=" + socket,
                         "VEXA_TEST_IDENTITY_SUFFIX=" + identity.suffix};
    options.extra_env.insert(options.extra_env.end(), launch.extra_env.begin(), launch.extra_env.end());
    // Taken after all files are in place, so the installation doesn't count towards start-up
    // times.
    const double exec = epoch_ms();
    auto child = Child::spawn(std::move(options));
    if (!child) {
        // No session exists yet whose destructor would remove the folder, so it is removed here.
        fs::remove_all(home);
        return vexa::fail(child.take_error());
    }
    return AppSession(home.string(), (home / "data" / identity.identifier).string(), socket, std::move(*child), exec);
}

// Only exchange() guarantees that the source's home_ ends up empty; a plain move leaves a string's
// content unspecified. The destructor deletes whatever home_ names, so a leftover path would make
// the moved-from session delete the folder the new one is using.
AppSession::AppSession(AppSession&& other) noexcept
    : home_(std::exchange(other.home_, std::string())),
      data_dir_(std::move(other.data_dir_)),
      socket_(std::move(other.socket_)),
      child_(std::move(other.child_)),
      exec_ms_(other.exec_ms_) {}

AppSession::~AppSession() {
    // Stopped before the folder goes, so the app isn't running from files that are being deleted.
    child_.stop();
    if (!home_.empty()) {
        std::error_code ec;
        // The error-code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(home_, ec);
    }
}

vexa::Result<std::string> AppSession::eval(const std::string& label, const std::string& script,
                                           std::chrono::milliseconds timeout) {
    return platform::automation_eval(socket_, label, script, timeout);
}

vexa::Result<std::map<std::string, bool>> AppSession::windows() {
    VEXA_ASSIGN_OR_RETURN(const std::string answer, platform::automation_request(socket_, R"({"op":"windows"})"));
    // With exceptions off, malformed text parses to a discarded value, which fails the is_object()
    // test below. That test has to come first, since the others look up keys.
    const json parsed = json::parse(answer, nullptr, false);
    if (!parsed.is_object() || !parsed.value("ok", false) || !parsed["value"].is_array())
        return vexa::fail(vexa::ErrorKind::Other, "windows: " + answer);
    std::map<std::string, bool> out;
    for (const auto& w : parsed["value"]) out[w.value("label", "")] = w.value("visible", false);
    return out;
}

// Works in two stages under one deadline: first the app's page has to be in the window, then the
// script waits there for the text. The deadline is checked between tries, so the call can overrun
// the limit by about one eval timeout. The result is the page's own time, so polling here doesn't
// shift it.
vexa::Result<double> AppSession::main_first_data_ms(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Until the main window's own page is in it: a script started in the
    // blank document it opens with (or the engine's warm-up page it takes
    // over) would end with that document.
    while (true) {
        auto href = eval("main", "return location.href", 2s);
        // The answer is JSON text, so the address comes with its quotes, and the comparison
        // includes them.
        if (href && href->starts_with("\"vexa-app:") && href->ends_with(".html\"")) break;
        if (deadline_passed(until)) return vexa::fail(vexa::ErrorKind::Other, "the main page never loaded");
        std::this_thread::sleep_for(5ms);
    }
    while (true) {
        auto at = eval("main", kMainFirstDataScript, 5s);
        if (at) return std::stod(*at);
        if (deadline_passed(until))
            return vexa::fail(vexa::ErrorKind::Other,
                              "the main page never showed its first data: " + at.error().message);
    }
}

vexa::Result<std::map<std::string, double>> AppSession::surfaces_loaded_ms(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::map<std::string, double> loaded;
    while (loaded.size() < kSurfaceLabels.size()) {
        for (const auto& label : kSurfaceLabels) {
            if (loaded.contains(label)) continue;
            auto at = eval(label, kLoadedScript, 2s);
            // Both a failed eval and a null mean "not yet", and the label is asked again in the
            // next round. A recorded label is skipped from then on.
            if (at && *at != "null") loaded[label] = std::stod(*at);
        }
        // Tested before the deadline, so a set completed in the last round still succeeds.
        if (loaded.size() == kSurfaceLabels.size()) break;
        if (deadline_passed(until)) return vexa::fail(vexa::ErrorKind::Other, "not every surface finished loading");
        std::this_thread::sleep_for(10ms);
    }
    return loaded;
}

vexa::Result<void> AppSession::create_pin_and_unlock() {
    // The script's three long waits add up to 20 + 10 + 20 = 50 s, so with prompt typing a stuck
    // step ends in until()'s own error before this timeout.
    VEXA_TRY(eval("main", std::string(kUntil) + kCreatePinScript, 60s));
    return vexa::ok();
}

vexa::Result<void> AppSession::choose_mode(const std::string& mode) {
    // The script's own waits end after at most about 5 + 10 = 15 s, well within this timeout.
    VEXA_TRY(eval("main", with_value("mode", mode, kChooseModeScript), 30s));
    return vexa::ok();
}

vexa::Result<void> AppSession::show_view(const std::string& view) {
    VEXA_TRY(eval("main", with_value("view", view, kShowViewScript), 30s));
    return vexa::ok();
}

vexa::Result<std::string> AppSession::main_inner_size() {
    VEXA_ASSIGN_OR_RETURN(const std::string size, eval("main", "return `${innerWidth}x${innerHeight}`"));
    // Parsing removes the JSON quotes, so "1280x800" in quotes becomes the bare text.
    const json parsed = json::parse(size, nullptr, false);
    if (!parsed.is_string()) return vexa::fail(vexa::ErrorKind::Other, "main window size: " + size);
    return parsed.get<std::string>();
}

bool AppSession::hide_main_window() {
    // Background monitoring has to be on before the close is requested, as it is what makes the
    // close hide the window.
    auto enabled =
        eval("main", "return await window.__NATIVE_BRIDGE__.invoke('set_background_monitoring', {enabled: true})");
    if (!enabled) return false;
    // Exactly one window must have matched the title; with none or several, the result says
    // nothing certain about the main window.
    if (vexa::shell::test::request_close_of_mapped_windows(kMainTitle) != 1) return false;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!deadline_passed(until)) {
        auto shown = windows();
        // A failed request or a missing main entry counts as not hidden yet and is tried again
        // until the 10 s are over.
        if (shown && shown->contains("main") && !shown->at("main")) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::vector<pid_t> AppSession::process_tree() const {
    // The namespace is spelled out because this method's name hides the free function. Detached
    // helpers are no longer descendants of the shell, so they are looked up separately and
    // appended.
    std::vector<pid_t> all = bench::process_tree(child_.pid());
    const std::vector<pid_t> detached = bench::detached_helpers(child_.pid(), vexa::windows_runtime::kJobKeeperProgram);
    all.insert(all.end(), detached.begin(), detached.end());
    return all;
}

std::string AppSession::launcher_log() const { return read_text(data_dir_ + "/launcher.log"); }

std::optional<pid_t> AppSession::backend_pid() const {
    std::smatch found;
    // The match refers into this string, so it has to be a named variable that outlives the
    // search.
    const std::string log = launcher_log();
    // A log text "Backend spawned (pid 4321," gives 4321. The group takes digits alone, so the
    // conversion below gets a number; before the line is written there is no pid to return.
    if (!std::regex_search(log, found, std::regex("Backend spawned \\(pid ([0-9]+),"))) return std::nullopt;
    return static_cast<pid_t>(std::stol(found[1].str()));
}

}  // namespace bench
