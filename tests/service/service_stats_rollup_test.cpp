// The summary rows must give exactly the sums of the request rows they stand
// for: rows stored before the summary table existed (filled in by the
// upgrade) and rows stored after (kept by the insert, with failed outcomes
// counted as errors), each summary row on its own and over windows that
// start and end inside five minutes, hours and days, the local-day sums
// in zones with whole and half-hour offsets, read in the zone they were
// stored in or another, and the kept counts per capture method.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "metering/request_row.hpp"
#include "stats/assistant_rows.hpp"
#include "stats/capture_counts.hpp"
#include "stats/polled_rows.hpp"
#include "stats/row_sums.hpp"
#include "stats/stats_views.hpp"
#include "storage/database.hpp"
#include "storage/kv.hpp"
#include "support/kept_store.hpp"
#include "support/temp_dir.hpp"

namespace vexa::service {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kHour = 3600 * 1000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kNow = 1'780'000'000'000;  // fixed so every run sees the same rows
constexpr std::int64_t kFar = INT64_MAX / 2;

RequestRow random_row(std::mt19937_64& rng) {
    static const char* providers[] = {"openai", "anthropic", "google"};
    static const char* models[] = {"m-a", "m-b", "m-c"};
    RequestRow r;
    r.mode = rng() % 5 == 0 ? AppMode::Sandbox : AppMode::Live;
    r.ts_ms =
        kNow - static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(40 * kDay)) + (rng() % 20 == 0 ? kHour : 0);
    r.provider = providers[rng() % 3];
    r.model = models[rng() % 3];
    r.model_key = r.model;
    r.endpoint = "chat";
    if (rng() % 7) r.input_tokens = static_cast<std::int64_t>(rng() % 3000);
    if (rng() % 9) r.output_tokens = static_cast<std::int64_t>(rng() % 900);
    if (rng() % 3) r.cached_tokens = static_cast<std::int64_t>(rng() % 100);
    r.latency_ms = static_cast<std::int64_t>(rng() % 2000);
    r.status = rng() % 10 == 0 ? 429 : (rng() % 30 == 0 ? 0 : 200);
    // Some answers under a 200 status did not end whole.
    static const RequestOutcome outcomes[] = {RequestOutcome::UpstreamCut, RequestOutcome::UpstreamError,
                                              RequestOutcome::ClientAbort};
    if (rng() % 8 == 0) r.outcome = outcomes[rng() % 3];
    // Every row of model m-c has an unknown cost, so some groups have none at all.
    if (r.model != "m-c" && rng() % 6) r.cost_micros = static_cast<std::int64_t>(rng() % 50000);
    return r;
}

// Buckets of organisation reports, as the admin polling collectors store
// them: a day, an hour and a minute, one with neither requests nor a cost,
// one for a model no request row has.
Result<void> insert_polled_buckets(Tx& tx) {
    struct Bucket {
        const char *provider, *model;
        std::int64_t start, length;
        std::optional<std::int64_t> requests, cost;
    };
    const std::int64_t day = kNow - 3 * kDay - kNow % kDay, hour = kNow - 2 * kHour - kNow % kHour;
    const Bucket buckets[] = {{"openai", "m-a", day, kDay, 40, 123456},
                              {"openai", "m-c", day, kDay, 7, std::nullopt},
                              {"anthropic", "m-b", hour, kHour, std::nullopt, 5000},
                              {"anthropic", "m-z", hour - kDay, kHour, std::nullopt, std::nullopt},
                              {"google", "m-a", kNow - 30000, 60000, 2, 10}};
    for (const Bucket& b : buckets) {
        VEXA_ASSIGN_OR_RETURN(
            auto st, Statement::prepare(tx,
                                        "INSERT INTO polled_usage (mode, provider, model_key, model, bucket_start_ms,"
                                        " bucket_end_ms, requests, input_tokens, output_tokens, cached_tokens,"
                                        " cost_micros, stored_at_ms) VALUES ('live', ?1, ?2, ?2, ?3, ?4, ?5, 300,"
                                        " 120, 30, ?6, ?3)"));
        st.bind(1, std::string_view(b.provider)).bind(2, std::string_view(b.model));
        st.bind(3, b.start).bind(4, b.start + b.length);
        if (b.requests) st.bind(5, *b.requests);
        else st.bind_null(5);
        if (b.cost) st.bind(6, *b.cost);
        else st.bind_null(6);
        VEXA_TRY(st.run());
    }
    return ok();
}

void expect_same(const std::vector<GroupSums>& want, const std::vector<GroupSums>& got, const std::string& where) {
    ASSERT_EQ(want.size(), got.size()) << where;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const GroupSums &a = want[i], &b = got[i];
        SCOPED_TRACE(where + " " + a.provider + "/" + a.model);
        EXPECT_EQ(a.provider, b.provider);
        EXPECT_EQ(a.model, b.model);
        EXPECT_EQ(a.requests, b.requests);
        EXPECT_EQ(a.cost_micros, b.cost_micros);
        EXPECT_EQ(a.unknown_cost_rows, b.unknown_cost_rows);
        EXPECT_EQ(a.tokens, b.tokens);
        EXPECT_EQ(a.unknown_token_rows, b.unknown_token_rows);
        EXPECT_EQ(a.input_tokens, b.input_tokens);
        EXPECT_EQ(a.output_tokens, b.output_tokens);
        EXPECT_EQ(a.cached_tokens, b.cached_tokens);
        EXPECT_EQ(a.last_ts_ms, b.last_ts_ms);
        EXPECT_EQ(a.error_rows, b.error_rows);
        EXPECT_EQ(a.latency_sum_ms, b.latency_sum_ms);
        EXPECT_EQ(a.polled_requests, b.polled_requests);
    }
}

void expect_same(const BucketSums& want, const BucketSums& got, const std::string& where) {
    ASSERT_EQ(want.size(), got.size()) << where;
    for (auto a = want.begin(), b = got.begin(); a != want.end(); ++a, ++b) {
        SCOPED_TRACE(where + " " + a->first.first + " " + a->first.second);
        EXPECT_EQ(a->first, b->first);
        EXPECT_EQ(a->second.requests, b->second.requests);
        EXPECT_EQ(a->second.cost_micros, b->second.cost_micros);
        EXPECT_EQ(a->second.unknown_cost_rows, b->second.unknown_cost_rows);
        EXPECT_EQ(a->second.tokens, b->second.tokens);
    }
}

// Sets TZ for the scope and puts the old value back after it.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = getenv("TZ")) old_ = old;
        use(zone);
    }
    ~ZoneScope() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    void use(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> old_;
};

const char* const kZones[] = {"UTC", "America/New_York", "Europe/Berlin", "Asia/Kolkata", "Asia/Kathmandu"};

class StatsRollup : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = folder_.file("vexa.db");
        std::mt19937_64 rng(11);
        // A kept store from before the summary table (schema version 2)
        // holding the first 3000 rows of this sequence, written through the
        // plain insert; the rows after them go in through the current one.
        ASSERT_NO_FATAL_FAILURE(test::load_kept_store_sql("schema-2-request-rows", path));
        for (int i = 0; i < 3000; ++i) random_row(rng);
        auto db = Database::open(path);
        ASSERT_TRUE(db) << db.error().message;
        db_ = std::move(*db);
        ASSERT_TRUE(db_->write([&](Tx& tx) -> Result<void> {
            for (int i = 0; i < 3000; ++i) VEXA_TRY(insert_request_row(tx, random_row(rng)));
            return ok();
        }));
    }
    void TearDown() override { db_.reset(); }

    const test::TempDir folder_{"vexa-rollup"};
    std::unique_ptr<Database> db_;
};

TEST_F(StatsRollup, WindowSumsMatchTheRows) {
    struct Window {
        std::int64_t since, until;
    };
    std::vector<Window> windows = {{0, kFar},
                                   {kNow - 60000, kFar},
                                   {kNow - 5 * 60000, kFar},
                                   {kNow - kDay, kFar},
                                   {kNow - 7 * kDay, kFar},
                                   {kNow - 30 * kDay, kFar},
                                   {kNow - kDay + 1, kNow - 3 * kHour - 17},
                                   {kNow - 90 * kDay, kNow - 20 * kDay},
                                   {kNow + 2 * kHour, kFar}};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 40; ++i) {
        std::int64_t a = kNow - static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(42 * kDay));
        std::int64_t len = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(10 * kDay));
        if (i % 4 == 0) a -= a % kHour;  // some windows start on an hour
        windows.push_back({a, a + len});
    }
    // Polled report buckets count where a window holds them whole, in the
    // summaries and the reference alike.
    ASSERT_TRUE(db_->write(insert_polled_buckets));
    for (AppMode mode : {AppMode::Live, AppMode::Sandbox})
        for (Grouping grouping : {Grouping::Provider, Grouping::ProviderModel})
            for (const auto& w : windows) {
                auto pair = db_->read([&](Tx& tx) -> Result<std::pair<std::vector<GroupSums>, std::vector<GroupSums>>> {
                    VEXA_ASSIGN_OR_RETURN(auto want, raw_group_sums(tx, mode, w.since, w.until, grouping));
                    VEXA_ASSIGN_OR_RETURN(auto got, group_sums(tx, mode, w.since, w.until, grouping));
                    return std::pair{std::move(want), std::move(got)};
                });
                ASSERT_TRUE(pair);
                expect_same(pair->first, pair->second, std::to_string(w.since) + ".." + std::to_string(w.until));
            }
}

// One answer's windows, asked narrowest first and wider after, each take
// their own polled buckets and (while the setting leaves them out) the
// assistant's rows from what the memo read once: the same sums as each
// window read on its own.
TEST_F(StatsRollup, WindowMemoSumsMatchEachWindowReadAlone) {
    std::mt19937_64 rng(41);
    ASSERT_TRUE(db_->write([&](Tx& tx) -> Result<void> {
        VEXA_TRY(insert_polled_buckets(tx));
        for (int i = 0; i < 300; ++i) {
            RequestRow row = random_row(rng);
            row.mode = AppMode::Live;
            row.capture_method = kAssistantCaptureMethod;
            VEXA_TRY(insert_request_row(tx, row));
        }
        return ok();
    }));
    const std::pair<std::int64_t, std::int64_t> windows[] = {
        {kNow - 60000, kFar},           {kNow - 5 * 60000, kFar}, {kNow - kDay, kFar},
        {kNow - 3 * kDay, kNow - kDay}, {kNow - 7 * kDay, kFar},  {kNow - 4 * kDay, kNow - 3 * kDay + kHour},
        {kNow - 30 * kDay, kFar},       {kNow - 5 * 60000, kFar}, {0, kFar}};
    for (bool left_out : {true, false}) {
        ASSERT_TRUE(db_->write([&](Tx& tx) {
            return mode_document_put(tx, AppMode::Live, "settings", "assistant_include_in_monitored_stats",
                                     left_out ? "false" : "true");
        }));
        auto pairs =
            db_->read([&](Tx& tx) -> Result<std::vector<std::pair<std::vector<GroupSums>, std::vector<GroupSums>>>> {
                WindowMemo memo(tx, AppMode::Live);
                std::vector<std::pair<std::vector<GroupSums>, std::vector<GroupSums>>> out;
                for (auto [since, until] : windows)
                    for (Grouping grouping : {Grouping::ProviderModel, Grouping::Provider}) {
                        VEXA_ASSIGN_OR_RETURN(auto want, group_sums(tx, AppMode::Live, since, until, grouping));
                        VEXA_ASSIGN_OR_RETURN(auto got, memo.sums(since, until, grouping));
                        out.emplace_back(std::move(want), std::move(got));
                    }
                return out;
            });
        ASSERT_TRUE(pairs);
        for (std::size_t i = 0; i < pairs->size(); ++i)
            expect_same((*pairs)[i].first, (*pairs)[i].second,
                        std::string(left_out ? "left out, window " : "counted, window ") + std::to_string(i / 2));
    }
}

// Summary ranges kept from one answer to the next give way to new rows,
// whether this connection stores them or another one writes the file.
TEST_F(StatsRollup, KeptRangesFollowNewRows) {
    SummaryMemo kept;
    std::mt19937_64 rng(31);
    const std::int64_t windows[] = {0, kNow - 60000, kNow - 5 * 60000, kNow - kDay, kNow - 7 * kDay, kNow - 30 * kDay};
    auto compare = [&](const std::string& round) {
        for (int pass = 0; pass < 2; ++pass) {  // the second pass reads the kept ranges
            auto pairs = db_->read(
                [&](Tx& tx) -> Result<std::vector<std::pair<std::vector<GroupSums>, std::vector<GroupSums>>>> {
                    WindowMemo memo(tx, AppMode::Live, &kept);
                    std::vector<std::pair<std::vector<GroupSums>, std::vector<GroupSums>>> out;
                    for (std::int64_t since : windows) {
                        VEXA_ASSIGN_OR_RETURN(auto want,
                                              raw_group_sums(tx, AppMode::Live, since, kFar, Grouping::ProviderModel));
                        VEXA_ASSIGN_OR_RETURN(auto got, memo.sums(since, kFar, Grouping::ProviderModel));
                        out.emplace_back(std::move(want), std::move(got));
                    }
                    return out;
                });
            ASSERT_TRUE(pairs);
            for (const auto& [want, got] : *pairs) expect_same(want, got, round);
        }
    };
    compare("before");
    for (int round = 0; round < 3; ++round) {
        // Rows in the newest hours and in old, already kept days alike.
        ASSERT_TRUE(db_->write([&](Tx& tx) -> Result<void> {
            for (int i = 0; i < 40; ++i) {
                RequestRow row = random_row(rng);
                row.mode = AppMode::Live;
                if (i % 2) row.ts_ms = kNow - static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(kHour));
                VEXA_TRY(insert_request_row(tx, row));
            }
            return ok();
        }));
        compare("after stored rows " + std::to_string(round));
    }
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(folder_.file("vexa.db").c_str(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 5000);
        Tx tx(other);
        RequestRow row = random_row(rng);
        row.mode = AppMode::Live;
        row.ts_ms = kNow - 10 * kDay;
        ASSERT_TRUE(insert_request_row(tx, row));
        sqlite3_close(other);
    }
    compare("after a row from another connection");
}

// Each summary row, of every span, holds exactly the sums of the request
// rows of its bucket.
TEST_F(StatsRollup, EverySummaryRowHoldsTheSumsOfItsBucket) {
    for (AppMode mode : {AppMode::Live, AppMode::Sandbox}) {
        auto checked = db_->read([&](Tx& tx) -> Result<std::int64_t> {
            VEXA_ASSIGN_OR_RETURN(
                auto st, Statement::prepare(tx,
                                            "SELECT span_ms, bucket_ms, provider, model, requests, CASE WHEN requests "
                                            "> unknown_cost_rows THEN known_cost_micros END,"
                                            " unknown_cost_rows, tokens, unknown_token_rows, input_tokens, "
                                            "output_tokens, cached_tokens, last_ts_ms,"
                                            " error_rows, latency_sum_ms FROM request_rollup WHERE mode = ?1"));
            st.bind(1, app_mode_word(mode));
            std::int64_t rows = 0, five_minute_rows = 0;
            while (true) {
                VEXA_ASSIGN_OR_RETURN(bool row, st.step());
                if (!row) break;
                const std::int64_t span = st.integer(0), bucket = st.integer(1);
                GroupSums got;
                got.provider = st.text(2);
                got.model = st.text(3);
                got.requests = st.integer(4);
                if (!st.is_null(5)) got.cost_micros = st.integer(5);
                got.unknown_cost_rows = st.integer(6);
                got.tokens = st.integer(7);
                got.unknown_token_rows = st.integer(8);
                got.input_tokens = st.integer(9);
                got.output_tokens = st.integer(10);
                got.cached_tokens = st.integer(11);
                got.last_ts_ms = st.integer(12);
                got.error_rows = st.integer(13);
                got.latency_sum_ms = st.integer(14);
                const std::int64_t from = span == 0 ? 0 : bucket, to = span == 0 ? kFar : bucket + span;
                VEXA_ASSIGN_OR_RETURN(auto raw, raw_group_sums(tx, mode, from, to, Grouping::ProviderModel));
                std::vector<GroupSums> want;
                for (auto& g : raw)
                    if (g.provider == got.provider && g.model == got.model) want.push_back(g);
                expect_same(want, {got}, "span " + std::to_string(span) + " bucket " + std::to_string(bucket));
                ++rows;
                if (span == 5 * 60000) ++five_minute_rows;
            }
            EXPECT_GT(five_minute_rows, 0);
            return rows;
        });
        ASSERT_TRUE(checked);
        EXPECT_GT(*checked, 0);
    }
}

// Local-day rows stored in one zone give each whole day of that zone; rows
// stored in another zone since (or read in another zone) leave the days
// they overlap to the hourly rows, with the same sums.
TEST_F(StatsRollup, LocalDayRowsHoldTheirDaysAcrossZones) {
    std::mt19937_64 rng(23);
    ZoneScope scope(kZones[0]);
    for (const char* stored_in : kZones) {
        const test::TempDir folder("vexa-local-days");
        auto db = Database::open(folder.file("vexa.db"));
        ASSERT_TRUE(db) << db.error().message;
        scope.use(stored_in);
        auto insert = [&](int count) {
            ASSERT_TRUE((*db)->write([&](Tx& tx) -> Result<void> {
                for (int i = 0; i < count; ++i) VEXA_TRY(insert_request_row(tx, random_row(rng)));
                return ok();
            }));
        };
        insert(2000);
        // In its own zone each local-day row spans one whole day and holds its rows.
        auto spans = (*db)->read([&](Tx& tx) -> Result<std::int64_t> {
            VEXA_ASSIGN_OR_RETURN(
                auto st,
                Statement::prepare(
                    tx,
                    "SELECT day_start_ms, day_end_ms, provider, requests FROM request_local_days WHERE mode = 'live'"));
            std::int64_t total = 0;
            while (true) {
                VEXA_ASSIGN_OR_RETURN(bool row, st.step());
                if (!row) break;
                const std::int64_t a = st.integer(0), b = st.integer(1);
                EXPECT_GE(b - a, 23 * kHour) << stored_in;
                EXPECT_LE(b - a, 25 * kHour) << stored_in;
                VEXA_ASSIGN_OR_RETURN(auto raw, raw_group_sums(tx, AppMode::Live, a, b, Grouping::Provider));
                std::int64_t want = 0;
                for (const auto& g : raw)
                    if (g.provider == st.text(2)) want = g.requests;
                EXPECT_EQ(st.integer(3), want) << stored_in << " " << a;
                total += st.integer(3);
            }
            VEXA_ASSIGN_OR_RETURN(auto all, raw_group_sums(tx, AppMode::Live, 0, kFar, Grouping::Provider));
            EXPECT_EQ(total, total_of(all).requests) << stored_in << ": each row in one local day";
            return total;
        });
        ASSERT_TRUE(spans);
        EXPECT_GT(*spans, 0);
        auto compare = [&](const char* read_in) {
            scope.use(read_in);
            for (auto [since, until] :
                 {std::pair{kNow - 30 * kDay - 1234, kFar}, std::pair{kNow - 9 * kDay + 7, kNow - 2 * kDay + 999}}) {
                auto pair = (*db)->read([&](Tx& tx) -> Result<std::pair<BucketSums, BucketSums>> {
                    VEXA_ASSIGN_OR_RETURN(auto want,
                                          raw_local_bucket_sums(tx, AppMode::Live, since, until, LocalBucket::Day));
                    VEXA_ASSIGN_OR_RETURN(auto got,
                                          local_bucket_sums(tx, AppMode::Live, since, until, LocalBucket::Day));
                    return std::pair{std::move(want), std::move(got)};
                });
                ASSERT_TRUE(pair);
                EXPECT_FALSE(pair->first.empty());
                expect_same(pair->first, pair->second, std::string("stored in ") + stored_in + ", read in " + read_in);
            }
        };
        for (const char* read_in : kZones) compare(read_in);
        // Rows of another zone on top: the days they overlap are mixed.
        scope.use(stored_in == kZones[1] ? kZones[2] : kZones[1]);
        insert(500);
        for (const char* read_in : kZones) compare(read_in);
    }
}

TEST_F(StatsRollup, LocalBucketsMatchTheRowsInEveryZone) {
    ZoneScope scope(kZones[0]);
    ASSERT_TRUE(db_->write(insert_polled_buckets));
    for (const char* zone : kZones) {
        scope.use(zone);
        for (LocalBucket bucket : {LocalBucket::Hour, LocalBucket::Day})
            for (auto [since, until] :
                 {std::pair{kNow - 30 * kDay - 1234, kFar}, std::pair{kNow - 3 * kDay + 7, kNow - kDay + 999}}) {
                auto pair = db_->read([&](Tx& tx) -> Result<std::pair<BucketSums, BucketSums>> {
                    VEXA_ASSIGN_OR_RETURN(auto want, raw_local_bucket_sums(tx, AppMode::Live, since, until, bucket));
                    VEXA_ASSIGN_OR_RETURN(auto got, local_bucket_sums(tx, AppMode::Live, since, until, bucket));
                    return std::pair{std::move(want), std::move(got)};
                });
                ASSERT_TRUE(pair);
                EXPECT_FALSE(pair->first.empty());
                expect_same(pair->first, pair->second, zone);
            }
    }
}

// The stored rows per provider and capture method counted from the request
// rows themselves, with the polled buckets' requests added (the reference
// the kept counts must agree with).
Result<std::map<std::string, CaptureCounts>> counted_capture_methods(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT provider, capture_method, COUNT(*) FROM requests "
                                                      "WHERE mode = ?1 GROUP BY provider, capture_method"));
    st.bind(1, app_mode_word(mode));
    std::map<std::string, CaptureCounts> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        add_method_rows(out[st.text(0)], st.text(1), st.integer(2));
    }
    VEXA_ASSIGN_OR_RETURN(auto polled, polled_requests_by_provider(tx, mode));
    for (const auto& [provider, requests] : polled) out[provider].polling_admin += requests;
    return out;
}

// Rows of every capture method, stored before the kept counts existed (the
// upgrade fills them in) and after (the insert keeps them), give the same
// counts and the same runway telemetry as counting the rows.
TEST(CaptureCountsKept, MatchTheRowsAcrossTheUpgrade) {
    const test::TempDir folder("vexa-capture");
    const std::string path = folder.file("vexa.db");
    const char* methods[] = {"proxy_request", kPolledCaptureMethod, kAssistantCaptureMethod, "", "import_v0"};
    std::mt19937_64 rng(23);
    auto mixed_row = [&] {
        RequestRow row = random_row(rng);
        row.capture_method = methods[rng() % 5];
        // One provider whose rows are all proxied, one with no polled bucket.
        if (row.provider == "google") row.capture_method = "proxy_request";
        if (rng() % 11 == 0) row.provider = "custom_openai";
        return row;
    };
    // A kept store from before the kept counts (schema version 12) holding
    // the first 2000 rows of this sequence; the rows after them go in
    // through the current insert.
    ASSERT_NO_FATAL_FAILURE(test::load_kept_store_sql("schema-12-request-rows", path));
    for (int i = 0; i < 2000; ++i) mixed_row();
    {
        auto db = Database::open(path);
        ASSERT_TRUE(db) << db.error().message;
        ASSERT_TRUE((*db)->write([&](Tx& tx) -> Result<void> {
            for (int i = 0; i < 2000; ++i) VEXA_TRY(insert_request_row(tx, mixed_row()));
            return insert_polled_buckets(tx);
        }));
        for (AppMode mode : {AppMode::Live, AppMode::Sandbox}) {
            SCOPED_TRACE(app_mode_word(mode));
            auto checked = (*db)->read([&](Tx& tx) -> Result<void> {
                VEXA_ASSIGN_OR_RETURN(auto want, counted_capture_methods(tx, mode));
                VEXA_ASSIGN_OR_RETURN(auto got, capture_counts(tx, mode));
                EXPECT_EQ(want.size(), got.size());
                for (const auto& [provider, c] : want) {
                    SCOPED_TRACE(provider);
                    EXPECT_EQ(capture_methods_json(c), capture_methods_json(got[provider]));
                }
                VEXA_ASSIGN_OR_RETURN(
                    auto runway, runway_payload(tx, mode, kNow, nlohmann::json::object(), nlohmann::json::object()));
                for (const auto& [provider, c] : want) {
                    const auto& api = runway["providers"][provider]["api"];
                    EXPECT_EQ(api["telemetry"]["capture_methods"], capture_methods_json(c)) << provider;
                }
                return ok();
            });
            ASSERT_TRUE(checked) << checked.error().message;
        }
    }
}

}  // namespace
}  // namespace vexa::service
