// The real test shell under a virtual display and a private session bus,
// with the backend launch stood in by a fixed port: start-up order and log,
// the single-instance hand-off, quitting and relaunching, closing the main
// window, and the app-mode switch seen from every window.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "platform/automation.hpp"
#include "shell/desktop_fixture.hpp"
#include "shell/sentinel.hpp"
#include "shell/x11_close.hpp"
#include "windows_runtime/job_keeper_program.hpp"

namespace vexa::shell::test {
namespace {

using namespace std::chrono_literals;

const bool kWrapped = rerun_under_virtual_display("VEXA_SHELL_DESKTOP_WRAPPED");

constexpr const char* kFocused = "Primary surface focused via relaunch/reopen signal.";
constexpr const char* kTitle = "Vexa-Monitor";

// The backend launch stood in by a fixed port.
void start_and_wait_ready(RunningShell& shell, const std::string& tag) {
    shell.start({}, Backend::StandIn, tag);
    shell.wait_for_pages();
}

void quit_with_sigterm(RunningShell& shell) {
    const auto code = shell.quit();
    ASSERT_TRUE(code) << "the shell did not end after SIGTERM";
    EXPECT_EQ(*code, 0) << shell.stderr_text();
}

std::uint64_t elapsed_ms_of(const std::string& line) { return std::stoull(line.substr(2, line.find("ms]") - 2)); }

TEST(ShellDesktop, StartsInOrderWithOnePauseAndOneVisibleWindow) {
    RunningShell shell;
    start_and_wait_ready(shell, "shell");
    const ShellHome& home = shell.home;
    const auto lines = lines_of(read_text(home.launcher_log()));

    const std::regex format(R"(^\[\+ *[0-9]+ms\] \S.*$)");
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_match(line, format)) << line;
        EXPECT_GE(line.find("ms] "), 8u) << "the field is at least six wide: " << line;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(lines[0].find("ms] ") + 4), "Desktop shell setup started.");

    const std::vector<std::string> in_order = {
        "Backend reported healthy on port 8123.",
        "Detached cockpit window prewarmed.",
        "Mini cockpit window prewarmed.",
        "HALO window prewarmed.",
        "Ghost window prewarmed.",
        "Detached assistant window prewarmed.",
        "Main window ready with API base http://127.0.0.1:8123.",
        "Desktop shell startup completed.",
        kReady,
    };
    std::vector<std::uint64_t> at;
    std::size_t next = 0;
    for (const auto& line : lines)
        if (next < in_order.size() && line.ends_with("ms] " + in_order[next])) {
            at.push_back(elapsed_ms_of(line));
            ++next;
        }
    ASSERT_EQ(next, in_order.size()) << read_text(home.launcher_log());
    EXPECT_GE(at[1] - at[0], 500u) << "the pause before the first prewarm";
    EXPECT_EQ(count_text(read_text(home.launcher_log()),
                         "Desktop shell setup returned; backend launch continues off the UI thread."),
              1);

    EXPECT_EQ(count_mapped_windows(kTitle), 1) << "only the main window is shown";
    quit_with_sigterm(shell);
}

TEST(ShellDesktop, ASecondLaunchAndRawSentinelInputsFocusTheFirstAsTheyShould) {
    RunningShell first;
    start_and_wait_ready(first, "first");
    const ShellHome& home = first.home;

    // Stored display preferences are re-sent to the pages after every focus.
    EXPECT_EQ(first.eval("main",
                         "return await window.__NATIVE_BRIDGE__.invoke('save_cockpit_display_prefs', "
                         "{prefs: {density: 'compact'}})"),
              "null");
    EXPECT_EQ(first.eval("halo",
                         "window.__display = []; await window.__NATIVE_BRIDGE__.listen("
                         "'vexa://cockpit-display-prefs-changed', p => window.__display.push(p)); return true"),
              "true");

    ShellProcess second(home, "second");
    const auto code = second.wait(10s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(second.stderr_text(),
              "[vexa-desktop] Vexa is already running; the focus was handed to the running instance.\n");
    ASSERT_TRUE(wait_for_text(home.launcher_log(), kFocused, 10s, 1));
    std::string display;
    for (int i = 0; i < 50 && (display.empty() || display == "[]"); ++i) {
        display = first.eval("halo", "return window.__display");
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(display, R"([{"prefs":{"density":"compact"}}])");

    const std::uint16_t port = isolated_sentinel_port();
    auto send_raw = [&](const std::string& bytes) {
        UniqueFd c = connect_loopback(port);
        ASSERT_TRUE(c);
        ASSERT_EQ(::send(c.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    };
    // A partial line asks for nothing; the next full request proves it was read and dropped.
    send_raw("VEXA_FOC");
    send_raw("xyzVEXA_FOCUS_PRIMARY\n");  // garbage before a whole line still counts
    ASSERT_TRUE(wait_for_text(home.launcher_log(), kFocused, 10s, 2));
    send_raw("VEXA_FOCUS_PRIMARY\nVEXA_FOCUS_PRIMARY\n");  // two lines in one read: one focus
    ASSERT_TRUE(wait_for_text(home.launcher_log(), kFocused, 10s, 3));

    // Silence: the listener gives up after its read time-out and closes.
    UniqueFd silent = connect_loopback(port);
    ASSERT_TRUE(silent);
    timeval tv{10, 0};
    ::setsockopt(silent.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char byte;
    EXPECT_EQ(::recv(silent.get(), &byte, 1, 0), 0) << "closed by the listener";
    send_raw("VEXA_FOCUS");  // the ten-byte prefix alone asks too
    ASSERT_TRUE(wait_for_text(home.launcher_log(), kFocused, 10s, 4));
    // The listener serves one connection after the other, so once a later
    // full line has focused, the prefix's connection asked all it ever will.
    send_raw(std::string(kFocusLine));
    ASSERT_TRUE(wait_for_text(home.launcher_log(), kFocused, 10s, 5));
    EXPECT_EQ(count_text(read_text(home.launcher_log()), kFocused), 5) << "the prefix asked once";

    // A main window closed to the background comes back on a focus line.
    EXPECT_EQ(first.eval("main",
                         "return await window.__NATIVE_BRIDGE__.invoke('set_background_monitoring', {enabled: true})"),
              "null");
    ASSERT_EQ(request_close_of_mapped_windows(kTitle), 1);
    for (int i = 0; i < 100 && count_mapped_windows(kTitle) != 0; ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(count_mapped_windows(kTitle), 0) << "hidden, not closed";
    EXPECT_FALSE(first.process->wait(0ms)) << "still running";
    send_raw(std::string(kFocusLine));
    ASSERT_TRUE(wait_for_text(home.launcher_log(), kFocused, 10s, 6));
    for (int i = 0; i < 100 && count_mapped_windows(kTitle) != 1; ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(count_mapped_windows(kTitle), 1);

    quit_with_sigterm(first);
}

TEST(ShellDesktop, RelaunchRightAfterQuitRotatesTheLog) {
    RunningShell shell;
    start_and_wait_ready(shell, "run1");
    const ShellHome& home = shell.home;
    const std::string first_run = read_text(home.launcher_log());
    quit_with_sigterm(shell);

    // The port was released with the process, so the next launch is a first instance again.
    start_and_wait_ready(shell, "run2");
    const std::string prev_log = home.data_dir() + "/launcher.prev.log";
    ASSERT_TRUE(wait_for_text(prev_log, kReady, kStartLimit)) << shell.stderr_text();
    ASSERT_TRUE(wait_for_text(home.launcher_log(), kReady, kStartLimit)) << shell.stderr_text();
    const std::string kept = read_text(prev_log);
    EXPECT_EQ(kept.substr(0, first_run.size()), first_run) << "the previous run's lines, from its start";
    EXPECT_EQ(count_text(kept, "Desktop shell setup started."), 1);
    EXPECT_EQ(count_text(read_text(home.launcher_log()), "Desktop shell setup started."), 1);
    quit_with_sigterm(shell);
}

TEST(ShellDesktop, ClosingTheMainWindowWithoutBackgroundMonitoringEndsTheApp) {
    RunningShell shell;
    start_and_wait_ready(shell, "shell");
    ASSERT_EQ(request_close_of_mapped_windows(kTitle), 1);
    const auto code = shell.process->wait(30s);
    ASSERT_TRUE(code) << "still running after the main window's close";
    EXPECT_EQ(*code, 0) << shell.stderr_text();
}

TEST(ShellDesktop, SetAppModeNormalisesStoresAndAnnouncesToEveryWindow) {
    RunningShell shell;
    start_and_wait_ready(shell, "shell");
    const ShellHome& home = shell.home;
    // The main page announces its own mode once mounted: one effect stores it
    // locally, then sends it. The shell handles a page's bridge calls in
    // order, so a call made after that store is answered after the
    // announcement went out to every window; only the changes below then
    // reach the listeners.
    ASSERT_TRUE(eventually(
        [&] { return shell.eval("main", "return localStorage.getItem('vexa_app_mode') !== null") == "true"; }, 60s));
    ASSERT_EQ(shell.eval("main", "await window.__NATIVE_BRIDGE__.window.isVisible(); return true"), "true");
    const std::vector<std::string> labels = {"main", "cockpit", "cockpit-mini", "halo", "ghost", "assistant"};
    for (const auto& label : labels)
        ASSERT_EQ(shell.eval(label,
                             "window.__modes = []; await window.__NATIVE_BRIDGE__.listen('vexa://app-mode-changed', "
                             "p => window.__modes.push(p)); return true"),
                  "true")
            << label;

    struct Case {
        const char* sent;
        const char* mode;
    } cases[] = {{" Showcase ", "showcase"}, {"SANDBOX", "sandbox"}, {"anything", "live"}};
    std::size_t n = 0;
    for (const auto& c : cases) {
        ++n;
        const std::string call =
            "return await window.__NATIVE_BRIDGE__.invoke('set_app_mode', {mode: " + nlohmann::json(c.sent).dump() +
            "})";
        EXPECT_EQ(shell.eval("cockpit", call), "null");
        const auto stored = nlohmann::json::parse(read_text(home.data_dir() + "/cockpit_prefs.json"), nullptr, false);
        EXPECT_EQ(stored.value("currentMode", ""), c.mode);
        for (const auto& label : labels) {
            std::string seen;
            for (int i = 0; i < 50; ++i) {
                seen = shell.eval(label, "return window.__modes");
                if (nlohmann::json::parse(seen, nullptr, false).size() >= n) break;
                std::this_thread::sleep_for(50ms);
            }
            const auto modes = nlohmann::json::parse(seen, nullptr, false);
            ASSERT_EQ(modes.size(), n) << label << ": " << seen;
            EXPECT_EQ(modes.back(), nlohmann::json({{"mode", c.mode}})) << label;
        }
    }
    quit_with_sigterm(shell);
}

TEST(ShellDesktop, WithoutASidecarStartupFailsWithOneAndOpensNoWindow) {
    ShellHome home;
    ShellProcess shell(home, "shell", {}, install_shell(home, Sidecar::Missing));
    const auto code = shell.wait(kStartLimit);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1);
    const std::string log = read_text(home.launcher_log());
    EXPECT_NE(log.find("ms] Desktop startup failed: "), std::string::npos) << log;
    EXPECT_EQ(log.find("prewarmed"), std::string::npos);
    EXPECT_EQ(log.find("Backend reported healthy"), std::string::npos);
    EXPECT_EQ(log.find(kReady), std::string::npos) << "the listener is never handed over";
    EXPECT_NE(shell.stderr_text().find("[vexa-desktop] startup failed: "), std::string::npos) << shell.stderr_text();
}

struct RealBackendCase {
    const char* name;
    bool close_main_window;  // otherwise SIGTERM
};

class WithRealBackend : public ::testing::TestWithParam<RealBackendCase> {};

TEST_P(WithRealBackend, QuittingStopsTheWholeBackendAndExitsZero) {
    RunningShell shell;
    shell.start();
    const std::string backend_path = shell.home.root.path() + "/app/binaries/vexa-backend";
    const std::uint16_t port = shell.backend_port();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(connect_loopback(port)) << "the backend answers on its port";
    EXPECT_FALSE(processes_running(backend_path).empty());

    if (GetParam().close_main_window) {
        ASSERT_EQ(request_close_of_mapped_windows(kTitle), 1);
    } else {
        shell.process->signal(SIGTERM);
    }
    const auto code = shell.process->wait(30s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << shell.stderr_text();
    EXPECT_TRUE(processes_running(backend_path).empty()) << "the backend tree is gone";
    EXPECT_FALSE(connect_loopback(port)) << "nothing listens on the backend port";
}

INSTANTIATE_TEST_SUITE_P(Quit, WithRealBackend,
                         ::testing::Values(RealBackendCase{"Sigterm", false}, RealBackendCase{"CloseMainWindow", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A shell that dies outright runs no clean-up of its own: its job keeper,
// the small program installed beside it, ends the backend's tree and then
// itself.
TEST(WithRealBackendKilled, TheJobKeeperEndsTheBackendTreeAndItself) {
    RunningShell shell;
    shell.start();
    const std::string app = shell.home.root.path() + "/app";
    const std::string backend_path = app + "/binaries/vexa-backend";
    const std::string keeper_path = app + "/" + windows_runtime::kJobKeeperProgram;
    ASSERT_NE(shell.backend_port(), 0);
    EXPECT_FALSE(processes_running(backend_path).empty());
    EXPECT_EQ(processes_running(keeper_path).size(), 1u) << "one keeper for the backend's job";

    shell.process->signal(SIGKILL);
    EXPECT_EQ(shell.process->wait(30s), 128 + SIGKILL);
    EXPECT_TRUE(eventually([&] { return processes_running(backend_path).empty(); })) << "the backend tree is gone";
    EXPECT_TRUE(eventually([&] { return processes_running(keeper_path).empty(); })) << "the keeper is gone";
}

}  // namespace
}  // namespace vexa::shell::test
