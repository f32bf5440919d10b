/*
 * Starts real shell processes for the desktop tests and drives them from outside. Scripts and
 * window queries travel over the shell's automation socket, addressed by window label, while
 * backend_request speaks plain HTTP to the backend port found in the launcher log. A test calls
 * start() first, then wait_for_pages() and usually the PIN gate, and only then clicks and reads
 * elements. Nearly everything happens asynchronously in other processes, so the helpers poll with
 * a bound, and failures are reported through gtest instead of being thrown.
 */
#include "shell/desktop_fixture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/automation.hpp"
#include "service/service_client.hpp"

namespace vexa::shell::test {

using nlohmann::json;

bool rerun_under_virtual_display(const char* marker_env) {
    // Only the marker's presence counts, not its value. The re-run inherits it through the
    // environment, which is what stops the process from replacing itself forever.
    if (std::getenv(marker_env) != nullptr) return true;
    ::setenv(marker_env, "1", 1);
    // The kernel lists the arguments here separated by NUL bytes, so splitting on NUL keeps
    // arguments with spaces whole and hands options such as a test filter on unchanged.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    // These six words come first, which puts the test binary's own argv[0] at index 6.
    std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", "dbus-run-session", "--"};
    for (std::string arg; std::getline(cmdline, arg, '\0');) args.push_back(arg);
    // Fewer than seven entries means the command line could not be read and there is nothing to
    // re-run. _Exit ends the process at once, without running static destructors in the middle of
    // initialisation.
    if (args.size() < 7) std::_Exit(127);
    // argv[0] may be a relative name; the re-run needs this very binary.
    char exe[4096];
    // readlink does not add a terminating NUL, so the path is taken by its returned length.
    const ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len > 0) args[6].assign(exe, static_cast<std::size_t>(len));
    // execvp wants mutable pointers ending in a null one. They point into args, which must not
    // change from here on.
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
    // Reached only when execvp failed, as a successful call never returns; typically xvfb-run is
    // not installed.
    std::perror("execvp xvfb-run");
    std::_Exit(127);
}

// Polls every 50 ms and looks one last time after the limit, so a condition that came true during
// the final sleep still counts and a zero limit still checks once. The limit is not a hard bound,
// because a slow done() is never interrupted.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

namespace {

// Either of these texts in the stderr of a shell that has ended means it lost the single-instance
// port to another one, which start() treats as a reason to retry.
constexpr const char* kAlreadyRunning = "Vexa is already running";
constexpr const char* kPortHeld = "the single-instance port";

}  // namespace

// Takes env by value because it adds its own entries. ASSERT_* only leaves this function, so after
// a failure the caller carries on with whatever process there is.
void RunningShell::start(std::vector<std::string> env, Backend backend, const std::string& tag) {
    env.push_back("VEXA_TEST_AUTOMATION_SOCKET=" + home.automation_socket());
    std::string binary = ShellProcess::default_shell_binary();
    if (backend == Backend::StandIn) env.push_back("VEXA_TEST_STANDIN_BACKEND_PORT=8123");
    else if (const std::string installed = home.root.path() + "/app/vexa-desktop-test";
             std::filesystem::exists(installed))
        binary = installed;  // a relaunch of the same installation
    else binary = install_shell(home, Sidecar::Present);
    // A relaunch rotates the previous run's log; until then the old one still
    // reads as ready.
    const std::string previous_run = read_text(home.launcher_log());
    // The test identity's sentinel port is claimed for this test process,
    // but a test shell of an older build folder (without the claim) may still
    // hold it for a while; a shell started then only hands the focus over and
    // ends.
    const auto give_up = std::chrono::steady_clock::now() + 300s;
    for (;;) {
        ASSERT_TRUE(eventually([] { return !loopback_port_held(isolated_sentinel_port()); }, 300s))
            << "another shell of the isolated identity kept running";
        // Each attempt replaces the process object of the one before; env and binary are passed
        // again unchanged.
        process = std::make_unique<ShellProcess>(home, tag, env, binary);
        eventually([&] { return process->wait(0ms) || count_text(log(), kReady) > count_text(previous_run, kReady); },
                   kStartLimit);
        // Counts only a shell that has already ended with one of the two port messages. Ending for
        // another reason is not retried and shows up in the readiness check below.
        const bool lost_the_port =
            process->wait(0ms) && (process->stderr_text().find(kAlreadyRunning) != std::string::npos ||
                                   process->stderr_text().find(kPortHeld) != std::string::npos);
        // Past the 300 s deadline even a lost port ends the loop, and the checks below then report
        // the failure with the shell's output.
        if (!lost_the_port || std::chrono::steady_clock::now() > give_up) break;
        std::this_thread::sleep_for(1s);
    }
    if (!previous_run.empty()) {
        const std::string prev_log = home.data_dir() + "/launcher.prev.log";
        // Compares the beginning only, since the old run may have written more lines after its log
        // was read above.
        ASSERT_TRUE(eventually([&] { return read_text(prev_log).starts_with(previous_run); }, kStartLimit))
            << "the previous run's log was not rotated\n"
            << process->stderr_text();
    }
    // Has to follow the rotation check: the previous run's log also holds the ready line and would
    // satisfy this at once.
    ASSERT_TRUE(wait_for_text(home.launcher_log(), kReady, kStartLimit)) << log() << process->stderr_text();
}

void RunningShell::wait_for_pages() {
    for (const auto& window : windows()) {
        const std::string label = window.first;
        EXPECT_TRUE(eventually(
            [&] {
                // Asks the automation channel directly instead of using eval(), so an unanswered
                // call is just one more poll and not a recorded test failure.
                const auto loaded = platform::automation_eval(
                    home.automation_socket(), label,
                    // Each surface's own page: not the blank document a view opens
                    // with, nor the engine's warm-up page the main window's view held.
                    "return location.pathname.endsWith('.html') && document.readyState === 'complete'");
                return loaded && *loaded == "true";
            },
            60s))
            << label << " never finished loading its page";
    }
}

// Empty also when nothing was ever started.
std::optional<int> RunningShell::quit() {
    if (!process) return std::nullopt;
    process->signal(SIGTERM);
    return process->wait(30s);
}

// Checks only that the shell ended in time; the exit code itself is not judged, so a test that
// cares must call quit() and compare it.
RunningShell::~RunningShell() {
    if (!process) return;
    EXPECT_TRUE(quit()) << "the shell did not end after SIGTERM";
}

std::uint16_t RunningShell::backend_port() const {
    std::smatch port;
    // The match refers into this string, so the text needs a name that outlives the search.
    const std::string text = log();
    if (!std::regex_search(text, port, std::regex("Backend reported healthy on port ([0-9]+)\\."))) return 0;
    return static_cast<std::uint16_t>(std::stoul(port[1].str()));
}

// Up to 100 attempts with 100 ms between them, so roughly ten seconds plus the calls themselves. A
// failing script is run again from its first line, so one with side effects must tolerate
// repetition. After the last failure the test is marked failed and the result is empty.
std::string RunningShell::eval(const std::string& label, const std::string& script) {
    Result<std::string> last = fail(ErrorKind::Other, "not tried");
    for (int attempt = 0; attempt < 100; ++attempt) {
        last = platform::automation_eval(home.automation_socket(), label, script);
        if (last) return *last;
        std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "eval in " << label << " failed: " << last.error().message;
    return {};
}

// Text that is not JSON, including the empty result of a failed eval, becomes a discarded value
// instead of an exception.
json RunningShell::eval_json(const std::string& label, const std::string& script) {
    return json::parse(eval(label, script), nullptr, false);
}

// The command is pasted between single quotes without escaping and args goes in as a script
// expression, so pass a plain command name and JSON text. Catching the rejection inside the page
// makes it an ordinary answer; otherwise eval() would take it for a failed script and send the
// command again.
json RunningShell::invoke(const std::string& label, const std::string& command, const std::string& args) {
    return eval_json(label, "try { return {ok: true, value: await window.__NATIVE_BRIDGE__.invoke('" + command + "', " +
                                args + ")}; } catch (e) { return {ok: false, error: String(e)}; }");
}

// An unanswered or malformed request gives an empty map, in which every label reads as hidden.
// Tests that wait for a window to appear simply poll again.
std::map<std::string, bool> RunningShell::windows() {
    std::map<std::string, bool> out;
    auto answer = platform::automation_request(home.automation_socket(), R"({"op":"windows"})");
    if (!answer) return out;
    const json parsed = json::parse(*answer, nullptr, false);
    if (!parsed.contains("value")) return out;
    for (const auto& w : parsed["value"]) out[w["label"].get<std::string>()] = w["visible"].get<bool>();
    return out;
}

json RunningShell::pref_file(const std::string& name) const {
    return json::parse(read_text(home.data_dir() + "/" + name), nullptr, false);
}

BackendAnswer backend_request(std::uint16_t port, const std::string& token, const std::string& method,
                              const std::string& path, const std::optional<json>& body, const std::string& mode) {
    // The length sent below is the byte count of this exact text, so the body is serialised once
    // and used for both.
    const std::string payload = body ? body->dump() : std::string();
    std::string bytes = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nOrigin: vexa-app://localhost\r\nX-Vexa-Local-Token: " + token +
                        "\r\nX-Vexa-Mode: " + mode + "\r\nConnection: close\r\n";
    if (body) bytes += "Content-Type: application/json\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n";
    // The blank line ends the headers and is needed even when no body follows.
    bytes += "\r\n" + payload;
    const auto answer = vexa::test::raw_exchange(port, bytes);
    return BackendAnswer{answer.status, json::parse(answer.body, nullptr, false)};
}

std::string page_local_token(RunningShell& shell) {
    // An undefined value has no JSON form, so a page without a token answers null, which becomes
    // an empty string here.
    const json token = shell.eval_json("main", "return window.__VEXA_LOCAL_TOKEN ?? null");
    return token.is_string() ? token.get<std::string>() : std::string();
}

void pass_master_pin_gate(RunningShell& shell, const std::string& pin) {
    const std::string token = page_local_token(shell);
    const auto status = backend_request(shell.backend_port(), token, "GET", "/security/pin/status");
    ASSERT_EQ(status.status, 200) << status.body.dump();
    // An answer without the field counts as no PIN set. On a relaunch over the same home the PIN
    // already exists, so creation and reload are skipped.
    if (status.body.value("pin_set", false) != true) {
        const auto created = backend_request(shell.backend_port(), token, "POST", "/security/pin", json{{"pin", pin}});
        ASSERT_EQ(created.status, 200) << created.body.dump();
        // The gate read the status before the PIN existed: a fresh page asks for it.
        ASSERT_EQ(shell.eval("main", "window.__gateOld = true; setTimeout(() => location.reload(), 0); return 1"), "1");
        // The reload was put off with setTimeout so the script could answer first. The flag set on
        // the old window disappears with it, so finding it undefined proves that a new document is
        // in place.
        ASSERT_TRUE(
            eventually([&] { return shell.eval("main", "return window.__gateOld === undefined") == "true"; }, 30s));
    }
    // An input alone is not enough: it must be enabled and the page must be asking for the
    // existing PIN, or the digits would be typed into the wrong step.
    const auto asking = [&] {
        return shell.eval("main",
                          "const i = document.querySelector('.vault-pin-input'); return !!i && !i.disabled && "
                          "document.body.innerText.includes('Enter your 4-digit Master PIN')") == "true";
    };
    ASSERT_TRUE(eventually(asking, 30s)) << shell.eval("main", "return document.body.innerText");
    // Looks the input up again for every digit, so a redraw between digits does no harm. Setting
    // value from a script fires no event, so a bubbling input event is sent by hand. For "2468",
    // inputs 0 to 3 receive 2, 4, 6 and 8, with 100 ms after each.
    const std::string typed = shell.eval("main", R"(
        const digits = )" + json(pin).dump() + R"(;
        for (let i = 0; i < digits.length; ++i) {
          const input = document.querySelectorAll('.vault-pin-input')[i];
          input.focus();
          input.value = digits[i];
          input.dispatchEvent(new Event('input', {bubbles: true}));
          await new Promise((r) => setTimeout(r, 100));
        }
        return 1;
    )");
    ASSERT_EQ(typed, "1");
    // The mode badge serves as the sign that the gate has opened; typing alone does not prove that
    // the PIN was accepted.
    EXPECT_TRUE(eventually(
        [&] { return shell.eval("main", "return !!document.querySelector('[data-testid=\"mode-badge\"]')") == "true"; },
        20s))
        << shell.eval("main", "return document.body.innerText");
}

std::string artifacts_dir() {
    const std::string dir = std::string(VEXA_BINARY_DIR) + "/test-artifacts";
    // Does nothing when the folder is already there, so it can be called before each file is
    // written.
    std::filesystem::create_directories(dir);
    return dir;
}

std::string click_element(RunningShell& shell, const std::string& label, const std::string& selector,
                          const std::string& text) {
    // Looks 100 times with 50 ms pauses, which gives the five seconds. The result "clicked" says
    // only that a matching element was found and clicked, not that the page reacted, so callers
    // check the effect separately.
    return shell.eval(label, R"(
        const want = )" + nlohmann::json(text).dump() +
                                 R"(;
        for (let i = 0; i < 100; ++i) {
          const hit = [...document.querySelectorAll()" +
                                 nlohmann::json(selector).dump() + R"()].find((e) => e.textContent.includes(want));
          if (hit) { hit.click(); return 'clicked'; }
          await new Promise((r) => setTimeout(r, 50));
        }
        return 'missing';
    )");
}

// Looks once and does not wait for the element, so wrap it in eventually() when the page may still
// be drawing.
bool element_present(RunningShell& shell, const std::string& label, const std::string& selector) {
    return shell.eval(label, "return !!document.querySelector(" + nlohmann::json(selector).dump() + ")") == "true";
}

// Endless animations are left out because their finished promise never settles, and a cancelled
// one rejects, which is caught so that it cannot abort the wait. The wait is bounded at 8 s.
void save_settled_screenshot(RunningShell& shell, const std::string& label, const std::string& title,
                             const std::string& file_name) {
    // A page that draws no frames (its window covered) ends the wait at its
    // bound, and the picture is taken as it is: it is a record, not a check.
    shell.eval(label, R"(
        const finite = document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations !== Infinity);
        const drawn = Promise.all(finite.map((a) => a.finished.catch(() => {})))
            .then(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        await Promise.race([drawn, new Promise((done) => setTimeout(done, 8000))]);
        return null;
    )");
    if (const auto error = save_window_screenshot(title, file_name)) ADD_FAILURE() << file_name << ": " << *error;
}

}  // namespace vexa::shell::test
