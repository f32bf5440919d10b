// The live stats answer kept whole: made again exactly when the record, the
// settings object or a flight counter is not the one it was made from, and
// kept for each mode apart.
#include <gtest/gtest.h>

#include <functional>

#include "metering/kept_live_stats.hpp"

namespace vexa::service {
namespace {

using Json = nlohmann::json;

// Pairs one edit of the parts with whether it must cause a new answer. The test asks for an
// answer, applies the edit to the same parts and asks again, counting how often the maker ran. It
// then asks for the other mode and returns to the first, to show that neither displaces the other.
struct Change {
    const char* name;
    std::function<void(LiveStatsParts&)> apply;
    bool made_again;
};

TEST(KeptLiveStats, IsMadeAgainExactlyWhenAPartIsNotTheOneItWasMadeFrom) {
    // The record and the settings are compared by object, not by content: an equal copy still
    // counts as a change. The counters are compared by value.
    const Change changes[] = {
        {"nothing", [](LiveStatsParts&) {}, false},
        {"the same record text in a new object",
         [](LiveStatsParts& p) { p.record = std::make_shared<const std::string>(*p.record); }, true},
        {"the same settings in a new object",
         [](LiveStatsParts& p) { p.settings = std::make_shared<const Json>(*p.settings); }, true},
        {"one more observed", [](LiveStatsParts& p) { ++p.counts.observed; }, true},
        {"a later observation", [](LiveStatsParts& p) { p.counts.last_observed_ms = 2; }, true},
        {"a reroute executed", [](LiveStatsParts& p) { ++p.counts.reroute_executed; }, true},
        {"a reroute failed", [](LiveStatsParts& p) { ++p.counts.reroute_failed; }, true},
        {"a later reroute", [](LiveStatsParts& p) { p.counts.last_reroute_ms = 3; }, true},
        {"another reroute status", [](LiveStatsParts& p) { p.counts.last_reroute_status = "no_fallback"; }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        KeptLiveStats kept;
        LiveStatsParts parts{std::make_shared<const std::string>("{\"a\":1}"),
                             std::make_shared<const Json>(Json{{"flight_rules", "observe"}}),
                             FlightCounts{4, 1, 0, 0, std::nullopt, "executed"}};
        int made = 0;
        // The number in the text is the count of runs so far, so each answer shows which run made
        // it.
        auto make = [&] { return "answer " + std::to_string(++made); };
        // Holding this pointer keeps the first answer alive, so a new answer cannot reuse its
        // address and pass for the same object below.
        auto first = kept.text(AppMode::Live, parts, make);
        EXPECT_EQ(*kept.text(AppMode::Live, parts, make), "answer 1");
        change.apply(parts);
        auto then = kept.text(AppMode::Live, parts, make);
        EXPECT_EQ(*then, change.made_again ? "answer 2" : "answer 1");
        EXPECT_EQ(then == first, !change.made_again) << "a kept answer is the same object";
        // Each mode keeps its own answer.
        EXPECT_EQ(*kept.text(AppMode::Sandbox, parts, make), change.made_again ? "answer 3" : "answer 2");
        // After an edit that counts, live is "answer 2" and sandbox "answer 3"; live must still
        // give 2 here, not make a fourth.
        EXPECT_EQ(*kept.text(AppMode::Live, parts, make), *then);
    }
}

}  // namespace
}  // namespace vexa::service
