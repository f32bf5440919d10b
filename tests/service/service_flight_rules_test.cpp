// Flight rules on the capture proxy of the running service: what happens to
// a request an enforced limit refuses under block, observe and reroute, the
// reroutes that cannot be made, switches that no rule loosens, and the
// fallback's own budget under concurrent reroutes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "service/proxy_fixture.hpp"

namespace vexa::test {
namespace {

using ServiceFlightRules = ProxyFixture;

// Sets the legacy observe_override in step with the mode, so it is true for "observe" alone and
// the two settings never disagree. The fallbacks map a provider to a model, as in {"openai":
// "gpt-4o-mini"}; legacy fills the single fallback_model that names no provider.
Json rules(const std::string& mode, const Json& fallbacks = Json::object(), const std::string& legacy = "") {
    return {{"action_mode", mode},
            {"observe_override", mode == "observe"},
            {"fallback_model", legacy},
            {"provider_fallback_models", fallbacks}};
}

// gpt-4o allows one request a minute; everything else is free to go.
Json one_gpt4o_a_minute(const Json& flight) {
    // The flight value goes in as given, even null, so a caller that wants no rules stored has to
    // erase the key afterwards.
    return {{"providers", {{"openai", {{"models", {{"gpt-4o", {{"rpm", on(1)}}}}}}}}}, {"flight_rules", flight}};
}

// A failed request and an absent header both read as "", so comparing with "" asserts that a
// header was not sent. Check the result itself first where that difference matters.
std::string header(const Result<HttpReply>& r, const char* name) {
    return r && r->has_header(name) ? r->header(name) : "";
}

// Each case spends the one gpt-4o request of the minute and then looks at the second: refused with
// 429 under blocking, answered with 200 and marked under observe.
TEST_F(ServiceFlightRules, BlockKeepsTheStandardRefusalAndObserveLetsItThrough) {
    struct Case {
        const char* name;
        Json flight;  // null: no flight rules stored
        int second_status;
        const char* rule_header;
    };
    // The last case stores observe_override without any action_mode, and must behave exactly as
    // the observe mode does.
    const Case cases[] = {
        {"no rules stored", nullptr, 429, ""},
        {"block", rules("block"), 429, ""},
        {"observe", rules("observe"), 200, "observe"},
        {"observe by the legacy override alone", {{"observe_override", true}}, 200, "observe"},
    };
    for (const auto& c : cases) {
        // gtest has already run SetUp once before the body. It runs again here because each case
        // needs an unspent minute and totals that start at zero: total_observed is expected to be
        // 1 in both observe cases.
        SetUp();
        // A fatal assertion inside SetUp returns only from SetUp, so the test has to check for it
        // and stop by itself.
        if (HasFatalFailure()) return;
        Json policy = one_gpt4o_a_minute(c.flight);
        if (c.flight.is_null()) policy.erase("flight_rules");
        set_settings({{"enforced_limits_v1", policy}});
        ASSERT_EQ(post_openai("/chat/completions", chat(false, 100))->status, 200) << c.name;
        // The second request waits until the first has its row, so the outcome does not hang on
        // how fast the first is recorded.
        wait_for_rows(1);
        auto r = post_openai("/chat/completions", chat(false, 100));
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, c.second_status) << c.name << ": " << r->body;
        EXPECT_EQ(header(r, "X-Vexa-Flight-Rule"), c.rule_header) << c.name;
        Json status = get_json("/stats?source=live")["flight_rules"];
        if (c.second_status == 200) {
            // The request was let through, but the header still names the limit that would have
            // refused it, here the rpm of 1.
            EXPECT_NE(header(r, "X-Vexa-Would-Block").find("1 requests per minute"), std::string::npos)
                << header(r, "X-Vexa-Would-Block");
            wait_for_rows(2);  // observed traffic is counted like any other
            // Read again, since the status above was taken before the second row was known to be
            // there.
            status = get_json("/stats?source=live")["flight_rules"];
            EXPECT_EQ(status["mode_label"], "OBSERVE ONLY");
            EXPECT_EQ(status["action_mode"], "observe");
            EXPECT_EQ(status["total_observed"], 1);
            EXPECT_TRUE(status["last_observed_at"].is_string());
            bool event = false;
            // One matching event is enough. The class is compared first, so meta is looked into
            // only for flight_rules events; other classes need not carry an action.
            for (const Json& e : get_json("/terminal/recent?mode=live"))
                event = event || (e["class"] == "flight_rules" && e["meta"]["action"] == "observe");
            EXPECT_TRUE(event) << c.name;
        } else {
            // Having no rules stored and choosing block must look the same from outside, down to
            // the label and the untouched observe totals.
            EXPECT_EQ(status["mode_label"], "STANDARD BLOCKING") << c.name;
            EXPECT_EQ(status["total_observed"], 0) << c.name;
            EXPECT_EQ(status["last_observed_at"], nullptr) << c.name;
        }
    }
}

// The second gpt-4o request is over its limit and goes out as gpt-4o-mini, which has no limit in
// this policy. The caller learns of the swap from the headers alone.
TEST_F(ServiceFlightRules, RerouteSendsTheFallbackOnceAndRecordsTheModelServed) {
    set_settings({{"enforced_limits_v1",
                   one_gpt4o_a_minute(rules("reroute_same_provider_model", {{"openai", "gpt-4o-mini"}}))}});
    ASSERT_EQ(post_openai("/chat/completions", chat(false, 100))->status, 200);
    wait_for_rows(1);
    // Odd spacing and a nested "model" must come through byte for byte.
    const std::string sent =
        R"({"messages":[{"role":"user","content":"hi","model":"keep"}] ,  "model" : "gpt-4o","max_tokens":100})";
    // Sent as a raw string: a body built as Json and dumped would lose the odd spacing that this
    // test is about.
    auto r = client().post("/proxy/openai/v1/chat/completions", {{"Authorization", std::string("Bearer ") + kOwnKey}},
                           sent, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(header(r, "X-Vexa-Flight-Rule"), "reroute");
    EXPECT_EQ(header(r, "X-Vexa-Reroute-Source-Model"), "gpt-4o");
    EXPECT_EQ(header(r, "X-Vexa-Reroute-Target-Model"), "gpt-4o-mini");
    EXPECT_EQ(header(r, "X-Vexa-Reroute-Status"), "executed");
    // Only the value of the top-level model differs from what was sent. The nested "keep", the
    // space before the comma and the spaces around the colon are unchanged.
    EXPECT_EQ(
        fake_.last_body(),
        R"({"messages":[{"role":"user","content":"hi","model":"keep"}] ,  "model" : "gpt-4o-mini","max_tokens":100})");
    wait_for_rows(2);
    Json stats = get_json("/stats?source=live");
    // The usage is booked under the model that answered, not the one the caller asked for.
    EXPECT_TRUE(stats["providers"]["openai"]["models"].contains("gpt-4o-mini")) << stats["providers"].dump();
    Json status = stats["flight_rules"];
    EXPECT_EQ(status["mode_label"], "REROUTE SAME-PROVIDER MODEL");
    EXPECT_EQ(status["reroute_armed"], true);
    // Counts the entries of provider_fallback_models; openai is the only one configured.
    EXPECT_EQ(status["configured_reroute_providers"], 1);
    EXPECT_EQ(status["total_reroute_executed"], 1);
    EXPECT_EQ(status["total_reroute_failed"], 0);
    EXPECT_EQ(status["last_reroute_status"], "executed");
    EXPECT_TRUE(status["last_reroute_at"].is_string());
    bool event = false;
    for (const Json& e : get_json("/terminal/recent?mode=live"))
        event = event || (e["class"] == "flight_rules" && e["meta"]["status"] == "executed" &&
                          e["meta"]["target_model"] == "gpt-4o-mini");
    EXPECT_TRUE(event);
}

// Once the fallback has been sent, its answer is final: the caller gets the upstream's 503 and
// body, not the 429 of the limit that caused the reroute.
TEST_F(ServiceFlightRules, ARerouteTheUpstreamRefusesPassesItsAnswerOnAsUpstreamFailed) {
    set_settings({{"enforced_limits_v1",
                   one_gpt4o_a_minute(rules("reroute_same_provider_model", {{"openai", "gpt-4o-mini"}}))}});
    ASSERT_EQ(post_openai("/chat/completions", chat(false, 100))->status, 200);
    wait_for_rows(1);
    // The header makes the fake upstream fail this call only. The one before had to succeed to use
    // up the minute.
    auto r = post_openai("/chat/completions", chat(false, 100), {{"x-fake-status", "503"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503) << r->body;
    EXPECT_NE(r->body.find("fake upstream failure"), std::string::npos) << r->body;
    EXPECT_EQ(header(r, "X-Vexa-Flight-Rule"), "reroute");
    EXPECT_EQ(header(r, "X-Vexa-Reroute-Target-Model"), "gpt-4o-mini");
    EXPECT_EQ(header(r, "X-Vexa-Reroute-Status"), "upstream_failed");
    // Shows that the 503 answers the fallback's request, so the reroute was really attempted
    // before it was counted as failed.
    EXPECT_NE(fake_.last_body().find("\"gpt-4o-mini\""), std::string::npos) << fake_.last_body();
    Json status = get_json("/stats?source=live")["flight_rules"];
    EXPECT_EQ(status["total_reroute_executed"], 0);
    EXPECT_EQ(status["total_reroute_failed"], 1);
    EXPECT_EQ(status["last_reroute_status"], "upstream_failed");
}

// When no reroute can be made, the caller gets the ordinary 429, nothing goes upstream, and a
// header and the status both name the reason.
TEST_F(ServiceFlightRules, ReroutesThatCannotBeMadeGetTheStandardRefusal) {
    const Json google_body = {
        {"contents", Json::array({{{"role", "user"}, {"parts", Json::array({{{"text", "hi"}}})}}})}};
    struct Case {
        const char* name;
        Json policy;
        bool google;
        const char* status;
    };
    // In the third case the limit is global: the first gpt-4o call uses the one request a minute
    // for all models, so gpt-4o-mini is refused as well. In the fourth the model stands in the URL
    // and not in the body, so there is no model member to replace.
    const Case cases[] = {
        {"no fallback for the provider",
         one_gpt4o_a_minute(rules("reroute_same_provider_model", {{"anthropic", "claude-haiku-4-5"}})), false,
         "fallback_unavailable"},
        {"a legacy fallback of another provider",
         one_gpt4o_a_minute(rules("reroute_same_provider_model", Json::object(), "claude-sonnet-4-5")), false,
         "fallback_unavailable"},
        {"the fallback over a limit of its own",
         {{"global", {{"rpm", on(1)}}},
          {"flight_rules", rules("reroute_same_provider_model", {{"openai", "gpt-4o-mini"}})}},
         false,
         "fallback_blocked"},
        {"the model named by the path",
         {{"providers", {{"google", {{"rpm", on(1)}}}}},
          {"flight_rules", rules("reroute_same_provider_model", {{"google", "gemini-2.5-flash-lite"}})}},
         true,
         "incompatible_route"},
    };
    for (const auto& c : cases) {
        SetUp();
        if (HasFatalFailure()) return;
        set_settings({{"enforced_limits_v1", c.policy}});
        // Both requests of a case are identical, so only the limit can account for their different
        // answers.
        auto send = [&] {
            if (!c.google) return post_openai("/chat/completions", chat(false, 100));
            return client().post("/proxy/google/v1beta/models/gemini-2.5-flash:generateContent",
                                 {{"x-goog-api-key", kOwnKey}}, google_body.dump(), "application/json");
        };
        ASSERT_EQ(send()->status, 200) << c.name;
        wait_for_rows(1);
        // Taken after the first request got through, so an unchanged count later proves that
        // neither the original nor the fallback was sent.
        int before = fake_.requests_seen();
        auto r = send();
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, 429) << c.name << ": " << r->body;
        EXPECT_NE(r->body.find("Vexa enforced limit reached"), std::string::npos) << c.name << ": " << r->body;
        EXPECT_EQ(header(r, "X-Vexa-Flight-Rule"), "reroute") << c.name;
        EXPECT_EQ(header(r, "X-Vexa-Reroute-Status"), c.status) << c.name;
        EXPECT_EQ(fake_.requests_seen(), before) << c.name;
        Json status = get_json("/stats?source=live")["flight_rules"];
        EXPECT_EQ(status["total_reroute_failed"], 1) << c.name;
        EXPECT_EQ(status["last_reroute_status"], c.status) << c.name;
    }
}

// This is the first request of the minute, so the limit has no part in the refusal: the 403 comes
// from the switch, and observe must not turn it into a pass or count it as observed.
TEST_F(ServiceFlightRules, NoRuleLoosensAKillSwitch) {
    set_settings(
        {{"enforced_limits_v1", one_gpt4o_a_minute(rules("observe"))}, {"provider_killswitches", {{"openai", true}}}});
    auto r = post_openai("/chat/completions", chat(false, 100));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403) << r->body;
    EXPECT_EQ(header(r, "X-Vexa-Flight-Rule"), "");
    EXPECT_EQ(fake_.requests_seen(), 0);
    EXPECT_EQ(get_json("/stats?source=live")["flight_rules"]["total_observed"], 0);
}

TEST_F(ServiceFlightRules, ConcurrentReroutesKeepTheFallbacksBudget) {
    // gpt-4o has no room for a call of max_tokens 1000 ($0.010025); gpt-4o-mini
    // has $0.01 a month, where such a call is reserved at about $0.000603 and
    // costs $0.0006015.
    const double budget = 0.01;
    // 25 * 0.15 + 1000 * 0.6 = 603.75, so one call is estimated at $0.00060375 and about 16 of
    // them fit into $0.01. With 50 callers, most have to be refused.
    const double estimate = (25 * 0.15 + 1000 * 0.6) / 1e6;
    Json policy = {{"providers",
                    {{"openai",
                      {{"models",
                        {{"gpt-4o", {{"budget", {{"monthly", on(0.01)}}}}},
                         {"gpt-4o-mini", {{"budget", {{"monthly", on(budget)}}}}}}}}}}},
                   {"flight_rules", rules("reroute_same_provider_model", {{"openai", "gpt-4o-mini"}})}};
    set_settings({{"enforced_limits_v1", policy}});
    // The threads only count outcomes. A lost connection or an unexpected status or header lands
    // in other, which must stay at zero.
    std::atomic<int> served{0}, refused{0}, other{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 50; ++i) {
        callers.emplace_back([&] {
            auto r = post_openai("/chat/completions", chat(false, 1000));
            if (r && r->status == 200 && header(r, "X-Vexa-Reroute-Status") == "executed") ++served;
            else if (r && r->status == 429 && header(r, "X-Vexa-Reroute-Status") == "fallback_blocked") ++refused;
            else ++other;
        });
    }
    // The callers hold references to the counters and to this fixture, so they must all be done
    // before anything is read.
    for (auto& t : callers) t.join();
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(served + refused, 50);
    // Without this, a service that refused all 50 calls would pass the cost check below.
    EXPECT_GT(served.load(), 0);
    // Rows still on their way would make the total cost look lower than it is.
    wait_for_rows(served.load());
    Json stats = get_json("/stats?source=live");
    // Allows an overshoot of at most one estimated call: 17 calls at $0.0006015 cost $0.0102255
    // and pass under $0.01060375, while 18 cost $0.010827 and fail.
    EXPECT_LE(stats["total_cost"].get<double>(), budget + estimate) << stats["total_cost"];
    EXPECT_FALSE(stats["providers"]["openai"]["models"].contains("gpt-4o"));
    EXPECT_EQ(stats["flight_rules"]["total_reroute_executed"], served.load());
    EXPECT_EQ(stats["flight_rules"]["total_reroute_failed"], refused.load());
}

TEST_F(ServiceFlightRules, MalformedRulesAreRefusedAndAChangeMovesTheRevision) {
    // Covers rules that are no object, an unknown mode, wrong types for each setting, and a line
    // break inside a model name.
    const Json bad[] = {
        "observe",
        {{"action_mode", "teleport"}},
        {{"action_mode", 3}},
        {{"observe_override", "yes"}},
        {{"fallback_model", 7}},
        {{"provider_fallback_models", {{"openai", 4}}}},
        {{"provider_fallback_models", {{"openai", "gpt\n4o"}}}},
        {{"provider_fallback_models", Json::array()}},
    };
    Json before = get_json("/settings");
    for (const Json& flight : bad) {
        // Sends the current revision, so a refusal can only be about the rules and not about an
        // outdated revision.
        Json body = {{"enforced_limits_v1", {{"flight_rules", flight}}},
                     {"expected_limits_revision", before["limits_revision"]}};
        HttpAnswer a = service_->post("/settings", body);
        EXPECT_EQ(a.status, 422) << flight.dump() << ": " << a.body;
        EXPECT_NE(a.body.find("Nothing saved."), std::string::npos) << a.body;
    }
    // Comparing the whole settings shows that none of the refused bodies was saved in part and
    // that the revision did not move either.
    EXPECT_EQ(get_json("/settings"), before);
    set_settings({{"enforced_limits_v1", {{"flight_rules", rules("observe")}}}});
    Json after = get_json("/settings");
    EXPECT_NE(after["limits_revision"], before["limits_revision"]);
    EXPECT_EQ(after["enforced_limits_v1"]["flight_rules"]["action_mode"], "observe");
}

}  // namespace
}  // namespace vexa::test
