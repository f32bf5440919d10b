// Enforcement on the capture proxy of the running service: per-minute
// request and token limits, project scopes and switches, model switches,
// the Google path, and refusing traffic when the store cannot be read.
#include <gtest/gtest.h>

#include <chrono>

#include <sqlite3.h>

#include "service/proxy_fixture.hpp"

namespace vexa::test {
namespace {

using ServiceEnforcement = ProxyFixture;

// Turns a call that got no reply into 0, which is no HTTP status. A comparison with an expected
// status then fails with a readable message, where reading the missing reply would be an error.
int status_of(const Result<HttpReply>& r) { return r ? r->status : 0; }

// Each case sends the same sized call over and over and compares the whole list of statuses, so a
// limit that blocks too early fails as surely as one that blocks too late. A case without a
// message part expects no refusal.
TEST_F(ServiceEnforcement, PerMinuteRequestAndTokenLimitsBlockOnceReached) {
    struct Case {
        const char* name;
        Json policy;
        std::vector<int> statuses;
        const char* message_part;
    };
    // A sized call reserves about 21 input tokens (body bytes / 4) and its 100
    // output tokens, and stores 110 (the fake's 10 in, 100 out).
    const Case cases[] = {
        {"two requests per minute", {{"global", {{"rpm", on(2)}}}}, {200, 200, 429, 429}, "2 requests per minute"},
        {"300 tokens per minute",
         {{"global", {{"tpm", {{"minute", on(300)}}}}}},
         {200, 200, 429},
         "300 tokens per minute"},
        {"a provider's rate", {{"providers", {{"openai", {{"rpm", on(1)}}}}}}, {200, 429}, "provider openai"},
        {"a paused rate",
         {{"global", {{"rpm", {{"enabled", false}, {"limit", 1}, {"warning", 0}}}}}},
         {200, 200, 200},
         nullptr},
    };
    for (const auto& c : cases) {
        SetUp();  // a fresh service: the minute's counts start at zero
        // A fatal failure inside SetUp returns only from SetUp, so the test has to stop here
        // itself before it uses a service that may not exist.
        if (HasFatalFailure()) return;
        set_settings({{"enforced_limits_v1", c.policy}});
        std::vector<int> statuses;
        std::string last_body;
        int stored = 0;
        // Traced for 300 tokens: the first call needs about 121 and stores 110; the second is
        // judged at 110 + 121 = 231 and passes, leaving 220 stored; the third would reach 341 and
        // is refused.
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            auto r = post_openai("/chat/completions", chat(false, 100));
            statuses.push_back(status_of(r));
            // After the loop this holds the last reply, which in the cases with a message part is
            // the refusal to examine.
            if (r) last_body = r->body;
            // A call's reservation gives way to its stored row just after the
            // answer ends; the next call is judged on the stored figures.
            if (status_of(r) == 200) wait_for_rows(++stored);
        }
        EXPECT_EQ(statuses, c.statuses) << c.name;
        if (c.message_part) {
            Json e = Json::parse(last_body, nullptr, false);
            EXPECT_EQ(e["error"]["code"], "vexa_limit_reached") << c.name;
            EXPECT_NE(e["error"]["message"].get<std::string>().find(c.message_part), std::string::npos)
                << c.name << ": " << last_body;
        }
    }
    // Other providers' traffic is outside a provider's rate.
    EXPECT_EQ(status_of(post_anthropic(messages(false))), 200);
}

// Each limit is tried three ways: it blocks alpha, it leaves beta alone, and for the budget it
// also leaves a call without a project alone. The switch and the stored keys are then tested on
// the same service, so the rows add up across the whole test.
TEST_F(ServiceEnforcement, ProjectLimitsAndSwitchesApplyToThatProjectOnly) {
    const HttpHeaders alpha = {{"X-Vexa-Project", "alpha"}};
    const HttpHeaders beta = {{"X-Vexa-Project", "beta"}};
    // Room for one sized call in alpha's month; alpha's Anthropic traffic at one a minute.
    Json policy = {
        {"projects",
         {{"alpha", {{"budget", {{"monthly", on(0.02)}}}, {"providers", {{"anthropic", {{"rpm", on(1)}}}}}}}}}};
    set_settings({{"enforced_limits_v1", policy}});
    EXPECT_EQ(status_of(post_openai("/chat/completions", chat(false, 1000), alpha)), 200);
    // The same call as before, but the first has already taken its share of alpha's month, so the
    // refusal must name both the project and the budget.
    auto over = post_openai("/chat/completions", chat(false, 1000), alpha);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 429);
    EXPECT_NE(over->body.find("project alpha monthly budget"), std::string::npos) << over->body;
    EXPECT_EQ(status_of(post_openai("/chat/completions", chat(false, 1000), beta)), 200);
    EXPECT_EQ(status_of(post_openai("/chat/completions", chat(false, 1000))), 200);
    EXPECT_EQ(status_of(post_anthropic(messages(false), alpha)), 200);
    EXPECT_EQ(status_of(post_anthropic(messages(false), alpha)), 429);
    EXPECT_EQ(status_of(post_anthropic(messages(false), beta)), 200);

    // A project's kill switch, also for a caller known only by the project's stored key.
    const std::string beta_key = "sk-alpha-project-key";
    set_settings(
        {{"project_killswitches", {{"beta", true}}}, {"project_api_keys", {{"beta", {{"openai", beta_key}}}}}});
    // Beta passed both limits above, so this refusal can only come from its switch; the message
    // has to name the project.
    auto switched = post_openai("/chat/completions", chat(false), beta);
    ASSERT_TRUE(switched);
    EXPECT_EQ(switched->status, 403);
    EXPECT_NE(switched->body.find("project beta"), std::string::npos) << switched->body;
    // No project header is sent. The only link to beta is the key in the authorization header,
    // which the service must match against the stored project keys.
    auto by_key = client().post("/proxy/openai/v1/chat/completions", {{"Authorization", "Bearer " + beta_key}},
                                chat(false).dump(), "application/json");
    EXPECT_EQ(status_of(by_key), 403);
    // The same key stored under another project counts for that one at once.
    set_settings(
        {{"project_api_keys", {{"beta", {{"openai", "sk-beta-second-key"}}}, {"gamma", {{"openai", beta_key}}}}}});
    // The key now belongs to gamma, which is not switched off. If the service still used the
    // earlier owner, this call would get beta's 403.
    by_key = client().post("/proxy/openai/v1/chat/completions", {{"Authorization", "Bearer " + beta_key}},
                           chat(false).dump(), "application/json");
    EXPECT_EQ(status_of(by_key), 200);
    EXPECT_EQ(status_of(post_openai("/chat/completions", chat(false), {{"X-Vexa-Project", "gamma"}})), 200);

    // The seven are the accepted calls: one from alpha, one from beta and one without a project on
    // OpenAI, one each from alpha and beta on Anthropic, and two for gamma, by key and by header.
    wait_for_rows(7);  // refusals leave no row
}

// The dated name and the capitals must both resolve to the switched model. The mini model must
// not, though its name starts with the same letters, so comparing prefixes would be wrong. Setting
// the switch to false opens the model again.
TEST_F(ServiceEnforcement, AModelKillSwitchBlocksThatModelUnderAnySpelling) {
    set_settings({{"model_killswitches", {{"gpt-4o", true}}}});
    for (const char* model : {"gpt-4o", "gpt-4o-2024-08-06", "GPT-4o"}) {
        auto r = post_openai("/chat/completions", chat(false, std::nullopt, model));
        ASSERT_TRUE(r) << model;
        EXPECT_EQ(r->status, 403) << model << ": " << r->body;
    }
    EXPECT_EQ(status_of(post_openai("/chat/completions", chat(false, std::nullopt, "gpt-4o-mini"))), 200);
    EXPECT_EQ(status_of(post_anthropic(messages(false))), 200);
    set_settings({{"model_killswitches", {{"gpt-4o", false}}}});
    EXPECT_EQ(status_of(post_openai("/chat/completions", chat(false))), 200);
}

TEST_F(ServiceEnforcement, GoogleCallsAreForwardedRecordedAndEnforced) {
    // gemini-2.5-flash: $0.3 in, $2.5 out per million; thoughts are billed as output.
    const double cost = (40 * 0.3 + 15 * 2.5) / 1e6;
    const Json body = {{"contents", Json::array({{{"role", "user"}, {"parts", Json::array({{{"text", "hi"}}})}}})}};
    const std::string base = "/proxy/google/v1beta/models/gemini-2.5-flash";
    struct Case {
        const char* name;
        std::string path;
        HttpHeaders headers;
        bool streamed;
    };
    // The key arrives in a header in one case and as a query parameter in the other, and the
    // service must accept both.
    const Case cases[] = {
        {"plain, key in a header", base + ":generateContent", {{"x-goog-api-key", kOwnKey}}, false},
        {"streamed, key in the query", base + ":streamGenerateContent?alt=sse&key=" + kOwnKey, {}, true},
    };
    for (const auto& c : cases) {
        std::string received;
        // The body is collected piece by piece in a string of its own, which the checks below use
        // for plain and streamed answers alike.
        HttpCall req{"POST", c.path, c.headers, body.dump(), "application/json", [&](std::string_view piece) {
                         received.append(piece);
                         return true;
                     }};
        auto res = client().send(req);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 200) << c.name << ": " << received;
        if (c.streamed) {
            EXPECT_EQ(received, fake_gemini_stream_body()) << c.name;
        }
        // The case's position is worked out from its address, so the loop must go on taking cases
        // by reference: the first waits for one row, the second for two.
        wait_for_rows(&c - cases + 1);
        // Asks for the newest entry only. Without the wait above, the second case could read the
        // first one's row.
        Json e = get_json("/replay/recent?count=1")["entries"][0];
        EXPECT_EQ(e["provider"], "google") << c.name;
        EXPECT_EQ(e["model"], "gemini-2.5-flash") << c.name;
        EXPECT_EQ(e["tokens_in"], 40) << c.name;
        EXPECT_EQ(e["tokens_out"], 15) << c.name;
        // Worked out: 40 × 0.3 + 15 × 2.5 = 49.5 micro-dollars. A whole number of them is off by
        // half of one, which the tolerance of one allows.
        EXPECT_NEAR(e["cost"].get<double>(), cost, 1e-6) << c.name;  // kept in whole micro-dollars
    }
    // The header with the service's own token must not be passed on to the provider.
    EXPECT_EQ(fake_.last_headers().count("x-vexa-local-token"), 0u);

    set_settings({{"provider_killswitches", {{"google", true}}}});
    auto blocked =
        client().post(base + ":generateContent", {{"x-goog-api-key", kOwnKey}}, body.dump(), "application/json");
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->status, 403);
    Json err = Json::parse(blocked->body);
    // The refusal takes the shape of Google's errors: a status word and a numeric code, where the
    // OpenAI path answers with a text code.
    EXPECT_EQ(err["error"]["status"], "PERMISSION_DENIED");
    EXPECT_EQ(err["error"]["code"], 403);
}

// Breaks the service's store from outside, as damage or another program
// would: the service can no longer read what it enforces.
void run_sql(const std::string& db_path, const char* sql) {
    sqlite3* db = nullptr;
    // An ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    // EXPECT, not ASSERT, so that the connection is closed even when the statement fails.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

// Whatever the service needs in order to decide must be readable, or the call is refused. Without
// this, losing the store would quietly lift every switch and limit.
TEST_F(ServiceEnforcement, TrafficIsRefusedWhenTheStoreCannotBeRead) {
    struct Case {
        const char* name;
        Json settings;
        const char* damage;
    };
    // The second value is cut off and is not valid JSON; the third is valid JSON but a string
    // where a flag belongs. Neither may be taken as "off". Dropping the requests table is paired
    // with a budget or a rate, since those are judged on the stored rows.
    const Case cases[] = {
        {"switches and limits unreadable", Json::object(), "DROP TABLE mode_documents"},
        {"a damaged kill switch value", Json::object(),
         "INSERT OR REPLACE INTO mode_documents VALUES ('live', 'settings', 'kill_switch_active', '{tru', 0)"},
        {"a kill switch that is not a flag", Json::object(),
         "INSERT OR REPLACE INTO mode_documents VALUES ('live', 'settings', 'kill_switch_active', '\"off\"', 0)"},
        {"spend unreadable under a budget", {{"enforced_limits_v1", monthly_budget(100)}}, "DROP TABLE requests"},
        {"request counts unreadable under a rate",
         {{"enforced_limits_v1", {{"global", {{"rpm", on(100)}}}}}},
         "DROP TABLE requests"},
    };
    for (const auto& c : cases) {
        // The damage is lasting, so each case needs a new service with an intact store.
        SetUp();
        if (HasFatalFailure()) return;
        if (!c.settings.empty()) set_settings(c.settings);
        // Shows that the service forwards traffic under these settings, so the 503 that follows is
        // due to the damage.
        ASSERT_EQ(status_of(post_openai("/chat/completions", chat(false))), 200) << c.name;
        int seen = fake_.requests_seen();
        run_sql(service_->db_path(), c.damage);
        auto openai = post_openai("/chat/completions", chat(false));
        ASSERT_TRUE(openai) << c.name;
        EXPECT_EQ(openai->status, 503) << c.name << ": " << openai->body;
        EXPECT_EQ(Json::parse(openai->body, nullptr, false)["error"]["code"], "vexa_store_unavailable") << c.name;
        // Tries a second provider, as the refusal must hold for each and come in that provider's
        // own error form.
        auto anthropic = post_anthropic(messages(false));
        ASSERT_TRUE(anthropic) << c.name;
        EXPECT_EQ(anthropic->status, 503) << c.name;
        EXPECT_EQ(Json::parse(anthropic->body, nullptr, false)["error"]["type"], "overloaded_error") << c.name;
        // The count was taken after the accepted call, so an unchanged value proves that both
        // refusals were made before anything was forwarded.
        EXPECT_EQ(fake_.requests_seen(), seen) << c.name << ": nothing may go upstream";
    }
}

}  // namespace
}  // namespace vexa::test
