// The limit policy checks the service applies before it stores a policy or
// accepts a provider state's limits: the ceiling of enclosing scopes, model
// membership and aliases, and refusing only what a change touched.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "limits/model_membership.hpp"
#include "limits/policy_check.hpp"

namespace vexa::service {
namespace {

using Json = nlohmann::json;

Json on(double limit) { return {{"enabled", true}, {"limit", limit}, {"warning", 0}}; }
Json paused(double limit) { return {{"enabled", false}, {"limit", limit}, {"warning", 0}}; }
Json budget(const char* window, const Json& bucket) { return {{"budget", {{window, bucket}}}}; }

std::vector<std::string> codes(const Violations& vs) {
    std::vector<std::string> out;
    for (const auto& v : vs) out.push_back(v["code"].get<std::string>() + " " + v["path"].dump());
    return out;
}

TEST(PolicyCheck, AnEnabledEnclosingScopeCapsItsChildren) {
    struct Case {
        const char* name;
        Json policy;
        std::vector<std::string> expected;  // code and scope path
    };
    const Json global_monthly_300 = budget("monthly", on(300));
    const Case cases[] = {
        {"project monthly above the global monthly", {{"global", global_monthly_300}, {"projects", {{"alpha", budget("monthly", on(500))}}}},
         {"hierarchy [\"projects\",\"alpha\"]"}},
        {"a monthly ceiling also caps a daily budget", {{"global", global_monthly_300}, {"projects", {{"alpha", budget("daily", on(400))}}}},
         {"hierarchy [\"projects\",\"alpha\"]"}},
        {"a daily ceiling does not cap a monthly budget", {{"global", budget("daily", on(300))}, {"projects", {{"alpha", budget("monthly", on(500))}}}},
         {}},
        {"a paused parent caps nothing", {{"global", budget("monthly", paused(300))}, {"projects", {{"alpha", budget("monthly", on(500))}}}}, {}},
        {"a model served by the provider", {{"providers", {{"openai", budget("monthly", on(400))}}}, {"models", {{"GPT-5.5", budget("monthly", on(600))}}}},
         {"hierarchy [\"models\",\"GPT-5.5\"]"}},
        {"a model another provider serves", {{"providers", {{"anthropic", budget("monthly", on(400))}}}, {"models", {{"gpt-5-5", budget("monthly", on(600))}}}},
         {}},
        {"rates compare with rates only", {{"global", {{"rpm", on(60)}}}, {"projects", {{"alpha", {{"rpm", {{"minute", on(120)}}}, {"tpm", on(9000)}}}}}},
         {"hierarchy [\"projects\",\"alpha\"]"}},
        {"a project's provider model under the project's model scope",
         {{"projects", {{"alpha", {{"models", {{"claude-sonnet-4-6", budget("monthly", on(50))}}},
                                   {"providers", {{"anthropic", {{"models", {{"Claude Sonnet 4.6", budget("monthly", on(80))}}}}}}}}}}}},
         {"hierarchy [\"projects\",\"alpha\",\"providers\",\"anthropic\",\"models\",\"Claude Sonnet 4.6\"]"}},
        {"a model limit with no known provider", {{"projects", {{"alpha", {{"models", {{"house-model-x", budget("monthly", on(5))}}}}}}}},
         {"provider_unknown [\"projects\",\"alpha\",\"models\",\"house-model-x\"]"}},
        {"a dated alias beside its model", {{"providers", {{"openai", {{"models", {{"gpt-5-4", budget("monthly", on(5))}, {"gpt-5-4-2026-01-15", budget("monthly", on(5))}}}}}}}},
         {"ambiguous_model [\"providers\",\"openai\",\"models\",\"gpt-5-4\"]", "ambiguous_model [\"providers\",\"openai\",\"models\",\"gpt-5-4-2026-01-15\"]"}},
        {"an enabled parent without a usable ceiling", {{"global", budget("monthly", {{"enabled", true}, {"limit", "300"}})}, {"projects", {{"alpha", budget("monthly", on(5))}}}},
         {"invalid_number [\"global\"]", "ancestor_unknown [\"projects\",\"alpha\"]"}},
    };
    for (const auto& c : cases) EXPECT_EQ(codes(policy_violations(c.policy)), c.expected) << c.name;
}

TEST(PolicyCheck, TheHierarchyProblemNamesItsBlockersAndTheirLowestCeiling) {
    Json policy = {{"global", budget("monthly", on(300))},
                   {"providers", {{"openai", budget("monthly", on(200))}}},
                   {"projects", {{"alpha", {{"budget", {{"monthly", on(500)}}}, {"providers", {{"openai", budget("monthly", on(350))}}}}}}}};
    Violations vs = policy_violations(policy);
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[0]["message"], "Project alpha monthly exceeds 1 active applicable limit.");
    EXPECT_EQ(vs[0]["maximum"], 300);
    EXPECT_EQ(vs[0]["id"], R"([["projects","alpha"],"dollars","monthly"])");
    // A provider's limit reaches a project only through the project's use of that provider.
    const Json& nested = vs[1];
    EXPECT_EQ(nested["message"], "Project alpha Provider openai monthly exceeds 2 active applicable limits.");
    EXPECT_EQ(nested["maximum"], 200);
    ASSERT_EQ(nested["blockers"].size(), 2u);
    EXPECT_EQ(nested["blockers"][0]["label"], "Provider openai");
    EXPECT_EQ(nested["blockers"][1]["label"], "Global");
}

TEST(PolicyCheck, AChangeIsRefusedOnlyForWhatItTouched) {
    const Json flawed_global = {{"global", budget("monthly", on(-1))}};
    Json with_project = flawed_global;
    with_project["projects"] = {{"alpha", budget("monthly", on(5))}};
    Json paused_project = flawed_global;
    paused_project["projects"] = {{"alpha", budget("monthly", paused(5))}};
    struct Case {
        const char* name;
        Json before, after;
        std::vector<std::string> expected;
    };
    Json capped = {{"global", budget("monthly", on(300))}, {"projects", {{"alpha", budget("monthly", on(100))}}}};
    Json lowered_parent = capped;
    lowered_parent["global"]["budget"]["monthly"]["limit"] = 50;
    Json old_conflict = {{"global", budget("monthly", on(300))}, {"projects", {{"alpha", budget("monthly", on(500))}}}};
    Json old_conflict_plus = old_conflict;
    old_conflict_plus["projects"]["beta"] = budget("monthly", on(10));
    const Case cases[] = {
        // The stored flaw itself is not reported; the new limit it leaves without a known ceiling is.
        {"an old invalid global left as it was", flawed_global, with_project, {"ancestor_unknown [\"projects\",\"alpha\"]"}},
        {"a paused limit beside an old invalid global", flawed_global, paused_project, {}},
        {"lowering a parent under its child", capped, lowered_parent, {"hierarchy [\"projects\",\"alpha\"]"}},
        {"an old conflict beside an unrelated edit", old_conflict, old_conflict_plus, {}},
        {"an unknown dollar window", Json::object(), {{"global", budget("weekly", on(5))}}, {"unsupported_window [\"global\"]"}},
        {"global below the top", Json::object(), {{"projects", {{"alpha", {{"global", Json::object()}}}}}}, {"unsupported_scope [\"projects\",\"alpha\"]"}},
        {"models below a model", Json::object(), {{"models", {{"gpt-5-5", {{"models", Json::object()}}}}}}, {"unsupported_scope [\"models\",\"gpt-5-5\"]"}},
        {"an untrimmed scope name", Json::object(), {{"projects", {{" alpha", budget("monthly", on(5))}}}}, {"invalid_shape [\"projects\"]"}},
        {"a rate wrapper mixed with fields", Json::object(), {{"global", {{"rpm", {{"minute", on(5)}, {"limit", 5}}}}}}, {"invalid_shape [\"global\"]"}},
        {"not an object", Json::object(), 5, {"invalid_shape []"}},
    };
    for (const auto& c : cases) EXPECT_EQ(codes(policy_change_violations(c.before, c.after)), c.expected) << c.name;
}

TEST(PolicyCheck, ProviderStateLimitsAreCheckedAsThePolicyAndTheOlderFields) {
    Json before = {{"limitProfiles", {{"global", budget("monthly", on(300))}}}, {"limits", {{"global", {{"limit", -1}}}}}};
    Json raised = before;
    raised["limitProfiles"]["projects"] = {{"alpha", budget("monthly", on(400))}};
    EXPECT_EQ(codes(provider_limits_violations(before, raised)), std::vector<std::string>{"hierarchy [\"projects\",\"alpha\"]"});
    Json flag = before;
    flag["unlimitedFlags"] = {{"global", "yes"}};
    EXPECT_EQ(codes(provider_limits_violations(before, flag)), std::vector<std::string>{"invalid_number [\"unlimitedFlags\",\"global\"]"});
    Json fine = before;
    fine["limitProfiles"]["projects"] = {{"alpha", budget("monthly", on(200))}};
    EXPECT_TRUE(provider_limits_violations(before, fine).empty());
}

TEST(ModelMembership, NormalisesSpellingsAndPoolsTheirProviders) {
    struct Case {
        const char* label;
        const char* normalised;
        std::vector<std::string> providers;
    };
    const Case cases[] = {
        {"  Claude Fable 5.1 ", "claude-fable-5-1", {"anthropic", "openrouter"}},
        {"models/gemini-3-flash-preview", "gemini-3-flash", {"google"}},
        {"gpt-5-4-2026-01-15", "gpt-5-4", {"openai"}},
        {"grok-4.5-latest", "grok-4-5", {"xai"}},
        {"gpt-5-4-20260115", "gpt-5-4", {"openai"}},
        {"Qwen3.8_Flash", "qwen3-8-flash", {"alibaba", "together"}},
        {"--house--model--", "house-model", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_policy_model(c.label), c.normalised) << c.label;
        EXPECT_EQ(model_providers(c.label), c.providers) << c.label;
    }
}

// The pages decide model membership from their own copy of the table; both
// sides must answer alike, so the rows are compared with the pages' file.
TEST(ModelMembership, HoldsTheSameRowsAsThePages) {
    std::ifstream in(VEXA_SOURCE_DIR "/web/limits/policy/membership.ts");
    ASSERT_TRUE(in) << "the pages' membership table is missing";
    std::stringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    static const std::regex row(R"re(\[\[([^\]]*)\], \[([^\]]*)\]\])re");
    std::vector<MembershipRow> pages;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), row); it != std::sregex_iterator(); ++it) {
        Json providers = Json::parse("[" + (*it)[1].str() + "]");
        Json labels = Json::parse("[" + (*it)[2].str() + "]");
        pages.push_back({providers.get<std::vector<std::string>>(), labels.get<std::vector<std::string>>()});
    }
    const auto& ours = membership_rows();
    ASSERT_EQ(pages.size(), ours.size());
    std::size_t labels = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(pages[i].providers, ours[i].providers) << "row " << i;
        EXPECT_EQ(pages[i].labels, ours[i].labels) << "row " << i;
        labels += ours[i].labels.size();
    }
    EXPECT_EQ(labels, 197u);
}

}  // namespace
}  // namespace vexa::service
