// The admin polling collectors on the running service against a local
// organisation API that speaks the providers' usage-report wire formats:
// paging, credential sufficiency, failures that store nothing, and syncs
// that never count a request twice.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

#include "service/proxy_fixture.hpp"
#include "support/http_peer.hpp"

namespace vexa::test {
namespace {

// The one key FakeOrgApi accepts. Tests also search the service's log for it, so it must be a
// string that would not turn up there by chance.
constexpr const char* kAdminKey = "sk-admin-org-test-0c9f";
// Seconds in a day; dividing by it and multiplying back gives the last midnight UTC.
constexpr std::int64_t kDay = 86400;

// Today's report bucket starts at midnight UTC, and a bucket counts in a
// window that holds all of it: until the day is `window_s` old, all of today's
// usage lies in the last `window_s`, so a short window counts today's bucket
// then. `before` and `after` are the seconds into the day around the read;
// where they straddle the window's end either figure is right.
void expect_short_window(const Json& got, std::int64_t window_s, std::int64_t before, std::int64_t after,
                         std::int64_t without_today, std::int64_t with_today) {
    // With a 60 s window, reads at 30 and 31 s accept only with_today, and reads at 100 and 101 s
    // only without_today. At 59 and 61 s either passes. If midnight falls between the reads, as
    // with 86399 and 1, surely_early is false and maybe_early true, so again either passes.
    const bool surely_early = before < window_s && after < window_s && after >= before;
    const bool maybe_early = before < window_s || after < window_s;
    EXPECT_TRUE((!surely_early && got == without_today) || (maybe_early && got == with_today))
        << got << " (window " << window_s << " s, " << before << "-" << after << " s into the day)";
}

// Unix time counts from a midnight UTC in days of equal length, so the remainder is the time of
// day in UTC whatever the machine's time zone.
std::int64_t seconds_into_day() { return std::time(nullptr) % kDay; }

// The messages report writes its bucket bounds as UTC text, while the completions report uses
// plain seconds. For example, 0 becomes 1970-01-01T00:00:00Z.
std::string iso(std::int64_t s) {
    std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// OpenAI's /v1/organization/usage/completions and Anthropic's
// /v1/organizations/usage_report/messages, two pages each: yesterday, then
// today. `answer` replaces every answer with a status (and `body`).
class FakeOrgApi {
public:
    // Both handlers are registered before the server starts, and both work out the day on each
    // request, so the buckets follow the real clock.
    FakeOrgApi() {
        server_.get("/v1/organization/usage/completions", [this](const PeerRequest& req, PeerAnswer& res) {
            // When gate returns false it has already filled in the answer.
            if (!gate(req, req.header("Authorization") == std::string("Bearer ") + kAdminKey, res)) return;
            // The integer division drops the time of day: 1767348060 / 86400 is 20455, and 20455 *
            // 86400 is 1767312000, the midnight 36060 s earlier.
            std::int64_t today = std::time(nullptr) / kDay * kDay;
            Json doc;
            // The first page holds yesterday's single row with 3 requests and names the page that
            // follows.
            if (!req.has_param("page")) {
                doc = {{"object", "page"},
                       {"data", Json::array({{{"object", "bucket"},
                                              {"start_time", today - kDay},
                                              {"end_time", today},
                                              {"results", Json::array({result("gpt-4o", 3, 300, 600, 0)})}}})},
                       {"has_more", true},
                       {"next_page", "page_AAEC"}};
            } else {
                // The cursor has to come back exactly as the first page gave it. This page adds
                // two rows with 5 and 2 requests, which makes 3 rows and 10 requests over the
                // whole report.
                EXPECT_EQ(req.param("page"), "page_AAEC");
                doc = {{"object", "page"},
                       {"data", Json::array({{{"object", "bucket"},
                                              {"start_time", today},
                                              {"end_time", today + kDay},
                                              {"results", Json::array({result("gpt-4o", 5, 500, 1000, 100),
                                                                       result("gpt-4o-mini", 2, 40, 80, 0)})}}})},
                       {"has_more", false},
                       {"next_page", nullptr}};
            }
            res.set_body(doc.dump(), "application/json");
        });
        server_.get("/v1/organizations/usage_report/messages", [this](const PeerRequest& req, PeerAnswer& res) {
            // The version header only has to be present; its value is not compared.
            if (!gate(req, req.header("x-api-key") == kAdminKey && req.has_header("anthropic-version"), res)) return;
            std::int64_t today = std::time(nullptr) / kDay * kDay;
            // Any page parameter counts as the second page here; the cursor's text is not checked.
            bool first = !req.has_param("page");
            std::int64_t start = first ? today - kDay : today;
            // The input is split over several fields, 100 + 20 + 10 + 0 = 130 tokens, with 50 of
            // output. Both pages send this same row, so only the bucket's day tells them apart.
            // There is no request count in it.
            Json row = {{"model", "claude-sonnet-4-5"},
                        {"uncached_input_tokens", 100},
                        {"cache_read_input_tokens", 20},
                        {"cache_creation", {{"ephemeral_5m_input_tokens", 10}, {"ephemeral_1h_input_tokens", 0}}},
                        {"output_tokens", 50}};
            Json doc = {{"data", Json::array({{{"starting_at", iso(start)},
                                               {"ending_at", iso(start + kDay)},
                                               {"results", Json::array({row})}}})},
                        {"has_more", first},
                        {"next_page", first ? Json("cursor_2") : Json(nullptr)}};
            res.set_body(doc.dump(), "application/json");
        });
        EXPECT_TRUE(server_.start());
    }
    ~FakeOrgApi() { server_.stop(); }  // before the members its handlers use
    std::string base() const { return server_.base(); }
    // Stays in force for every later request, on both paths, until it is called again; status 0
    // brings the normal reports back. A status of 200 also replaces the report, which is how a
    // malformed body is served as a success.
    void answer(int status, std::string body = "{}") {
        std::lock_guard lock(mu_);
        status_ = status;
        body_ = std::move(body);
    }
    int calls() const { return calls_.load(); }

private:
    // `cached` is a part of `in` and not an addition to it: the token totals expected below count
    // 500 for the row that has 100 cached.
    static Json result(const char* model, int requests, int in, int out, int cached) {
        return {{"object", "organization.usage.completions.result"},
                {"input_tokens", in},
                {"output_tokens", out},
                {"input_cached_tokens", cached},
                {"num_model_requests", requests},
                {"model", model}};
    }
    // Decides whether a handler may send its report. The order matters: the call is counted first,
    // then a forced answer wins, and only then is the key looked at.
    bool gate(const PeerRequest& req, bool key_ok, PeerAnswer& res) {
        // Counted before anything can refuse the request, so calls() being 0 shows that nothing
        // reached this server at all.
        ++calls_;
        EXPECT_TRUE(req.has_param("bucket_width"));
        // answer() is called from the test while a handler may be running, so status_ and body_
        // are read under the same lock that sets them.
        std::lock_guard lock(mu_);
        // A forced status hides the key check, so a test can get a 403 even with a key that would
        // otherwise earn a 401.
        if (status_ != 0) {
            res.status = status_;
            res.set_body(body_, "application/json");
            return false;
        }
        if (!key_ok) {
            res.status = 401;
            res.set_body(R"({"error":{"message":"invalid key"}})", "application/json");
            return false;
        }
        return true;
    }
    HttpPeer server_;
    std::atomic<int> calls_{0};
    std::mutex mu_;
    int status_ = 0;
    std::string body_;
};

// Runs the service against org_, whose server is started in its constructor, so its address is
// known when the sources are written. Tests drive the collectors through run() and read the
// outcome through collector().
class ServiceCollectors : public ProxyFixture {
protected:
    void add_sources(Json& sources) override {
        // One server plays both providers, since their report paths differ.
        sources["admin_api_bases"] = {{"openai", org_.base()}, {"anthropic", org_.base()}};
        // An hour for both the first poll and the ones after it, longer than a test lasts, so the
        // counts come from the syncs a test asks for.
        sources["collector_first_poll_ms"] = 3'600'000;
        sources["collector_poll_ms"] = 3'600'000;
        // Two days match the two buckets the fake reports, yesterday's and today's.
        sources["collector_lookback_days"] = 2;
    }
    // The auth_type is what makes this an admin key; an ordinary API key does not serve the
    // collector. The ASSERT leaves only this helper, so a failed store is recorded while the
    // calling test goes on.
    void store_admin_key(const std::string& provider, const std::string& key = kAdminKey) {
        HttpAnswer a = service_->post("/vault/credentials",
                                      {{"provider", provider}, {"api_key", key}, {"auth_type", "admin_key"}});
        ASSERT_EQ(a.status, 200) << a.body;
    }
    // A refused or failed action still answers 200 and says so with "ok": false, so the status
    // check here holds for the failure tests too.
    Json run(const std::string& provider, const std::string& action, const std::string& mode = "live") {
        HttpAnswer a = service_->post("/background/providers/" + provider + "/" + action, Json::object(), mode);
        EXPECT_EQ(a.status, 200) << a.body;
        return a.json();
    }
    // Fetches the status anew on each call, so every expectation sees the state after the latest
    // action.
    Json collector(const std::string& provider) { return get_json("/background/status")["api"]["providers"][provider]; }
    FakeOrgApi org_;
};

TEST_F(ServiceCollectors, SyncReadsEveryPageAndASecondSyncAddsNothing) {
    store_admin_key("openai");
    // Validation calls the API but stores no usage: the sync after it still adds all three rows.
    Json valid = run("openai", "validate");
    EXPECT_EQ(valid["ok"], true) << valid.dump();
    EXPECT_EQ(collector("openai")["credential_sufficiency"], "VALID FOR COLLECTOR");
    EXPECT_EQ(collector("openai")["key_source"], "vault");

    Json first = run("openai", "sync");
    ASSERT_EQ(first["ok"], true) << first.dump();
    // Three rows: gpt-4o yesterday, then gpt-4o and gpt-4o-mini today. Their requests are 3 + 5 +
    // 2 = 10.
    EXPECT_EQ(first["delta"]["rows_added"], 3);
    EXPECT_EQ(first["delta"]["requests_added"], 10);
    EXPECT_GT(first["delta"]["cost_added"].get<double>(), 0);
    Json status = collector("openai");
    EXPECT_EQ(status["status"], "active");
    EXPECT_EQ(status["capture_breakdown"]["polling_admin"]["stored_rows"], 3);
    EXPECT_FALSE(status["last_success_at"].is_null());

    // The same pages are read again and lead to the same rows, so everything the sync reports as
    // added is zero and the stored count stays at 3.
    Json again = run("openai", "sync");
    EXPECT_EQ(again["ok"], true);
    EXPECT_EQ(again["delta"]["rows_added"], 0);
    EXPECT_EQ(again["delta"]["requests_added"], 0);
    EXPECT_EQ(again["delta"]["cost_added"], 0.0);
    EXPECT_EQ(collector("openai")["capture_breakdown"]["polling_admin"]["stored_rows"], 3);
}

TEST_F(ServiceCollectors, ProxiedRequestsAreNotCountedAgain) {
    // One proxied gpt-4o call today: today's report bucket counts it among its five.
    auto proxied = post_openai("/chat/completions", chat(false));
    ASSERT_TRUE(proxied);
    ASSERT_EQ(proxied->status, 200);
    // The call's row has to be stored before the sync, which subtracts what the proxy has already
    // recorded.
    wait_for_rows(1);
    const Json before = get_json("/stats?source=live");
    // The stored cost is the stored rows' cost: the proxied call's alone,
    // then with the report's share beyond it, as the statistics count both.
    const double proxied_cost = before["providers"]["openai"]["cost"].get<double>();
    // With a cost of zero the comparisons below would hold even if the call had not been priced.
    ASSERT_GT(proxied_cost, 0);
    EXPECT_NEAR(collector("openai")["stored_cost"].get<double>(), proxied_cost, 1e-9);
    EXPECT_EQ(collector("openai")["stored_cost_partial"], false);
    store_admin_key("openai");
    Json synced = run("openai", "sync");
    ASSERT_EQ(synced["ok"], true) << synced.dump();
    // The report's 10 requests less the one already stored from the proxy.
    EXPECT_EQ(synced["delta"]["requests_added"], 9);
    Json status = collector("openai");
    EXPECT_EQ(status["capture_breakdown"]["proxy_request"]["stored_rows"], 1);
    // The proxied row plus all three report rows: today's gpt-4o row is still stored, with the 4
    // requests left of its 5.
    EXPECT_EQ(status["stored_rows"], 4);
    EXPECT_NEAR(status["stored_cost"].get<double>(), proxied_cost + synced["delta"]["cost_added"].get<double>(), 1e-6);
    // The proxy's own section counts just the row it captured, not the polled ones.
    EXPECT_EQ(get_json("/background/status")["proxy"]["providers"]["openai"]["observed_rows"], 1);

    // The proxied call and the report's nine others, each counted once; the
    // averages of upstream time and errors stay those of the proxied call.
    const std::int64_t read_at = seconds_into_day();
    Json after = get_json("/stats?source=live");
    const std::int64_t read_by = seconds_into_day();
    EXPECT_EQ(after["total_requests"], 10);
    EXPECT_EQ(after["telemetry"]["provenance"], "api_mixed");
    EXPECT_EQ(after["telemetry"]["capture_methods"]["proxy_request"]["stored_requests"], 1);
    EXPECT_EQ(after["telemetry"]["capture_methods"]["polling_admin"]["stored_requests"], 9);
    // The proxied call is inside the last minute either way. Today's buckets hold 5 + 2 = 7
    // requests, of which one is that call, so 6 more join it in the first minute of the day.
    expect_short_window(after["rpm"], 60, read_at, read_by, 1, 1 + 6);
    for (const char* field : {"latency_ms", "error_rate_pct"})
        EXPECT_EQ(after["providers"]["openai"][field], before["providers"]["openai"][field]) << field;
    EXPECT_EQ(after["providers"]["openai"]["latency_sample_count"], 1);
    EXPECT_EQ(after["latency"], before["latency"]);
}

// Polled usage counts as polling_admin rows in the statistics and the daily
// spending, but not in the minute and five-minute windows (a day's report is
// inside them only in the first minutes of its day) and not in the demo modes.
TEST_F(ServiceCollectors, PolledUsageCountsInStatisticsAndDailySpending) {
    store_admin_key("openai");
    Json synced = run("openai", "sync");
    ASSERT_EQ(synced["ok"], true) << synced.dump();
    const double cost = synced["delta"]["cost_added"].get<double>();
    // Guards the cost comparisons below, which would say little if everything were zero.
    ASSERT_GT(cost, 0);

    // Runs the same expectations after each sync, so a second sync that changed any figure would
    // fail; `when` names the round in the failure text.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::int64_t read_at = seconds_into_day();
        Json stats = get_json("/stats?source=live");
        const std::int64_t read_by = seconds_into_day();
        EXPECT_EQ(stats["total_requests"], 10);
        // 2520 tokens, input plus output of the three rows. The 100 cached tokens are already
        // within the 500.
        EXPECT_EQ(stats["total_tokens"], 300 + 600 + 500 + 1000 + 40 + 80);
        EXPECT_NEAR(stats["total_cost"].get<double>(), cost, 1e-6);
        EXPECT_NEAR(stats["vexa_budget_cycle"]["spend_usd"].get<double>(), cost, 1e-6);
        EXPECT_EQ(stats["telemetry"]["capture_methods"]["polling_admin"]["stored_requests"], 10);
        EXPECT_EQ(stats["telemetry"]["capture_methods"]["proxy_request"]["stored_requests"], 0);
        EXPECT_EQ(stats["telemetry"]["provenance"], "api_polling");
        // Only today's bucket can fall into a short window, so yesterday's 3 requests are left
        // out: 5 + 2 here, and 1620 tokens in the lines that follow.
        expect_short_window(stats["rpm"], 60, read_at, read_by, 0, 5 + 2);
        expect_short_window(stats["tpm"], 60, read_at, read_by, 0, 500 + 1000 + 40 + 80);
        EXPECT_TRUE(stats["latency"].is_null()) << "polled rows carry no upstream time";
        const Json& openai = stats["providers"]["openai"];
        EXPECT_EQ(openai["requests"], 10);
        // Both days of the model together, 3 + 5; gpt-4o-mini has the other 2.
        EXPECT_EQ(openai["models"]["gpt-4o"]["requests"], 8);
        expect_short_window(openai["windows"]["five_minutes_tokens"], 300, read_at, read_by, 0, 500 + 1000 + 40 + 80);
        EXPECT_TRUE(openai["latency_ms"].is_null());
        // Null and not 0, since a usage report does not say how many requests failed.
        EXPECT_TRUE(openai["error_rate_pct"].is_null());

        // The usage lies on two days, so the days are summed before comparing. `spent` takes each
        // day's amount and `polled` just the share marked as polling_admin; with no proxied call
        // both must reach the full cost.
        double spent = 0, polled = 0;
        std::int64_t requests = 0;
        for (const Json& day : get_json("/stats/spending?days=7")) {
            // A day's amount may be something other than a number, such as null, and then adds
            // nothing.
            if (day["amount"].is_number()) spent += day["amount"].get<double>();
            requests += day["requests"].get<std::int64_t>();
            if (day["__capture"].contains("openai")) {
                EXPECT_EQ(day["__capture"]["openai"]["proxy_request"], 0.0) << day.dump();
                polled += day["__capture"]["openai"]["polling_admin"].get<double>();
            }
        }
        EXPECT_NEAR(spent, cost, 1e-5);
        EXPECT_NEAR(polled, cost, 1e-5);
        EXPECT_EQ(requests, 10);

        // The mode header decides here: even with source=live in the query, the sandbox shows none
        // of the polled usage.
        HttpAnswer demo = service_->get("/stats?source=live", "sandbox");
        ASSERT_EQ(demo.status, 200) << demo.body;
        EXPECT_EQ(demo.json()["total_requests"], 0);
    };
    check("after the first sync");
    // Asserted first, so the second round of checks is known to follow a sync that added nothing.
    ASSERT_EQ(run("openai", "sync")["delta"]["rows_added"], 0);
    check("after a second sync");
}

// Polled spend counts in an enforced budget of every scope but a project's.
TEST_F(ServiceCollectors, PolledSpendCountsInBudgetsButNotInProjectBudgets) {
    store_admin_key("openai");
    ASSERT_EQ(run("openai", "sync")["ok"], true);
    // About $0.018 polled: room for one sized call ($0.010025) without it, none with it.
    set_settings({{"enforced_limits_v1", {{"projects", {{"alpha", {{"budget", {{"monthly", on(0.02)}}}}}}}}}});
    // This header ties the call to the project whose budget was just set.
    const HttpHeaders alpha = {{"X-Vexa-Project", "alpha"}};
    // Within the project only the call itself counts: $0.010025 stays under $0.02. If the polled
    // $0.018 counted as well, the sum of about $0.028 would be refused.
    auto in_project = post_openai("/chat/completions", chat(false, 1000), alpha);
    ASSERT_TRUE(in_project);
    EXPECT_EQ(in_project->status, 200) << in_project->body;

    // The same limit without a project. Now the polled spend counts, so a call of the same size
    // goes over it.
    set_settings({{"enforced_limits_v1", monthly_budget(0.02)}});
    auto over = post_openai("/chat/completions", chat(false, 1000));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 429) << over->body;
    // The text shows that the budget caused the 429 and not some other limit.
    EXPECT_NE(over->body.find("monthly budget"), std::string::npos) << over->body;
}

TEST_F(ServiceCollectors, AnthropicReportsPageByCursor) {
    store_admin_key("anthropic");
    Json synced = run("anthropic", "sync");
    ASSERT_EQ(synced["ok"], true) << synced.dump();
    // One row for each day's bucket; reading just the first page would give 1.
    EXPECT_EQ(synced["delta"]["rows_added"], 2);
    // The report counts tokens, not requests: none are claimed.
    EXPECT_EQ(synced["delta"]["requests_added"], 0);
    EXPECT_EQ(run("anthropic", "sync")["delta"]["rows_added"], 0);

    // Both days' tokens and cost still count, each bucket once.
    const double cost = synced["delta"]["cost_added"].get<double>();
    ASSERT_GT(cost, 0);
    Json stats = get_json("/stats?source=live");
    EXPECT_EQ(stats["total_requests"], 0);
    // Each bucket has 130 input tokens, cache reads and writes included, and 50 output tokens, so
    // two make 360. The tokens are counted although the request total stays 0.
    EXPECT_EQ(stats["providers"]["anthropic"]["tokens"], 2 * (130 + 50));
    EXPECT_NEAR(stats["total_cost"].get<double>(), cost, 1e-6);
    EXPECT_EQ(stats["cost_partial"], false);
    double spent = 0;
    for (const Json& day : get_json("/stats/spending?days=7"))
        if (!day["amount"].is_null()) spent += day["amount"].get<double>();
    EXPECT_NEAR(spent, cost, 1e-5);
}

TEST_F(ServiceCollectors, RefusedKeysNameTheirSufficiency) {
    // FakeOrgApi answers any key but kAdminKey with a 401.
    store_admin_key("openai", "sk-not-the-admin-key");
    Json refused = run("openai", "validate");
    EXPECT_EQ(refused["ok"], false);
    EXPECT_NE(refused["detail"].get<std::string>().find("401"), std::string::npos);
    EXPECT_EQ(collector("openai")["credential_sufficiency"], "INVALID");
    EXPECT_EQ(collector("openai")["status"], "error");

    // The forced 403 is given before the key is looked at, so the stored wrong key does not
    // matter. A 401 marks the key as invalid, while a 403 leaves it usable for direct calls but
    // not for the collector.
    org_.answer(403, R"({"error":{"message":"insufficient permissions"}})");
    EXPECT_EQ(run("openai", "sync")["ok"], false);
    EXPECT_EQ(collector("openai")["credential_sufficiency"], "VALID FOR DIRECT API ONLY");
}

// Each case replaces every answer of the API, so a sync fails on its first page, and the stored
// rows must still be 0 after each one.
TEST_F(ServiceCollectors, FailedPagesStoreNothing) {
    store_admin_key("openai");
    struct Case {
        int status;
        const char* body;
        // Text the failure's detail has to contain: the status for a refused page, the shape
        // message for a 200 that cannot be used.
        const char* in_detail;
    };
    // The last two cases answer 200: one body is broken JSON, the other is valid JSON whose bucket
    // ends at 0, before its start at 1.
    const Case cases[] = {
        {429, "{}", "429"},
        {500, "{}", "500"},
        {503, "upstream down", "503"},
        {200, "{not json", "not in the expected shape"},
        {200, R"({"data":[{"start_time":1,"end_time":0,"results":[]}]})", "not in the expected shape"}};
    for (const auto& c : cases) {
        org_.answer(c.status, c.body);
        Json a = run("openai", "sync");
        EXPECT_EQ(a["ok"], false) << c.status;
        EXPECT_NE(a["detail"].get<std::string>().find(c.in_detail), std::string::npos) << a.dump();
        EXPECT_EQ(collector("openai")["capture_breakdown"]["polling_admin"]["stored_rows"], 0);
    }
    // The key was sent with every one of these failing requests, so an error path that logged its
    // request would show here.
    EXPECT_EQ(service_->log_text().find(kAdminKey), std::string::npos);
}

// Follows one provider from missing_key to idle to paused. The steps build on each other, so their
// order matters, and no step may call the API.
TEST_F(ServiceCollectors, StatusFollowsRecordingKeysAndSupport) {
    EXPECT_EQ(collector("openai")["status"], "missing_key");
    EXPECT_EQ(collector("openai")["supported"], true);
    EXPECT_EQ(collector("google")["status"], "unsupported");
    EXPECT_EQ(run("google", "validate")["ok"], false);
    Json missing = run("openai", "sync");
    EXPECT_EQ(missing["ok"], false);
    // The message tells the user which variable to set, the same one ServiceCollectorsFromEnv
    // passes in.
    EXPECT_NE(missing["detail"].get<std::string>().find("VEXA_OPENAI_ADMIN_KEY"), std::string::npos);
    // An api_key credential is not an admin key.
    ASSERT_EQ(service_->post("/settings", {{"api_keys", {{"openai", "sk-direct-api-key-1234"}}}}).status, 200);
    EXPECT_EQ(collector("openai")["status"], "missing_key");

    store_admin_key("openai");
    // A usable key alone makes the collector idle; it becomes active only after a successful sync.
    EXPECT_EQ(collector("openai")["status"], "idle");
    set_settings({{"background_recording", {{"api_enabled", false}}}});
    EXPECT_EQ(collector("openai")["status"], "paused");
    // Demo modes never run them.
    EXPECT_EQ(run("openai", "sync", "sandbox")["ok"], false);
    // Covers everything above: the unsupported provider, the missing key and the sandbox sync were
    // all turned down without a request leaving the service.
    EXPECT_EQ(org_.calls(), 0);
}

// The environment's admin key is used before any stored one and named as its source.
class ServiceCollectorsFromEnv : public ServiceCollectors {
protected:
    // Goes through the service's environment at launch, so the key is there before the first
    // request and no vault entry is needed.
    void add_options(ServiceProcess::Options& options) override {
        options.extra_env.push_back(std::string("VEXA_OPENAI_ADMIN_KEY=") + kAdminKey);
    }
};

TEST_F(ServiceCollectorsFromEnv, TheEnvironmentKeyServesTheCollector) {
    EXPECT_EQ(collector("openai")["key_source"], "env");
    // The variable belongs to one provider, so the other still has no key source.
    EXPECT_EQ(collector("anthropic")["key_source"], nullptr);
    // FakeOrgApi would refuse this key with a 401, so the successful sync below proves that the
    // environment's key was the one sent.
    store_admin_key("openai", "sk-stored-but-not-used-1");
    Json synced = run("openai", "sync");
    ASSERT_EQ(synced["ok"], true) << synced.dump();
    EXPECT_EQ(synced["delta"]["rows_added"], 3);
    EXPECT_EQ(collector("openai")["key_source"], "env");
    EXPECT_EQ(service_->log_text().find(kAdminKey), std::string::npos);
}

}  // namespace
}  // namespace vexa::test
