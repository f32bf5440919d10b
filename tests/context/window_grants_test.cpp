#include "context/window_grants.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vexa::context {
namespace {

TEST(WindowGrants, TableHasOneEntryPerCommand) {
    std::set<std::string> keys;
    for (const auto& g : window_grants()) keys.insert(g.command);
    EXPECT_EQ(window_grants().size(), 92u);
    EXPECT_EQ(keys.size(), 92u);
}

TEST(WindowGrants, WindowOperationsPerWindow) {
    struct Case {
        const char* command;
        std::set<std::string> allowed;
    };
    const std::set<std::string> all(std::begin(kWindowLabels), std::end(kWindowLabels));
    const Case cases[] = {
        {"plugin:window|start_dragging", all},
        {"plugin:window|set_size", {"assistant", "ghost"}},
        {"plugin:window|minimize", {"assistant"}},
        {"plugin:window|start_resize_dragging", {"assistant"}},
        {"plugin:window|inner_size", all},
        {"plugin:event|listen", all},
        {"plugin:window|close", {}},
        {"plugin:window|hide", {}},
        {"plugin:window|set_always_on_top", {}},
        {"plugin:webview|create_webview", {}},
        {"plugin:notification|notify", {}},
        {"plugin:global-shortcut|register", {}},
        {"plugin:autostart|enable", {}},
    };
    for (const auto& c : cases)
        for (auto label : kWindowLabels)
            EXPECT_EQ(is_granted(label, c.command), c.allowed.count(std::string(label)) == 1) << c.command << " " << label;
    EXPECT_FALSE(is_granted("intruder", "plugin:window|start_dragging"));
}

}  // namespace
}  // namespace vexa::context
