// The daily spending rows: how many days they cover, and the spend of each
// capture method per provider, summed from the stored rows with unknown
// costs kept unknown.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "metering/request_row.hpp"
#include "stats/capture_days.hpp"
#include "stats/stats_views.hpp"
#include "storage/database.hpp"
#include "support/temp_dir.hpp"

namespace vexa::service {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr std::int64_t kHour = 3600 * 1000;
constexpr std::int64_t kMarch31Noon = 1'774'958'400'000;  // 2026-03-31T12:00:00Z
constexpr std::int64_t kMarch15Noon = 1'773'576'000'000;  // 2026-03-15T12:00:00Z

class SpendingDays : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = getenv("TZ")) old_zone_ = old;
        setenv("TZ", "UTC", 1);
        tzset();
        auto db = Database::open(folder_.file("vexa.db"));
        ASSERT_TRUE(db) << db.error().message;
        db_ = std::move(*db);
    }
    void TearDown() override {
        db_.reset();
        if (old_zone_) setenv("TZ", old_zone_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

    void add(std::int64_t ts_ms, const char* provider, const char* method, std::optional<std::int64_t> cost_micros) {
        RequestRow r;
        r.ts_ms = ts_ms;
        r.provider = provider;
        r.model = r.model_key = "m";
        r.endpoint = "chat";
        r.input_tokens = 10;
        r.output_tokens = 5;
        r.status = 200;
        r.cost_micros = cost_micros;
        r.capture_method = method;
        ASSERT_TRUE(db_->write([&](Tx& tx) { return insert_request_row(tx, r); }));
    }

    Json days(std::int64_t now_ms) {
        auto rows = db_->read([&](Tx& tx) { return spending_days(tx, AppMode::Live, now_ms, 30); });
        EXPECT_TRUE(rows);
        return rows ? *rows : Json::array();
    }

    const test::TempDir folder_{"vexa-spending"};
    std::optional<std::string> old_zone_;
    std::unique_ptr<Database> db_;
};

TEST_F(SpendingDays, CoverTheWholeMonthAndAtLeastThirtyDays) {
    struct Case {
        std::int64_t now;
        std::size_t count;
        const char *first, *last;
    };
    for (const Case& c :
         {Case{kMarch31Noon, 31, "2026-03-01", "2026-03-31"}, Case{kMarch15Noon, 30, "2026-02-14", "2026-03-15"}}) {
        Json rows = days(c.now);
        ASSERT_EQ(rows.size(), c.count) << c.last;
        EXPECT_EQ(rows.front()["date"], c.first);
        EXPECT_EQ(rows.back()["date"], c.last);
    }
}

TEST_F(SpendingDays, NameTheSpendOfEachCaptureMethod) {
    const std::int64_t today = kMarch31Noon - kHour, yesterday = kMarch31Noon - 24 * kHour;
    // openai mixes methods, with one unpriced polled row; anthropic has only
    // unpriced proxy rows; google's rows carry a word no method names.
    add(today, "openai", "proxy_request", 1500);
    add(today, "openai", "polling_admin", 2000);
    add(today, "openai", "polling_admin", std::nullopt);
    add(yesterday, "openai", "proxy_request", 700);
    add(today, "anthropic", "proxy_request", std::nullopt);
    add(today, "google", "collector_v0", 300);
    // Outside the window: a method that must not make openai's rows mixed elsewhere.
    add(kMarch31Noon - 60 * 24 * kHour, "google", "assistant_cloud", 9000);

    Json rows = days(kMarch31Noon);
    ASSERT_EQ(rows.size(), 31u);
    const Json& last = rows.back();
    const Json& before = rows[29];
    EXPECT_EQ(
        last["__capture"]["openai"],
        (Json{{"proxy_request", 0.0015}, {"polling_admin", 0.002}, {"assistant_cloud", 0.0}, {"legacy_unknown", 0.0}}));
    EXPECT_EQ(
        before["__capture"]["openai"],
        (Json{{"proxy_request", 0.0007}, {"polling_admin", 0.0}, {"assistant_cloud", 0.0}, {"legacy_unknown", 0.0}}));
    EXPECT_EQ(
        last["__capture"]["anthropic"],
        (Json{{"proxy_request", nullptr}, {"polling_admin", 0.0}, {"assistant_cloud", 0.0}, {"legacy_unknown", 0.0}}));
    EXPECT_EQ(
        last["__capture"]["google"],
        (Json{{"proxy_request", 0.0}, {"polling_admin", 0.0}, {"assistant_cloud", 0.0}, {"legacy_unknown", 0.0003}}));
    // The day's amount is unchanged by the split, and a quiet day has no entries.
    EXPECT_DOUBLE_EQ(last["openai"].get<double>(), 0.0035);
    EXPECT_TRUE(last["providers_partial"]["openai"].get<bool>());
    EXPECT_EQ(rows.front()["__capture"], Json::object());
}

// A day without stored rows has no amount at all: it is no data, not a known
// $0, and names no provider. A day with rows keeps its sum, $0 included.
TEST_F(SpendingDays, ADayWithoutRowsHasNoAmount) {
    const std::int64_t today = kMarch31Noon - kHour;
    add(today, "openai", "proxy_request", 0);  // a free call: a known $0
    add(kMarch31Noon - 2 * 24 * kHour, "openai", "proxy_request", 700);
    Json rows = days(kMarch31Noon);
    ASSERT_EQ(rows.size(), 31u);
    struct Case {
        std::size_t at;
        Json amount;
        std::int64_t requests;
    };
    for (const Case& c : {Case{30, 0.0, 1}, Case{29, nullptr, 0}, Case{28, 0.0007, 1}, Case{0, nullptr, 0}}) {
        SCOPED_TRACE(rows[c.at]["date"].get<std::string>());
        EXPECT_EQ(rows[c.at]["amount"], c.amount);
        EXPECT_EQ(rows[c.at]["requests"], c.requests);
        EXPECT_EQ(rows[c.at].contains("openai"), c.requests > 0);
    }
    auto fresh = db_->read([&](Tx& tx) { return spending_days(tx, AppMode::Sandbox, kMarch31Noon, 30); });
    ASSERT_TRUE(fresh);
    for (const Json& day : *fresh) EXPECT_TRUE(day["amount"].is_null()) << day["date"];
}

TEST(CaptureKind, FoldsUnnamedWordsIntoLegacy) {
    EXPECT_STREQ(capture_kind("proxy_request"), "proxy_request");
    EXPECT_STREQ(capture_kind("assistant_cloud"), "assistant_cloud");
    EXPECT_STREQ(capture_kind("polling_admin"), "polling_admin");
    EXPECT_STREQ(capture_kind(""), "legacy_unknown");
    EXPECT_STREQ(capture_kind("something_else"), "legacy_unknown");
}

}  // namespace
}  // namespace vexa::service
