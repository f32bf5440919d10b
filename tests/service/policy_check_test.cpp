// The limit policy checks the service applies before it stores a policy or
// accepts a provider state's limits: the ceiling of enclosing scopes, model
// membership and aliases, and refusing only what a change touched.
#include <gtest/gtest.h>

#include "limits/model_membership.hpp"
#include "limits/policy_check.hpp"
#include "support/case_file.hpp"

namespace vexa::service {
namespace {

using Json = nlohmann::json;

// A switched-on limit bucket with a warning of 0, so the limit is the only amount the checks
// compare.
Json on(double limit) { return {{"enabled", true}, {"limit", limit}, {"warning", 0}}; }
// Wraps a bucket in the shape used alike under global, a provider or a project, for example
// {"budget": {"monthly": {...}}}.
Json budget(const char* window, const Json& bucket) { return {{"budget", {{window, bucket}}}}; }

// Reduces each violation to its code and its path as JSON text, such as hierarchy
// ["projects","alpha"], so a failed comparison reads clearly.
std::vector<std::string> codes(const Violations& vs) {
    std::vector<std::string> out;
    for (const auto& v : vs) out.push_back(v["code"].get<std::string>() + " " + v["path"].dump());
    return out;
}

// The case tables the pages run too (web/main/limits/policy/*-cases.json): each
// expected violation names only the members it checks.
Json shown(const Violations& actual, const Json& expected) {
    // Copies from each actual violation just the members its expected counterpart names, so a case
    // table need not list them all. The array keeps the actual length, so a missing or surplus
    // violation still makes the comparison fail.
    Json out = Json::array();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // A surplus violation has no counterpart and borrows the keys of the first expected one,
        // or shows its code alone when none was expected.
        const Json& like = i < expected.size() ? expected[i] : expected.empty() ? Json{{"code", true}} : expected[0];
        Json picked = Json::object();
        for (const auto& [key, unused] : like.items()) {
            (void)unused;
            // An absent member is shown as null, so it cannot pass for a real expected value.
            picked[key] = actual[i].contains(key) ? actual[i][key] : Json();
        }
        out.push_back(std::move(picked));
    }
    return out;
}

TEST(PolicyCheck, RunsTheSharedDocumentCases) {
    const Json table = test::read_case_file("web/main/limits/policy/policy-cases.json");
    // With an empty table the loop would check nothing and the test would pass, so the table must
    // have rows.
    ASSERT_FALSE(table["documents"].empty());
    for (const Json& c : table["documents"])
        EXPECT_EQ(shown(policy_violations(c["policy"]), c["expected"]), c["expected"]) << c["name"];
}

TEST(PolicyCheck, RunsTheSharedChangeCases) {
    const Json table = test::read_case_file("web/main/limits/policy/policy-cases.json");
    ASSERT_FALSE(table["changes"].empty());
    // These cases take the policy before and after an edit, since only problems the edit touched
    // are refused.
    for (const Json& c : table["changes"])
        EXPECT_EQ(shown(policy_change_violations(c["before"], c["after"]), c["expected"]), c["expected"]) << c["name"];
}

TEST(PolicyCheck, TheHierarchyProblemNamesItsBlockersAndTheirLowestCeiling) {
    // Global allows 300, openai 200, project alpha 500, and alpha's use of openai 350. Two of
    // these are too high: 500 is above the global 300, and 350 is above both the openai 200 and
    // the global 300.
    Json policy = {
        {"global", budget("monthly", on(300))},
        {"providers", {{"openai", budget("monthly", on(200))}}},
        {"projects",
         {{"alpha", {{"budget", {{"monthly", on(500)}}}, {"providers", {{"openai", budget("monthly", on(350))}}}}}}}};
    Violations vs = policy_violations(policy);
    // The checks below index both entries, so a wrong count must end the test.
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[0]["message"], "Project alpha monthly exceeds 1 active applicable limit.");
    // Only the global limit encloses the project as a whole; the openai limit of 200 does not
    // lower this ceiling.
    EXPECT_EQ(vs[0]["maximum"], 300);
    EXPECT_EQ(vs[0]["id"], R"([["projects","alpha"],"dollars","monthly"])");
    // A provider's limit reaches a project only through the project's use of that provider.
    const Json& nested = vs[1];
    EXPECT_EQ(nested["message"], "Project alpha Provider openai monthly exceeds 2 active applicable limits.");
    // With two blockers the maximum is the lower of 200 and 300. Alpha's own 500 is not among
    // them, because 350 fits under it.
    EXPECT_EQ(nested["maximum"], 200);
    ASSERT_EQ(nested["blockers"].size(), 2u);
    EXPECT_EQ(nested["blockers"][0]["label"], "Provider openai");
    EXPECT_EQ(nested["blockers"][1]["label"], "Global");
}

TEST(PolicyCheck, ProviderStateLimitsAreCheckedAsThePolicyAndTheOlderFields) {
    // The older "limits" entry is the same in every variant below, so it must not appear among the
    // violations.
    Json before = {{"limitProfiles", {{"global", budget("monthly", on(300))}}},
                   {"limits", {{"global", {{"limit", -1}}}}}};
    Json raised = before;
    // 400 for the project is above the unchanged global 300, so the project that was added is
    // reported.
    raised["limitProfiles"]["projects"] = {{"alpha", budget("monthly", on(400))}};
    EXPECT_EQ(codes(provider_limits_violations(before, raised)),
              std::vector<std::string>{"hierarchy [\"projects\",\"alpha\"]"});
    Json flag = before;
    // The older flags must be checked as well: a text value is refused, and under the code
    // invalid_number.
    flag["unlimitedFlags"] = {{"global", "yes"}};
    EXPECT_EQ(codes(provider_limits_violations(before, flag)),
              std::vector<std::string>{"invalid_number [\"unlimitedFlags\",\"global\"]"});
    Json fine = before;
    // 200 fits under the global 300, so this change brings no violation.
    fine["limitProfiles"]["projects"] = {{"alpha", budget("monthly", on(200))}};
    EXPECT_TRUE(provider_limits_violations(before, fine).empty());
}

TEST(ModelMembership, NormalisesSpellingsAndPoolsTheirProviders) {
    const Json table = test::read_case_file("web/main/limits/policy/membership-cases.json");
    ASSERT_FALSE(table["cases"].empty());
    // Both functions get the label as written, so model_providers has to cope with spellings that
    // have not been normalised first.
    for (const Json& c : table["cases"]) {
        const std::string label = c["label"].get<std::string>();
        EXPECT_EQ(normalize_policy_model(label), c["normalised"].get<std::string>()) << c["label"];
        EXPECT_EQ(model_providers(label), c["providers"].get<std::vector<std::string>>()) << c["label"];
    }
}

// The rows are the pages' data file, embedded at build time.
TEST(ModelMembership, EmbedsThePagesRows) {
    const Json file = test::read_case_file("web/main/limits/policy/membership-data.json");
    const auto& ours = membership_rows();
    // The loop indexes both lists together, so their sizes must agree first. Rows are compared by
    // position, which makes their order part of the check.
    ASSERT_EQ(ours.size(), file["rows"].size());
    std::size_t labels = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].providers, file["rows"][i]["providers"].get<std::vector<std::string>>()) << "row " << i;
        EXPECT_EQ(ours[i].labels, file["rows"][i]["labels"].get<std::vector<std::string>>()) << "row " << i;
        labels += ours[i].labels.size();
    }
    // A fixed total: adding or removing a label in the data file means changing this number too.
    EXPECT_EQ(labels, 197u);
}

}  // namespace
}  // namespace vexa::service
