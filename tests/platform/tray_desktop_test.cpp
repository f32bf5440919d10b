// The framework's tray on a virtual display and a private session bus: over a
// stand-in StatusNotifierWatcher the tray registers as an indicator whose
// exported menu carries the given items and fires their handler when a panel
// clicks them; with no watcher it falls back to the GtkStatusIcon, which a
// stand-in system tray embeds so that the pointer can click it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop_wrap.hpp"
#include "platform/fake_status_notifier_watcher.hpp"
#include "platform/fake_system_tray.hpp"
#include "platform/test_process.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
using platform_test::FakeStatusNotifierWatcher;
using platform_test::FakeSystemTray;
using platform_test::MenuEntry;
using platform_test::TestProcess;

class TrayHost {
public:
    TrayHost() {
        dir_ = vexa::test::make_temp_folder("platform-tray");
        process_ = std::make_unique<TestProcess>(
            std::vector<std::string>{VEXA_BINARY_DIR "/tests/platform/tray_test_host", "--data", dir_ + "/data"},
            std::vector<std::string>{"HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_, "XDG_CONFIG_HOME=" + dir_ + "/config",
                                     "XDG_DATA_HOME=" + dir_ + "/share", "XDG_CACHE_HOME=" + dir_ + "/cache"});
    }
    ~TrayHost() {
        process_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::optional<std::string> line(std::chrono::milliseconds timeout = 10s) { return process_->read_line(timeout); }

private:
    std::string dir_;
    std::unique_ptr<TestProcess> process_;
};

TEST(TrayDesktop, OverAWatcherTheIndicatorRegistersAndItsMenuClicksFireTheItems) {
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.owns_name());
    TrayHost host;
    ASSERT_EQ(host.line(30s), "backend appindicator");
    const auto item = watcher.wait_for_item(10s);
    ASSERT_TRUE(item) << "the indicator never registered";

    // The indicator registers before its menu object is exported: ask
    // again for a while.
    auto menu = watcher.menu(*item);
    for (int i = 0; i < 100 && !menu; ++i) {
        std::this_thread::sleep_for(100ms);
        menu = watcher.menu(*item);
    }
    ASSERT_TRUE(menu) << menu.error().message;
    ASSERT_EQ(menu->size(), 3u);
    const struct {
        const char* label;
        bool enabled;
    } expected[] = {{"First", true}, {"Second  (Ctrl+Shift+X)", true}, {"Unavailable", false}};
    for (std::size_t i = 0; i < menu->size(); ++i) {
        const MenuEntry& entry = (*menu)[i];
        EXPECT_EQ(entry.label, expected[i].label);
        EXPECT_EQ(entry.enabled, expected[i].enabled) << entry.label;
        EXPECT_TRUE(entry.visible) << entry.label;
        EXPECT_EQ(entry.type, "") << entry.label;
        EXPECT_EQ(entry.shortcut, "") << entry.label;
        EXPECT_FALSE(entry.has_submenu) << entry.label;
    }

    for (const auto& [index, id] :
         std::vector<std::pair<std::size_t, std::string>>{{1, "second"}, {0, "first"}, {1, "second"}}) {
        ASSERT_TRUE(watcher.click(*item, (*menu)[index].id));
        EXPECT_EQ(host.line(), "menu " + id);
    }
}

TEST(TrayDesktop, WithoutAWatcherTheStatusIconReportsClicksOfTheLeftButton) {
    FakeSystemTray system_tray;
    ASSERT_TRUE(system_tray.managing());
    TrayHost host;
    ASSERT_EQ(host.line(30s), "backend statusicon");
    ASSERT_TRUE(system_tray.wait_for_icon(10s)) << "the status icon never docked";

    const std::string x = std::to_string(FakeSystemTray::kX + FakeSystemTray::kSize / 2);
    const std::string y = std::to_string(FakeSystemTray::kY + FakeSystemTray::kSize / 2);
    // Retried until the embedded icon is mapped and takes the pointer.
    std::optional<std::string> pressed;
    for (int attempt = 0; attempt < 20 && !pressed; ++attempt) {
        ASSERT_EQ(platform_test::run_command({"xdotool", "mousemove", x, y, "click", "1"}), 0);
        pressed = host.line(500ms);
    }
    EXPECT_EQ(pressed, "icon click left pressed");
    EXPECT_EQ(host.line(), "icon click left released");
}

}  // namespace

int main(int argc, char** argv) {
    platform_test::ensure_wrapped(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
