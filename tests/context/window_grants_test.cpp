/*
 * Checks the table that decides which window may call which framework command, and what the
 * granted handlers answer. A call takes two steps: the window label and command select a grant,
 * then the grant's run function produces a reply with a success flag and a text. The tests cover
 * the table's size and completeness, the result for each window, and the replies of a few
 * handlers. A grant alone does not promise success, since a handler may still refuse with a
 * reason.
 */
#include "context/window_grants.hpp"

#include <gtest/gtest.h>

#include <set>

#include "context/identity.hpp"

namespace vexa::context {
namespace {

TEST(WindowGrants, TableHasOneEntryPerCommand) {
    std::set<std::string> keys;
    for (const auto& g : window_grants()) keys.insert(g.key);
    // The vector and the set of keys must have the same size; a repeated key would shrink only the
    // set. Adding or removing a grant means changing both numbers.
    EXPECT_EQ(window_grants().size(), 92u);
    EXPECT_EQ(keys.size(), 92u);
}

TEST(WindowGrants, WindowOperationsPerWindow) {
    struct Case {
        const char* command;
        // The labels that may call the command; an empty set means that each window is refused.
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
    // Each command is tried with each label, so a window that gains a right fails the test just
    // like one that loses it.
    for (const auto& c : cases)
        for (auto label : kWindowLabels)
            EXPECT_EQ(is_granted(label, c.command), c.allowed.count(std::string(label)) == 1)
                << c.command << " " << label;
    // An unknown label gets nothing, not even a command that all the known windows may call.
    EXPECT_FALSE(is_granted("intruder", "plugin:window|start_dragging"));
}

TEST(WindowGrants, EveryGrantHasItsHandler) {
    for (const auto& g : window_grants()) {
        // The tests below call run straight through the pointer, so a null entry would crash
        // instead of giving a reply.
        EXPECT_NE(g.run, nullptr) << g.key;
        // An entry without windows could never be reached.
        EXPECT_FALSE(g.windows.empty()) << g.key;
    }
}

// A page asking the framework who the application is gets the configured
// product name, version and identifier.
TEST(WindowGrants, TheApplicationQueriesAnswerTheConfiguration) {
    // Built from the production identifier, which is the value the identifier query has to return.
    const ApplicationContext ctx = build_app_context(EmbeddedAssets{}, kProductionIdentifier);
    const platform::AppInfo info = framework_app_info(ctx.config);
    const nlohmann::json no_args = nlohmann::json::object();
    // Replies are JSON text, so strings are expected with their quotes, and bundle_type answers a
    // bare null.
    const std::pair<const char*, const char*> cases[] = {
        {"plugin:app|name", "\"Vexa-Monitor\""},
        {"plugin:app|version", "\"0.2.1\""},
        {"plugin:app|identifier", "\"com.vexa.monitor\""},
        {"plugin:app|bundle_type", "null"},
    };
    for (const auto& [command, expected] : cases) {
        for (auto label : kWindowLabels) {
            const auto* grant = platform::granted_command(window_grants(), label, command);
            // Has to be an ASSERT, because the next line dereferences the pointer.
            ASSERT_NE(grant, nullptr) << command << " " << label;
            const platform::CommandReply reply = grant->run({info, nullptr, label, command, no_args});
            EXPECT_TRUE(reply.ok) << command;
            EXPECT_EQ(reply.text, expected) << command;
        }
    }
}

// The grant exists and the refusal comes from the handler, so the page gets a specific reason
// instead of a missing permission.
TEST(WindowGrants, MenusAndTraysAreRefusedWithTheirReason) {
    const platform::AppInfo info{"Vexa-Monitor", "0.2.1", "com.vexa.monitor"};
    const auto* grant = platform::granted_command(window_grants(), "main", "plugin:tray|new");
    ASSERT_NE(grant, nullptr);
    const platform::CommandReply reply =
        grant->run({info, nullptr, "main", "plugin:tray|new", nlohmann::json::object()});
    EXPECT_FALSE(reply.ok);
    // The command's own name is put in front of the reason, so the text shows which call was
    // refused.
    EXPECT_EQ(reply.text, "plugin:tray|new: menus and trays are built by the application itself on this platform");
}

}  // namespace
}  // namespace vexa::context
