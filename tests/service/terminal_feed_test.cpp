// The terminal feed's resume point for a reconnecting stream reader.
#include <gtest/gtest.h>

#include "activity/terminal_feed.hpp"

namespace vexa::service {
namespace {

void publish_n(TerminalFeed& feed, AppMode mode, int n) {
    for (int i = 0; i < n; ++i) feed.publish(mode, "INFO", "api_call", "call", nlohmann::json::object(), "api_proxy");
}

TEST(TerminalFeed, ResumesRightAfterAHeldEventOfTheReadersMode) {
    TerminalFeed feed;
    publish_n(feed, AppMode::Live, 3);      // evt-1 .. evt-3
    publish_n(feed, AppMode::Showcase, 1);  // evt-4
    const struct {
        const char* name;
        AppMode mode;
        const char* last_event_id;
        std::uint64_t after;
    } cases[] = {
        {"held live event", AppMode::Live, "evt-1", 1},
        {"the newest live event", AppMode::Live, "evt-3", 3},
        {"an event of another mode", AppMode::Live, "evt-4", 4},
        {"an id never published", AppMode::Live, "evt-77", 4},
        {"not an id", AppMode::Live, "x", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(feed.resume_after(c.mode, c.last_event_id), c.after) << c.name;

    std::uint64_t after = feed.resume_after(AppMode::Live, "evt-1");
    auto events = feed.wait_after(AppMode::Live, after, 0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["id"], "evt-2");
    EXPECT_EQ(events[1]["id"], "evt-3");
}

TEST(TerminalFeed, AnEventDroppedFromTheHeldWindowResumesAtTheNewest) {
    TerminalFeed feed;
    publish_n(feed, AppMode::Live, static_cast<int>(TerminalFeed::kKept) + 1);  // evt-1 is dropped
    EXPECT_EQ(feed.resume_after(AppMode::Live, "evt-1"), feed.last_seq());
    EXPECT_EQ(feed.resume_after(AppMode::Live, "evt-2"), 2u);
}

}  // namespace
}  // namespace vexa::service
