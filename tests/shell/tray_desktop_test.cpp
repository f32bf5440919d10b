// The shell's tray in the real test shell over the real backend, under a
// virtual 1920x1080 display and a private session bus on which a stand-in
// StatusNotifierWatcher plays the panel: the menu the shell exports, and
// what clicking its items does to the surfaces, the cockpit's preference file
// and the process. Without a watcher, the fallback icon docked in a
// stand-in system tray toggles the cockpit on a left click.
#include <gtest/gtest.h>
#include <unistd.h>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/automation.hpp"
#include "platform/fake_status_notifier_watcher.hpp"
#include "platform/fake_system_tray.hpp"
#include "shell/shell_process.hpp"
#include "shell/surfaces_x11.hpp"
#include "support/atomic_file.hpp"

namespace vexa::shell::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform_test::FakeStatusNotifierWatcher;
using platform_test::FakeSystemTray;
using platform_test::MenuEntry;
using platform_test::RegisteredItem;

// Re-run this test binary under Xvfb and a session bus the first time.
const bool kWrapped = [] {
    if (std::getenv("VEXA_TRAY_DESKTOP_WRAPPED") != nullptr) return true;
    ::setenv("VEXA_TRAY_DESKTOP_WRAPPED", "1", 1);
    std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", "dbus-run-session", "--"};
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    for (std::string arg; std::getline(cmdline, arg, '\0');) args.push_back(arg);
    char exe[4096];
    const ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (args.size() < 7 || len <= 0) std::_Exit(127);
    args[6].assign(exe, static_cast<std::size_t>(len));
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
    std::perror("execvp xvfb-run");
    std::_Exit(127);
}();

constexpr auto kStartLimit = 120s;
constexpr const char* kReady = "Single-instance sentinel listening on loopback.";

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// One shell over the real backend, installed beside its sidecar.
struct RunningShell {
    ShellHome home;
    std::unique_ptr<ShellProcess> process;
    std::string backend_path() const { return home.root.path() + "/app/binaries/vexa-backend"; }

    void start() {
        const std::string binary = install_shell(home, Sidecar::Present);
        process = std::make_unique<ShellProcess>(
            home, "shell", std::vector<std::string>{"VEXA_TEST_AUTOMATION_SOCKET=" + home.automation_socket()}, binary);
        ASSERT_TRUE(wait_for_text(home.launcher_log(), kReady, kStartLimit)) << log() << process->stderr_text();
    }
    ~RunningShell() {
        if (!process || process->wait(0ms)) return;
        process->signal(SIGTERM);
        EXPECT_TRUE(process->wait(30s)) << "the shell did not end after SIGTERM";
    }
    std::string log() const { return read_text(home.launcher_log()); }
    std::map<std::string, bool> windows() const {
        std::map<std::string, bool> out;
        const auto answer = platform::automation_request(home.automation_socket(), R"({"op":"windows"})");
        if (!answer) return out;
        const json parsed = json::parse(*answer, nullptr, false);
        if (!parsed.contains("value")) return out;
        for (const auto& w : parsed["value"]) out[w["label"].get<std::string>()] = w["visible"].get<bool>();
        return out;
    }
    json cockpit_prefs() const {
        return json::parse(read_text(home.data_dir() + "/cockpit_prefs.json"), nullptr, false);
    }
    std::uint16_t backend_port() const {
        const std::string text = log(), marker = "Backend reported healthy on port ";
        const auto at = text.find(marker);
        return at == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoul(text.substr(at + marker.size())));
    }
};

// The menu as the panel sees it, and clicks on it by label.
struct TrayMenu {
    FakeStatusNotifierWatcher& watcher;
    RegisteredItem item;
    std::vector<MenuEntry> entries;

    void click(const std::string& label) {
        for (const auto& entry : entries)
            if (entry.label == label) {
                const auto done = watcher.click(item, entry.id);
                ASSERT_TRUE(done) << label << ": " << done.error().message;
                return;
            }
        FAIL() << "no menu item " << label;
    }
};

const std::vector<std::string> kLabels = {
    "Show Cockpit",
    "Hide Cockpit",
    "Reset Cockpit Position",
    "Show Mini Cockpit",
    "Hide Mini Cockpit",
    "Show HALO  (Ctrl+Shift+H)",
    "Hide HALO  (Ctrl+Shift+H)",
    "Show Ghost  (Ctrl+Shift+G)",
    "Hide Ghost  (Ctrl+Shift+G)",
    "Show Assistant",
    "Hide Assistant",
    "Open Main App",
    "Quit",
};

TEST(TrayDesktop, TheMenuOpensAndHidesSurfacesResetsTheCockpitAndQuits) {
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.owns_name());
    RunningShell shell;
    std::filesystem::create_directories(shell.home.data_dir());
    const json stored = {{"expanded", true},
                         {"opacity", 0.8},
                         {"pinned", false},
                         {"currentMode", "live"},
                         {"position", {{"x", 100}, {"y", 200}}}};
    ASSERT_TRUE(write_file_atomic(shell.home.data_dir() + "/cockpit_prefs.json", stored.dump(2)));
    shell.start();
    EXPECT_EQ(count_text(shell.log(), "Tray created."), 1) << shell.log();

    const auto item = watcher.wait_for_item(10s);
    ASSERT_TRUE(item) << "the shell's tray never registered";
    const auto entries = watcher.menu(*item);
    ASSERT_TRUE(entries) << entries.error().message;
    std::vector<std::string> labels;
    for (const auto& entry : *entries) {
        labels.push_back(entry.label);
        EXPECT_TRUE(entry.enabled && entry.visible) << entry.label;
        EXPECT_EQ(entry.type, "") << "no separators: " << entry.label;
        EXPECT_EQ(entry.shortcut, "") << "no accelerators: " << entry.label;
        EXPECT_FALSE(entry.has_submenu) << entry.label;
    }
    EXPECT_EQ(labels, kLabels);
    TrayMenu menu{watcher, *item, *entries};

    // Show and hide keep the prewarmed windows; the cockpit opens at its stored place.
    ASSERT_FALSE(shell.windows()["cockpit"]);
    menu.click("Show Cockpit");
    EXPECT_TRUE(eventually([&] { return shell.windows()["cockpit"]; }));
    EXPECT_TRUE(eventually([&] { return mapped_window_rect("Vexa Cockpit") == WindowRect{100, 200, 760, 430}; }));
    menu.click("Hide Cockpit");
    EXPECT_TRUE(eventually([&] { return !shell.windows()["cockpit"]; }));
    for (bool visible : {true, false}) {
        menu.click(visible ? "Show HALO  (Ctrl+Shift+H)" : "Hide HALO  (Ctrl+Shift+H)");
        EXPECT_TRUE(eventually([&] { return shell.windows()["halo"] == visible; })) << visible;
    }
    EXPECT_EQ(shell.windows().size(), 6u) << "no window was built or destroyed";

    // Reset with the cockpit hidden: the stored place is dropped, the rest kept,
    // and the cockpit shows in its top-right corner. Like every move of the
    // cockpit, the move to the corner is then stored by its move handler.
    menu.click("Reset Cockpit Position");
    EXPECT_TRUE(eventually([&] { return shell.windows()["cockpit"]; }));
    EXPECT_TRUE(eventually([&] { return mapped_window_rect("Vexa Cockpit") == WindowRect{1136, 24, 760, 430}; }));
    json expected = stored;
    expected["position"] = {{"x", 1136}, {"y", 24}};
    EXPECT_TRUE(eventually([&] { return shell.cockpit_prefs() == expected; })) << shell.cockpit_prefs().dump();
    EXPECT_EQ(count_text(shell.log(), "Tray action failed"), 0) << shell.log();

    // Quit: the run ends with 0 and takes the backend tree with it.
    const std::uint16_t port = shell.backend_port();
    ASSERT_NE(port, 0);
    ASSERT_FALSE(processes_running(shell.backend_path()).empty());
    menu.click("Quit");
    const auto code = shell.process->wait(30s);
    ASSERT_TRUE(code) << "the shell did not end after Quit";
    EXPECT_EQ(*code, 0) << shell.process->stderr_text();
    EXPECT_TRUE(processes_running(shell.backend_path()).empty()) << "the backend tree is gone";
    EXPECT_FALSE(connect_loopback(port)) << "nothing listens on the backend port";
}

TEST(TrayDesktop, WithoutAWatcherALeftClickOnTheFallbackIconTogglesTheCockpit) {
    FakeSystemTray system_tray;
    ASSERT_TRUE(system_tray.managing());
    RunningShell shell;
    shell.start();
    ASSERT_TRUE(system_tray.wait_for_icon(10s)) << "the shell's icon never docked";
    const std::string x = std::to_string(FakeSystemTray::kX + FakeSystemTray::kSize / 2);
    const std::string y = std::to_string(FakeSystemTray::kY + FakeSystemTray::kSize / 2);
    const auto click = [&](const char* button) {
        const std::string command = "xdotool mousemove " + x + " " + y + " click " + button;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    ASSERT_FALSE(shell.windows()["cockpit"]);
    // Retried until the embedded icon is mapped and takes the pointer.
    for (int attempt = 0; attempt < 20 && !shell.windows()["cockpit"]; ++attempt) {
        click("1");
        eventually([&] { return shell.windows()["cockpit"]; }, 500ms);
    }
    ASSERT_TRUE(shell.windows()["cockpit"]) << "a left click shows the cockpit";
    EXPECT_TRUE(eventually([&] { return mapped_window_rect("Vexa Cockpit") == WindowRect{1136, 24, 760, 430}; }));
    click("1");
    EXPECT_TRUE(eventually([&] { return !shell.windows()["cockpit"]; })) << "and the next one hides it";
    // The icon handles its clicks in order, so once the right click's menu is
    // up the middle click before it has been handled too.
    const int popups = count_mapped_popups();
    click("2");
    click("3");
    ASSERT_TRUE(eventually([&] { return count_mapped_popups() > popups; })) << "the right click's menu never opened";
    EXPECT_FALSE(shell.windows()["cockpit"]) << "the middle button does nothing";
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    EXPECT_EQ(count_text(shell.log(), "Tray icon toggle failed"), 0) << shell.log();
}

}  // namespace
}  // namespace vexa::shell::test
