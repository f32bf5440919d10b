// The stored flight rules as the capture proxy reads them, from the case
// table the pages' normaliser runs too (web/main/limits/flight-rules/), so both
// sides agree on what a record means.
#include <gtest/gtest.h>

#include "limits/flight_rules.hpp"
#include "support/case_file.hpp"

namespace vexa::service {
namespace {

using Json = nlohmann::json;

TEST(FlightRulesCases, ReadsEveryStoredFormAsThePagesDo) {
    const Json table = test::read_case_file("web/main/limits/flight-rules/normalize-cases.json");
    ASSERT_FALSE(table["cases"].empty());
    for (const Json& c : table["cases"]) {
        FlightRules rules = normalize_flight_rules({{"enforced_limits_v1", {{"flight_rules", c["rules"]}}}});
        Json read = {{"observe_override", rules.action_mode == "observe"},
                     {"action_mode", rules.action_mode},
                     {"fallback_model", rules.fallback_model},
                     {"provider_fallback_models", rules.provider_fallback_models}};
        EXPECT_EQ(read, c["normalized"]) << c["name"];
    }
}

}  // namespace
}  // namespace vexa::service
