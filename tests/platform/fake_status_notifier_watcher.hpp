// A stand-in StatusNotifierItem host for desktop tests. It owns
// org.kde.StatusNotifierWatcher on the session bus from a thread of its own
// (so it answers while the test blocks), records the items that register,
// and reads and clicks an item's menu over com.canonical.dbusmenu the way a
// panel would. A tray created after the name is owned takes the indicator
// path; without one the framework falls back to its own icon.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"

namespace platform_test {

struct RegisteredItem {
    std::string bus_name;     // the item's unique connection name
    std::string object_path;  // where org.kde.StatusNotifierItem lives
};

// One top-level entry of an item's menu, with what a panel draws from it.
struct MenuEntry {
    int id = 0;
    std::string label;
    bool enabled = true;
    bool visible = true;
    std::string type;      // "" for a plain item, "separator" for a divider
    std::string shortcut;  // the accelerator's key names, "" when none
    bool has_submenu = false;
};

class FakeStatusNotifierWatcher {
public:
    FakeStatusNotifierWatcher();
    ~FakeStatusNotifierWatcher();
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
    FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

    // Whether the watcher name was acquired (waited for in the constructor).
    bool owns_name() const;
    // The first item that registers, waited for up to `timeout`.
    std::optional<RegisteredItem> wait_for_item(std::chrono::milliseconds timeout);

    // The item's menu object path (its "Menu" property).
    vexa::Result<std::string> menu_path(const RegisteredItem& item);
    // The menu's top level, in order, from GetLayout.
    vexa::Result<std::vector<MenuEntry>> menu(const RegisteredItem& item);
    // Sends Event(id, "clicked", 0, 0), as a panel does when the user picks an item.
    vexa::Result<void> click(const RegisteredItem& item, int id);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform_test
