// Provider plans and one-off credits on the running service: what is kept,
// what is refused (and then left unwritten), and how the runway reads them
// beside rows recorded through the capture proxy.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <ctime>

#include "service/proxy_fixture.hpp"

namespace vexa::test {
namespace {

// Adds to the proxy fixture three helpers that go through the running service's HTTP routes. Each
// call asks the service again, so a check made after a save or a removal sees what the service now
// holds, not an earlier answer. The mode defaults to live; tests pass another one to show that
// modes are kept apart.
class ServiceCredits : public ProxyFixture {
protected:
    // Hands back the whole answer without checking it, because the tests expect refusals here as
    // well as successes. The id is put into the path as it stands, with no escaping.
    HttpAnswer remove(const std::string& id, const std::string& mode = "live") const {
        Request r;
        r.method = "DELETE";
        r.path = "/credit-grants/" + id;
        r.headers = {{"X-Vexa-Mode", mode}};
        return service_->send(r);
    }
    // A wrong status is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the body is parsed either way.
    Json runway(const std::string& mode = "live") const {
        HttpAnswer a = service_->get("/intelligence/runway?source=live&source=frontier", mode);
        EXPECT_EQ(a.status, 200) << a.body;
        return a.json();
    }
    // The query is appended directly to the path, so a caller's filter must bring its own question
    // mark, as in "?provider=openai".
    Json grants(const std::string& query = "", const std::string& mode = "live") const {
        HttpAnswer a = service_->get("/credit-grants" + query, mode);
        EXPECT_EQ(a.status, 200) << a.body;
        return a.json()["grants"];
    }
};

// Gives a day in this machine's local time zone as YYYY-MM-DD: 0 is today, -1 yesterday. Tests
// that need a running or a lapsed grant use it so that they hold on whatever day they run. The
// text takes 10 characters and a terminator, which fits the buffer of 16.
std::string local_date(int days_from_today) {
    std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days_from_today) * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    char out[16];
    std::strftime(out, sizeof out, "%Y-%m-%d", &tm);
    return out;
}

// The table is posted in order to one provider of one service, so each accepted row replaces the
// plan before it. The final row must therefore be an accepted one with a known balance, which the
// check after the loop reads back.
TEST_F(ServiceCredits, PlanSavesCheckEveryFieldAndKeepOnlyWhatPasses) {
    struct Case {
        const char* name;
        Json body;
        int status;
    };
    // The dates turn on leap years: 2028-02-29 exists and 2027-02-29 does not. The two label rows
    // fix the limit at 80 characters, not bytes: 81 plain letters are refused, while 80 two-byte
    // characters, 160 bytes in all, pass.
    const Case cases[] = {
        {"prepaid balance", {{"credit_usd", 50}, {"plan_type", "prepaid"}, {"reset_date", "2028-02-29"}}, 200},
        {"explicit zero", {{"credit_usd", 0}, {"plan_type", "pay-as-you-go"}}, 200},
        {"no balance", {{"credit_usd", nullptr}, {"credit_label", "team"}}, 200},
        {"negative balance", {{"credit_usd", -1}}, 400},
        {"balance as text", {{"credit_usd", "50"}}, 400},
        {"unknown plan type", {{"credit_usd", 5}, {"plan_type", "lifetime"}}, 400},
        {"no such day", {{"credit_usd", 5}, {"reset_date", "2027-02-29"}}, 400},
        {"date in another form", {{"credit_usd", 5}, {"reset_date", "03/01/2027"}}, 400},
        {"label too long", {{"credit_usd", 5}, {"credit_label", std::string(81, 'x')}}, 400},
        {"label of 80 wide characters",
         {{"credit_usd", 5},
          {"credit_label",
           [] {
               std::string s;
               // Each pass appends one character that takes two bytes in UTF-8.
               for (int i = 0; i < 80; ++i) s += "\xC3\xA9";
               return s;
           }()}},
         200},
    };
    for (const auto& c : cases) {
        HttpAnswer a = service_->post("/credits/openai", c.body);
        EXPECT_EQ(a.status, c.status) << c.name << ": " << a.body;
    }
    // The last accepted save stands; the refused ones after it wrote nothing.
    Json plan = runway()["providers"]["openai"]["plan"];
    // The 5 comes from the wide-character label row, the last in the table.
    EXPECT_EQ(plan["credit_usd"], 5);
    EXPECT_EQ(plan["source"], "user_configured");

    // The escaped spaces decode to a provider name that is no valid key, so the request fails on
    // its path although its body is acceptable.
    EXPECT_EQ(service_->post("/credits/Not%20A%20Key", {{"credit_usd", 5}}).status, 400);
    HttpAnswer refused = service_->post("/credits/openai", {{"credit_usd", 9}}, "showcase");
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(runway("showcase")["providers"].empty());
}

// Separates a balance that is not known from one that is known to be zero. The first is stored as
// null and leaves the plan configured, yet the runway still asks for a plan; the second is a real
// figure and reads as used up.
TEST_F(ServiceCredits, AnEmptiedBalanceReadsConfigurePlanAndAnExplicitZeroReadsExhausted) {
    ASSERT_EQ(post_openai("/chat/completions", chat(false))->status, 200);
    // The row is stored apart from the answer, so the test waits for it before reading a runway
    // that depends on it.
    wait_for_rows(1);
    HttpAnswer saved = service_->post("/credits/openai", {{"credit_usd", ""}, {"plan_type", "pay-as-you-go"}});
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_TRUE(saved.json()["credit_usd"].is_null());
    Json entry = runway()["providers"]["openai"];
    EXPECT_EQ(entry["plan"]["configured"], true);
    EXPECT_TRUE(entry["plan"]["credit_usd"].is_null());
    EXPECT_EQ(entry["api"]["runway"]["status"], "configure_plan");

    ASSERT_EQ(service_->post("/credits/openai", {{"credit_usd", 0}}).status, 200);
    EXPECT_EQ(runway()["providers"]["openai"]["api"]["runway"]["status"], "exhausted");
}

TEST_F(ServiceCredits, PartialCostForecastsNoRunwayUnlessTheKnownCostAlreadyUsedTheCredit) {
    // One priced call and one of a model without a price.
    ASSERT_EQ(post_openai("/chat/completions", chat(false))->status, 200);
    // This model has no price, so its row has tokens but no cost, and the provider's total becomes
    // partial.
    ASSERT_EQ(post_openai("/embeddings", {{"model", "vexa-test-embedder"}, {"input", "x"}})->status, 200);
    wait_for_rows(2);
    ASSERT_EQ(service_->post("/credits/openai", {{"credit_usd", 50}, {"plan_type", "prepaid"}}).status, 200);
    // With 50 dollars of credit the known cost does not settle anything: the unpriced call may
    // have used any amount. Hours and remaining dollars must be null, because a number would look
    // like a forecast.
    Json api = runway()["providers"]["openai"]["api"];
    EXPECT_EQ(api["total_cost_partial"], true);
    EXPECT_EQ(api["runway"]["status"], "cost_incomplete");
    EXPECT_TRUE(api["runway"]["likely_hours"].is_null());
    EXPECT_TRUE(api["runway"]["conservative_hours"].is_null());
    EXPECT_TRUE(api["remaining_usd"].is_null());

    // The known cost is a lower bound on the real one. Once it alone covers a credit as small as
    // 0.001, the unpriced call can no longer change the outcome, so zero hours can be stated.
    ASSERT_EQ(service_->post("/credits/openai", {{"credit_usd", 0.001}, {"plan_type", "prepaid"}}).status, 200);
    api = runway()["providers"]["openai"]["api"];
    EXPECT_EQ(api["runway"]["status"], "exhausted");
    EXPECT_EQ(api["runway"]["likely_hours"], 0);
}

TEST_F(ServiceCredits, GrantsAreCheckedListedPerProviderAndRemoved) {
    struct Case {
        const char* name;
        Json body;
        int status;
    };
    Json good = {{"provider", "openai"},        {"kind", "promotional_credit"}, {"amount_usd", 25},
                 {"label", "launch credit"},    {"applies_to", "api_usage"},    {"granted_on", local_date(-30)},
                 {"expires_on", local_date(30)}};
    // Copies the sound grant and changes a single field, so a refused row can only have failed on
    // that field.
    auto with = [&](const char* key, Json value) {
        Json b = good;
        b[key] = std::move(value);
        return b;
    };
    const Case cases[] = {
        {"sound grant", good, 200},
        {"zero amount", with("amount_usd", 0), 400},
        {"amount as text", with("amount_usd", "25"), 400},
        {"unknown kind", with("kind", "coupon"), 400},
        {"unknown applies_to", with("applies_to", "everything"), 400},
        {"no such day", with("expires_on", "2027-13-01"), 400},
        {"expiry before the grant", with("expires_on", local_date(-31)), 400},
        {"no provider", with("provider", ""), 400},
        {"long label", with("label", std::string(81, 'x')), 400},
        {"expired goodwill credit",
         [&] {
             // Granted 30 days ago and expired yesterday: the dates are in order, so the grant is
             // accepted although it is already over. Only an expiry before the grant day, as in
             // the row with -31 against -30, is refused.
             Json b = with("kind", "goodwill_credit");
             b["amount_usd"] = 10;
             b["expires_on"] = local_date(-1);
             return b;
         }(),
         200},
        {"other provider without dates", {{"provider", "anthropic"}, {"amount_usd", 5}}, 200},
    };
    for (const auto& c : cases) {
        HttpAnswer a = service_->post("/credit-grants", c.body);
        EXPECT_EQ(a.status, c.status) << c.name << ": " << a.body;
    }
    // Three rows were accepted, two of them for this provider. The size is asserted because the
    // next lines index both, in the order they were posted.
    Json own = grants("?provider=openai");
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0]["label"], "launch credit");
    EXPECT_EQ(own[0]["expired"], false);
    EXPECT_EQ(own[1]["expired"], true);
    EXPECT_EQ(grants().size(), 3u);
    // This grant was posted without a scope or dates; the scope reads back as unknown and the
    // missing expiry as null.
    Json other = grants("?provider=anthropic")[0];
    EXPECT_EQ(other["applies_to"], "unknown");
    EXPECT_TRUE(other["expires_on"].is_null());

    // The runway counts the unexpired grants at face value, beside the plan.
    Json summary = runway()["providers"]["openai"]["credit_grant_summary"];
    // Of the two grants only the 25 dollars count; the expired 10 are left out, so the sum is not
    // 35.
    EXPECT_EQ(summary["active_count"], 1);
    EXPECT_EQ(summary["active_face_value_usd"], 25.0);

    // Showcase writes nothing; another mode's id is not found there.
    Json in_showcase = good;
    EXPECT_EQ(service_->post("/credit-grants", in_showcase, "showcase").status, 403);
    EXPECT_TRUE(grants("", "showcase").empty());
    const std::string id = own[0]["id"];
    // The same id gives three different answers: showcase refuses the write itself, sandbox has no
    // such grant, and live removes it once and then no longer finds it.
    EXPECT_EQ(remove(id, "showcase").status, 403);
    EXPECT_EQ(remove(id, "sandbox").status, 404);
    EXPECT_EQ(remove(id).status, 204);
    EXPECT_EQ(remove(id).status, 404);
    EXPECT_EQ(grants("?provider=openai").size(), 1u);
    // Only an expired grant is left, which puts the provider in no runway.
    EXPECT_FALSE(runway()["providers"].contains("openai"));
    // A grant without an expiry stays active, and it is enough to list a provider that has no
    // recorded traffic in this test.
    EXPECT_EQ(runway()["providers"]["anthropic"]["credit_grant_summary"]["active_count"], 1);
}

// A grant counts through its expiry day, by the service's own clock.
TEST_F(ServiceCredits, AGrantExpiresOnceItsLastDayHasPassed) {
    Json grant = {{"provider", "openai"}, {"amount_usd", 25}, {"expires_on", local_date(0)}};
    ASSERT_EQ(service_->post("/credit-grants", grant).status, 200);
    EXPECT_EQ(grants("?provider=openai")[0]["expired"], false);
    EXPECT_EQ(runway()["providers"]["openai"]["credit_grant_summary"]["active_count"], 1);
    // Only the service's clock moves. The grant's last day was fixed from the real date before the
    // jump, so a day later it has passed.
    service_->advance_clock(std::chrono::hours(24));
    EXPECT_EQ(grants("?provider=openai")[0]["expired"], true);
    EXPECT_FALSE(runway()["providers"].contains("openai"));
}

TEST_F(ServiceCredits, ProvenanceFollowsTheCaptureMethodsOfTheStoredRows) {
    ASSERT_EQ(post_openai("/chat/completions", chat(false))->status, 200);
    wait_for_rows(1);
    EXPECT_EQ(runway()["providers"]["openai"]["api"]["provenance"], "api_proxy");

    // A row as a provider's admin polling stores it, for another provider and then this one.
    sqlite3* db = nullptr;
    // Opens the same database file that the running service is using.
    ASSERT_EQ(sqlite3_open(service_->db_path().c_str(), &db), SQLITE_OK);
    // Waits up to five seconds for a lock held by the service; without this an insert could fail
    // at once as busy.
    sqlite3_busy_timeout(db, 5000);
    // The row is stamped with the current time in milliseconds and marked as polled. The provider
    // is pasted into the SQL text, so pass only plain literals without quotes.
    auto insert = [&](const char* provider) {
        std::string sql =
            "INSERT INTO requests (mode, ts_ms, provider, model, model_key, project, endpoint, input_tokens,"
            " output_tokens, cached_tokens, latency_ms, status, cost_micros, capture_method, streamed)"
            " VALUES ('live', strftime('%s','now') * 1000, '" +
            std::string(provider) + "', 'm', 'm', '', 'usage', 10, 10, 0, 0, 200, 100, 'polling_admin', 0)";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    };
    // Going to another provider first shows that provenance is worked out per provider: this one
    // reads as polled while openai stays proxied.
    insert("mistral");
    Json providers = runway()["providers"];
    EXPECT_EQ(providers["mistral"]["api"]["provenance"], "api_polling");
    EXPECT_EQ(providers["openai"]["api"]["provenance"], "api_proxy");
    // Now openai has one row of each capture method, which makes it mixed, with one stored request
    // counted under each.
    insert("openai");
    Json api = runway()["providers"]["openai"]["api"];
    EXPECT_EQ(api["provenance"], "api_mixed");
    EXPECT_EQ(api["telemetry"]["capture_methods"]["polling_admin"]["stored_requests"], 1);
    EXPECT_EQ(api["telemetry"]["capture_methods"]["proxy_request"]["stored_requests"], 1);
    sqlite3_close(db);
}

}  // namespace
}  // namespace vexa::test
