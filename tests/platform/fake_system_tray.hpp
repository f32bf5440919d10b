// A stand-in XEmbed system tray for desktop tests on a display with no
// panel: it owns the screen's _NET_SYSTEM_TRAY selection from a thread of its
// own, embeds the first icon that asks to dock into a small mapped window at
// a fixed place, and so gives a GtkStatusIcon something a pointer can click.
// Start it before the icon is created.
#pragma once

#include <chrono>
#include <memory>

namespace platform_test {

class FakeSystemTray {
public:
    // The docked icon's top-left corner on the root window, and its size: the
    // bottom-left corner of a 1920x1080 screen, where no test window lies
    // (without a window manager a window mapped later would cover the tray).
    static constexpr int kX = 0, kY = 1056, kSize = 24;

    FakeSystemTray();
    ~FakeSystemTray();
    FakeSystemTray(const FakeSystemTray&) = delete;
    FakeSystemTray& operator=(const FakeSystemTray&) = delete;

    // Whether the selection is ours (false without a display).
    bool managing() const;
    // Waits until an icon has docked and been embedded.
    bool wait_for_icon(std::chrono::milliseconds timeout);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform_test
