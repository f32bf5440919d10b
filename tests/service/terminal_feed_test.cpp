// The terminal feed's resume point for a reconnecting stream reader, and
// the event stream a reader is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activity/terminal_feed.hpp"

namespace vexa::service {
namespace {

void publish_n(TerminalFeed& feed, AppMode mode, int n) {
    for (int i = 0; i < n; ++i) feed.publish(mode, "INFO", "api_call", "call", nlohmann::json::object(), "api_proxy");
}

TEST(TerminalFeed, ResumesRightAfterAHeldEventOfTheReadersMode) {
    SystemClock clock;
    TerminalFeed feed(clock);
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
    SystemClock clock;
    TerminalFeed feed(clock);
    publish_n(feed, AppMode::Live, static_cast<int>(TerminalFeed::kKept) + 1);  // evt-1 is dropped
    EXPECT_EQ(feed.resume_after(AppMode::Live, "evt-1"), feed.last_seq());
    EXPECT_EQ(feed.resume_after(AppMode::Live, "evt-2"), 2u);
}

class FixedClock final : public Clock {
public:
    std::int64_t wall_ms() const override { return 1767225600123; }  // 2026-01-01T00:00:00.123Z
    std::chrono::steady_clock::time_point monotonic() const override { return {}; }
};

// The stream sends the reader's mode only, each event after its id line; a
// wait that ends with nothing sends a heartbeat stamped by the service's
// clock, and the stream ends once the feed closes.
TEST(TerminalFeed, TheStreamFramesTheModesEventsAndStampsItsHeartbeat) {
    FixedClock clock;
    TerminalFeed feed(clock);
    publish_n(feed, AppMode::Live, 1);      // evt-1: before the reader came
    publish_n(feed, AppMode::Live, 1);      // evt-2
    publish_n(feed, AppMode::Showcase, 1);  // evt-3
    std::vector<std::string> written;
    bool ended = stream_events(
        feed, AppMode::Live, 1, 1, clock, [] { return true; },
        [&](const std::string& text) {
            written.push_back(text);
            if (written.size() == 3) feed.close();
            return true;
        });
    EXPECT_TRUE(ended);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], "retry: 3000\n: connected\n\n");
    EXPECT_EQ(written[1].rfind("id: evt-2\ndata: {", 0), 0u) << written[1];
    EXPECT_EQ(written[1].find("evt-3"), std::string::npos);
    EXPECT_EQ(written[2], ": heartbeat 2026-01-01T00:00:00.123Z\n\n");
}

TEST(TerminalFeed, TheStreamStopsAtTheFirstFailedWrite) {
    FixedClock clock;
    TerminalFeed feed(clock);
    int writes = 0;
    bool ended = stream_events(
        feed, AppMode::Live, 0, 1, clock, [] { return true; }, [&](const std::string&) { return ++writes < 2; });
    EXPECT_FALSE(ended);
    EXPECT_EQ(writes, 2);
}

}  // namespace
}  // namespace vexa::service
