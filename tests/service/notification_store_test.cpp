// The delivery store's event reads that status and dispatch lean on: the
// newest event of each kind, and the sends still holding a cooldown.
#include <gtest/gtest.h>

#include <algorithm>

#include "notifications/store.hpp"
#include "support/temp_dir.hpp"

namespace vexa::service::notifications {
namespace {

// The reads take the current time as an argument, so a fixed value lets the cases sit exactly one
// millisecond either side of a boundary.
constexpr std::int64_t kNow = 1'800'000'000'000;
// The longest cooldown, converted from minutes to milliseconds.
constexpr std::int64_t kWeekMs = kMaxCooldownMinutes * 60000;

class NotificationStore : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs with a
    // null db_.
    void SetUp() override {
        auto db = Database::open(dir_.file("vexa.db"));
        ASSERT_TRUE(db) << db.error().message;
        db_ = std::move(*db);
    }

    // Inserts one event in its own write transaction and returns its row id, or 0 after reporting
    // a failed insert. The defaults describe one live ntfy "budget" event for "dest", so a test
    // spells out only the part it varies.
    std::int64_t add(std::string status, std::int64_t created_ms, AppMode mode = AppMode::Live,
                     std::string channel = "ntfy", std::string event_key = "budget", std::int64_t cooldown_ms = 0,
                     std::string destination_key = "dest") {
        DeliveryEvent e;
        e.channel = std::move(channel);
        e.event_key = std::move(event_key);
        e.event_type = "global_budget_limit_reached";
        e.severity = "limit";
        e.status = std::move(status);
        e.destination_key = std::move(destination_key);
        e.cooldown_ms = cooldown_ms;
        e.created_ms = created_ms;
        auto id = db_->write([&](Tx& tx) { return insert_event(tx, mode, e); });
        EXPECT_TRUE(id);
        return id ? *id : 0;
    }

    // Members are destroyed in reverse order, so the database must be declared after the directory
    // that holds its file: it is then closed first.
    test::TempDir dir_{"vexa-notify-store"};
    std::unique_ptr<Database> db_;
};

// Maps "no event" to 0, which lets one EXPECT_EQ cover both a found row and an absent one.
std::int64_t id_of(const std::optional<DeliveryEvent>& e) { return e ? e->id : 0; }

// Three statuses compete for the "sent" slot: delivered, provider_accepted and
// delivery_unverified. The newest creation time wins, and between two rows at kNow - 300 the later
// insert does.
TEST_F(NotificationStore, NewestEventsPickTheNewestOfEachKindAcrossItsStatuses) {
    add("delivered", kNow - 500);
    add("provider_accepted", kNow - 300);
    const auto tied_later = add("delivery_unverified", kNow - 300);  // same time, later row
    add("sending", kNow - 10);                                       // in progress is not a send
    // Newer than every expected row of this channel and mode, so it would show up if "blocked"
    // counted as one of the four kinds.
    add("blocked", kNow - 10);
    add("failed", kNow - 900);
    const auto failed = add("failed", kNow - 800);
    const auto cooldown = add("cooldown", kNow - 700);
    const auto confirmed = add("confirmed", kNow - 600);
    add("delivered", kNow, AppMode::Sandbox);     // another mode
    add("failed", kNow, AppMode::Live, "email");  // another channel

    auto newest = db_->read([&](Tx& tx) { return newest_events(tx, AppMode::Live, "ntfy"); });
    ASSERT_TRUE(newest);
    EXPECT_EQ(id_of(newest->sent), tied_later);
    EXPECT_EQ(id_of(newest->failed), failed);
    EXPECT_EQ(id_of(newest->cooldown), cooldown);
    EXPECT_EQ(id_of(newest->confirmed), confirmed);

    // A mode without rows is a successful read with four empty results, not an error.
    auto none = db_->read([&](Tx& tx) { return newest_events(tx, AppMode::Showcase, "ntfy"); });
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->sent || none->failed || none->cooldown || none->confirmed);
}

// A cooldown ends at created_ms + cooldown_ms, and that moment is already outside it. A row made
// at kNow - 60'000 with 60'000 to run ends exactly at kNow and holds nothing; one made at kNow -
// 59'000 has a second left.
TEST_F(NotificationStore, CooldownsHoldUntilTheirEndEvenAtTheLongestCooldown) {
    struct Case {
        const char* name;
        std::string status;
        std::int64_t created_ms, cooldown_ms;
        bool cooling;
    };
    // The first row ends at kNow + 1, so a read that looked back less than the longest cooldown
    // would miss it. A send in progress holds its cooldown although its outcome is open, while a
    // failed one releases it at once.
    const Case cases[] = {
        {"a week-long cooldown in its last millisecond", "delivered", kNow - kWeekMs + 1, kWeekMs, true},
        {"a week-long cooldown just run out", "delivered", kNow - kWeekMs, kWeekMs, false},
        {"a short cooldown running", "delivery_unverified", kNow - 59'000, 60'000, true},
        {"a short cooldown run out", "delivery_unverified", kNow - 60'000, 60'000, false},
        {"a send in progress", "sending", kNow - 1, 60'000, true},
        {"a failed send holds none", "failed", kNow - 1, 60'000, false},
        {"no cooldown asked", "delivered", kNow - 1, 0, false},
    };
    for (const auto& c : cases) {
        // The case name doubles as the event key, so rows left by earlier cases cannot answer this
        // case's lookup.
        const std::string key = c.name;
        const auto id = add(c.status, c.created_ms, AppMode::Live, "ntfy", key, c.cooldown_ms);
        auto held = db_->read([&](Tx& tx) { return cooling_event(tx, AppMode::Live, "ntfy", key, "dest", kNow); });
        ASSERT_TRUE(held) << c.name;
        EXPECT_EQ(id_of(*held), c.cooling ? id : 0) << c.name;
        // This read takes no event key, so it also returns cooling rows from earlier cases; the
        // check therefore counts this row's id instead of the size of the result.
        auto all = db_->read([&](Tx& tx) { return cooling_events(tx, AppMode::Live, "ntfy", kNow); });
        ASSERT_TRUE(all) << c.name;
        EXPECT_EQ(std::count_if(all->begin(), all->end(), [&](const DeliveryEvent& e) { return e.id == id; }),
                  c.cooling ? 1 : 0)
            << c.name;
    }
}

// Both matching rows are still cooling, so the newer must be chosen. The four rows at kNow - 10
// are newer still, and each differs in exactly one part of the lookup: destination, event key,
// channel or mode. Dropping any one of those filters returns the wrong id.
TEST_F(NotificationStore, CoolingEventIsTheNewestForThatEventAndDestination) {
    add("delivered", kNow - 2000, AppMode::Live, "ntfy", "budget", 60'000);
    const auto newest = add("delivered", kNow - 1000, AppMode::Live, "ntfy", "budget", 60'000);
    add("delivered", kNow - 10, AppMode::Live, "ntfy", "budget", 60'000, "another destination");
    add("delivered", kNow - 10, AppMode::Live, "ntfy", "another event", 60'000);
    add("delivered", kNow - 10, AppMode::Live, "email", "budget", 60'000);
    add("delivered", kNow - 10, AppMode::Sandbox, "ntfy", "budget", 60'000);

    auto held = db_->read([&](Tx& tx) { return cooling_event(tx, AppMode::Live, "ntfy", "budget", "dest", kNow); });
    ASSERT_TRUE(held);
    EXPECT_EQ(id_of(*held), newest);
}

}  // namespace
}  // namespace vexa::service::notifications
