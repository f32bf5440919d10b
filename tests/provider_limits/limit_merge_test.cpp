/*
 * Checks merge_state_limits, which changes the target in place so that its limits become those of
 * the stored state while its other members stay. The first test compares whole merged states; the
 * second checks the general rule that target and stored then have the same limit_subset.
 */
#include <gtest/gtest.h>

#include "provider_limits/canonical_json.hpp"
#include "provider_limits/limit_subset.hpp"

namespace vexa::provider_limits {
namespace {

Json parse(const char* text) { return Json::parse(text); }

TEST(MergeStateLimits, CarriesStoredLimitsAndKeepsEverythingElse) {
    struct Case {
        const char* name;
        const char* target;
        const char* stored;
        const char* merged;
    };
    // Projects follow the stored set. One that is an object in both keeps its own other members,
    // so kept stays red; one that is new, or wasn't an object in the target, is copied whole with
    // its color or label. For rpm only objects count as limits: in a the object is removed, in b
    // it gives way to 7, in c the 5 stays, in d it gives way to the object, and in e the stored 8
    // is not taken over.
    const Case cases[] = {
        {"top-level members replaced or removed", R"({"theme":"dark","limits":{"limit":1},"unlimitedFlags":true})",
         R"({"limits":{"limit":2},"limitProfiles":[],"theme":"light"})",
         R"({"limitProfiles":[],"limits":{"limit":2},"theme":"dark"})"},
        {"stored state not an object removes every limit member", R"({"theme":"dark","limits":1,"projects":{"p":{}}})",
         "null", R"({"theme":"dark"})"},
        {"projects dropped, merged and added whole",
         R"({"projects":{"gone":{"limit":1},"kept":{"limit":1,"color":"red","rpm":5},"flat":3}})",
         R"({"projects":{"kept":{"limit":9,"color":"blue"},"flat":{"limit":4,"color":"green"},"new":{"budget":7,"label":"N"}}})",
         R"({"projects":{"flat":{"color":"green","limit":4},"kept":{"color":"red","limit":9,"rpm":5},"new":{"budget":7,"label":"N"}}})"},
        {"stored projects not an object removes the target's", R"({"projects":{"p":{"limit":1}}})",
         R"({"projects":[1]})", "{}"},
        {"providers removed when the stored node has none",
         R"({"projects":{"p":{"providers":{"o":{"limit":1,"name":"O"}},"color":"red"}}})",
         R"({"projects":{"p":{"limit":3}}})", R"({"projects":{"p":{"color":"red","limit":3}}})"},
        {"providers merged to any depth",
         R"({"projects":{"p":{"providers":{"o":{"limit":1,"name":"O","providers":{"s":{"warning":1,"tag":"t"}}},"x":{"limit":2}}}}})",
         R"({"projects":{"p":{"providers":{"o":{"limit":5,"name":"Other","providers":{"s":{"warning":2}}},"y":{"tpm":{"cap":1},"name":"Y"}}}}})",
         R"({"projects":{"p":{"providers":{"o":{"limit":5,"name":"O","providers":{"s":{"tag":"t","warning":2}}},"y":{"name":"Y","tpm":{"cap":1}}}}}})"},
        {"rpm: stored object taken; target object removed or replaced; target scalar kept",
         R"({"projects":{"a":{"rpm":{"cap":1}},"b":{"rpm":{"cap":1}},"c":{"rpm":5},"d":{"rpm":5},"e":{}}})",
         R"({"projects":{"a":{},"b":{"rpm":7},"c":{},"d":{"rpm":{"cap":2}},"e":{"rpm":8}}})",
         R"({"projects":{"a":{},"b":{"rpm":7},"c":{"rpm":5},"d":{"rpm":{"cap":2}},"e":{}}})"},
    };
    for (const Case& c : cases) {
        Json target = parse(c.target);
        const Json stored = parse(c.stored);
        merge_state_limits(target, stored);
        // Comparing the whole target, not its subset, is what catches a lost or wrongly added
        // member outside the limits.
        EXPECT_EQ(canonical_text(target), c.merged) << c.name;
    }
}

TEST(MergeStateLimits, LeavesTheSubsetOfTheStoredState) {
    // In the first pair the stored tpm 3 is no limit, and the project q holds only text, yet q
    // still has to appear as an empty node in both subsets. In the second, limits must go and a
    // null unlimitedFlags must arrive.
    const char* pairs[][2] = {
        {R"({"projects":{"p":{"providers":{"o":{"rpm":{"a":1}}}}}})",
         R"({"limits":{"x":1},"projects":{"p":{"providers":{"o":{"rpm":{"b":2},"tpm":3}},"warning":4},"q":"flat"}})"},
        {R"({"limits":[1],"other":{}})", R"({"unlimitedFlags":null})"},
    };
    for (const auto& [target_text, stored_text] : pairs) {
        Json target = parse(target_text);
        const Json stored = parse(stored_text);
        merge_state_limits(target, stored);
        EXPECT_EQ(canonical_text(limit_subset(target)), canonical_text(limit_subset(stored))) << target_text;
    }
}

TEST(MergeStateLimits, ScalarTargetMemberAgainstStoredScalarIsNotALimit) {
    // rpm 5 in the target and rpm 8 in the stored node: neither is a limit,
    // so the target keeps 5 and the subsets still agree.
    Json target = parse(R"({"projects":{"p":{"rpm":5}}})");
    merge_state_limits(target, parse(R"({"projects":{"p":{"rpm":8}}})"));
    EXPECT_EQ(canonical_text(target), R"({"projects":{"p":{"rpm":5}}})");
}

}  // namespace
}  // namespace vexa::provider_limits
