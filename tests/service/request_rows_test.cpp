// Rows committed in groups: every caller's row is stored and visible when
// its call returns, however many callers commit at once, and the summary
// rows stay equal to the request rows. The budget sums kept in memory equal
// the sums of the rows themselves for every scope and window edge, after
// rows committed here, rows written past them and another connection's.
// A stats record reads the same over the span it is said to hold for.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "metering/row_commits.hpp"
#include "metering/scope_spend.hpp"
#include "stats/assistant_rows.hpp"
#include "stats/polled_rows.hpp"
#include "stats/row_sums.hpp"
#include "stats/stats_views.hpp"
#include "storage/database.hpp"
#include "support/temp_dir.hpp"

namespace vexa::service {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct TempStore {
    TempStore() {
        auto opened = Database::open(dir + "/vexa.db");
        if (opened) db = std::move(*opened);
    }
    // First: the folder goes after the store kept in it.
    const test::TempDir folder{"vexa-rows"};
    const std::string& dir = folder.path();
    std::unique_ptr<Database> db;
};

Result<std::int64_t> count_rows(Database& db, const std::string& provider) {
    return db.read([&](Tx& tx) -> Result<std::int64_t> {
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, "SELECT COUNT(*) FROM requests WHERE provider = ?1"));
        st.bind(1, provider);
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        return row ? st.integer(0) : 0;
    });
}

TEST(RowCommits, EveryRowIsStoredAndVisibleWhenItsCallReturns) {
    TempStore store;
    ASSERT_NE(store.db, nullptr);
    RowCommits commits(*store.db);
    constexpr int kThreads = 16, kRows = 40;
    std::vector<std::thread> callers;
    std::vector<int> unseen(kThreads, 0), failed(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            const std::string provider = "p" + std::to_string(t);
            for (int i = 0; i < kRows; ++i) {
                RequestRow row;
                row.ts_ms = 1'780'000'000'000 + i * 1000;
                row.provider = provider;
                row.model = row.model_key = "m";
                row.endpoint = "chat";
                row.input_tokens = 10 + i;
                row.output_tokens = 1;
                row.cost_micros = 100 + i;
                row.status = 200;
                if (!commits.commit(row)) ++failed[t];
                // This caller's rows so far, each one visible already.
                auto n = count_rows(*store.db, provider);
                if (!n || *n != i + 1) ++unseen[t];
            }
        });
    }
    for (auto& c : callers) c.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failed[t], 0) << "caller " << t;
        EXPECT_EQ(unseen[t], 0) << "caller " << t;
    }
    auto sums =
        store.db->read([](Tx& tx) { return group_sums(tx, AppMode::Live, 0, INT64_MAX / 2, Grouping::ProviderModel); });
    auto raw = store.db->read(
        [](Tx& tx) { return raw_group_sums(tx, AppMode::Live, 0, INT64_MAX / 2, Grouping::ProviderModel); });
    ASSERT_TRUE(sums && raw);
    GroupSums total = total_of(*sums), raw_total = total_of(*raw);
    EXPECT_EQ(total.requests, kThreads * kRows);
    EXPECT_EQ(raw_total.requests, kThreads * kRows);
    EXPECT_EQ(total.cost_micros, raw_total.cost_micros);
    EXPECT_EQ(total.tokens, raw_total.tokens);
}

// The journal's header counts how often the journal was started over from
// its beginning (bytes 12-15, big-endian); none when there is no journal.
std::optional<std::uint32_t> journal_restarts(const std::string& db_path) {
    std::ifstream wal(db_path + "-wal", std::ios::binary);
    unsigned char head[16] = {};
    if (!wal.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    return (std::uint32_t{head[12]} << 24) | (std::uint32_t{head[13]} << 16) | (std::uint32_t{head[14]} << 8) |
           std::uint32_t{head[15]};
}

// Under writes that never pause, the journal is still copied back and
// started over from its beginning: otherwise every commit appends to an
// ever longer file, and every read searches an ever longer index.
TEST(RowCommits, TheJournalStartsOverWhileRowsKeepComing) {
    TempStore store;
    ASSERT_NE(store.db, nullptr);
    RowCommits commits(*store.db);
    RequestRow row;
    row.provider = "openai";
    row.model = row.model_key = "gpt-4o";
    row.endpoint = "chat";
    row.status = 200;
    ASSERT_TRUE(commits.commit(row));
    const auto first = journal_restarts(store.dir + "/vexa.db");
    ASSERT_TRUE(first);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int written = 1;
    while (journal_restarts(store.dir + "/vexa.db") == first) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << written << " rows and the journal never started over";
        for (int i = 0; i < 50; ++i, ++written) {
            row.ts_ms = 1'780'000'000'000 + written;
            ASSERT_TRUE(commits.commit(row));
        }
    }
}

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

RequestRow random_row(std::mt19937_64& rng, std::int64_t now) {
    static const char* providers[] = {"openai", "anthropic"};
    static const char* models[] = {"gpt-4o", "claude", "unknown"};
    static const char* projects[] = {"", "alpha", "beta"};
    RequestRow r;
    r.mode = rng() % 6 == 0 ? AppMode::Sandbox : AppMode::Live;
    // Mostly the last 32 days, a few older and a few ahead of the clock.
    r.ts_ms = now - static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(32 * kDay));
    if (rng() % 40 == 0) r.ts_ms -= 10 * kDay;
    if (rng() % 40 == 0) r.ts_ms = now + static_cast<std::int64_t>(rng() % kHour);
    r.provider = providers[rng() % 2];
    r.model = r.model_key = models[rng() % 3];
    r.project = projects[rng() % 3];
    r.endpoint = "chat";
    if (rng() % 5) r.input_tokens = static_cast<std::int64_t>(rng() % 4000);
    if (rng() % 5) r.output_tokens = static_cast<std::int64_t>(rng() % 900);
    if (rng() % 4) r.cost_micros = static_cast<std::int64_t>(rng() % 90000);
    r.status = 200;
    return r;
}

// Copies of stored rows a second later, up to their capture method.
#define kCopiedRows                                                                              \
    " (mode, ts_ms, provider, model, model_key, project, endpoint, input_tokens, output_tokens," \
    " latency_ms, status, cost_micros, capture_method, streamed)"                                \
    " SELECT 'live', ts_ms + 1, provider, model, model_key, project, endpoint, input_tokens,"    \
    " output_tokens, latency_ms, status, cost_micros, "

// Changes written by a connection of its own, as another program would.
void run_in_other_connection(const TempStore& store, const char* sql) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((store.dir + "/vexa.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
}

// Every scope a budget can have, and windows whose edges fall on and
// between five minutes, hours and days.
const ScopeFilter kScopes[] = {{},
                               {"openai", "", ""},
                               {"openai", "gpt-4o", ""},
                               {"", "claude", ""},
                               {"", "", "alpha"},
                               {"anthropic", "", "beta"},
                               {"openai", "unknown", "alpha"},
                               {"", "gpt-4o", "beta"},
                               {"", "", "nobody"}};
std::vector<std::int64_t> window_starts(std::int64_t now) {
    const std::int64_t aligned = now - now % kDay;
    return {now - kHour,           now - kDay,          now - 30 * kDay, aligned - kDay, aligned - 5 * kHour,
            aligned - 7 * kMinute, now - 30 * kDay + 1, now + kHour};
}

void expect_equal_to_rows(Database& db, ScopeSpend& spend, std::int64_t now, const std::string& when) {
    for (const auto& scope : kScopes) {
        for (std::int64_t since : window_starts(now)) {
            auto both = db.read([&](Tx& tx) -> Result<std::pair<WindowSums, WindowSums>> {
                VEXA_ASSIGN_OR_RETURN(WindowSums kept, spend.since(tx, since, scope));
                VEXA_ASSIGN_OR_RETURN(WindowSums rows, window_sums(tx, AppMode::Live, since, scope));
                return std::make_pair(kept, rows);
            });
            ASSERT_TRUE(both) << when;
            std::string label = when + " scope " + scope.provider + "/" + scope.model_key + "/" + scope.project +
                                " since now" + std::to_string(since - now);
            EXPECT_EQ(both->first.requests, both->second.requests) << label;
            EXPECT_EQ(both->first.cost_micros, both->second.cost_micros) << label;
            EXPECT_EQ(both->first.tokens, both->second.tokens) << label;
        }
    }
}

TEST(ScopeSpend, KeptSumsEqualTheRowsForEveryScopeAndWindow) {
    TempStore store;
    ASSERT_NE(store.db, nullptr);
    SystemClock clock;
    ScopeSpend spend(clock);
    RowCommits commits(*store.db, &spend);
    std::mt19937_64 rng(22);
    const std::int64_t now = clock.wall_ms();
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(commits.commit(random_row(rng, now)));
    expect_equal_to_rows(*store.db, spend, now, "first read");

    // Rows committed while the sums are kept are added to them.
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            std::mt19937_64 own(100 + t);
            for (int i = 0; i < 200; ++i) (void)commits.commit(random_row(own, now));
        });
    for (auto& c : callers) c.join();
    expect_equal_to_rows(*store.db, spend, now, "after commits");

    // A row written past the kept sums, in this connection.
    ASSERT_TRUE(store.db->write([&](Tx& tx) { return insert_request_row(tx, random_row(rng, now)); }));
    expect_equal_to_rows(*store.db, spend, now, "after a row written past them");

    // Another connection's rows.
    run_in_other_connection(store, "INSERT INTO requests" kCopiedRows
                                   "capture_method, streamed"
                                   " FROM requests WHERE id % 7 = 0");
    expect_equal_to_rows(*store.db, spend, now, "after another connection's rows");
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(commits.commit(random_row(rng, now)));
    expect_equal_to_rows(*store.db, spend, now, "after more commits");
}

// The assistant's share and the polled buckets a budget check takes from
// the kept sums equal those read from the rows, for every scope and window.
void expect_shares_equal_to_rows(Database& db, ScopeSpend& spend, std::int64_t now, const std::string& when) {
    for (const auto& scope : kScopes) {
        for (std::int64_t since : window_starts(now)) {
            auto got = db.read([&](Tx& tx) -> Result<std::array<WindowSums, 4>> {
                VEXA_ASSIGN_OR_RETURN(WindowSums assistant, spend.assistant_since(tx, since, scope));
                VEXA_ASSIGN_OR_RETURN(WindowSums polled, spend.polled_since(tx, since, scope));
                auto in_scope = [&](const std::string& provider, const std::string& model_key) {
                    return (scope.provider.empty() || scope.provider == provider) &&
                           (scope.model_key.empty() || scope.model_key == model_key);
                };
                WindowSums assistant_rows_sum, polled_rows_sum;
                VEXA_ASSIGN_OR_RETURN(auto rows, assistant_rows(tx, AppMode::Live, since, INT64_MAX));
                for (const AssistantRow& r : rows) {
                    if (!in_scope(r.provider, r.model_key) || (!scope.project.empty() && scope.project != r.project))
                        continue;
                    ++assistant_rows_sum.requests;
                    assistant_rows_sum.cost_micros += r.cost_micros.value_or(0);
                    assistant_rows_sum.tokens += r.input_tokens.value_or(0) + r.output_tokens.value_or(0);
                }
                VEXA_ASSIGN_OR_RETURN(auto buckets,
                                      polled_rows(tx, AppMode::Live, since, INT64_MAX, PolledSpan::Whole));
                for (const PolledRow& r : buckets) {
                    if (!scope.project.empty() || !in_scope(r.provider, r.model_key)) continue;
                    polled_rows_sum.requests += r.requests.value_or(0);
                    polled_rows_sum.cost_micros += r.cost_micros.value_or(0);
                    polled_rows_sum.tokens += r.input_tokens + r.output_tokens;
                }
                return std::array{assistant, assistant_rows_sum, polled, polled_rows_sum};
            });
            ASSERT_TRUE(got) << when;
            std::string label = when + " scope " + scope.provider + "/" + scope.model_key + "/" + scope.project +
                                " since now" + std::to_string(since - now);
            for (std::size_t i : {0u, 2u}) {
                const char* what = i == 0 ? " assistant" : " polled";
                EXPECT_EQ((*got)[i].requests, (*got)[i + 1].requests) << label << what;
                EXPECT_EQ((*got)[i].cost_micros, (*got)[i + 1].cost_micros) << label << what;
                EXPECT_EQ((*got)[i].tokens, (*got)[i + 1].tokens) << label << what;
            }
        }
    }
}

Result<void> put_polled_bucket(Tx& tx, const char* provider, const char* model, std::int64_t start, std::int64_t length,
                               std::optional<std::int64_t> requests, std::optional<std::int64_t> cost) {
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(tx,
                                    "INSERT OR REPLACE INTO polled_usage (mode, provider, model_key, model,"
                                    " bucket_start_ms, bucket_end_ms, requests, input_tokens, output_tokens,"
                                    " cached_tokens, cost_micros, stored_at_ms) VALUES ('live', ?1, ?2, ?2, ?3, ?4,"
                                    " ?5, 300, 120, 30, ?6, ?3)"));
    st.bind(1, std::string_view(provider)).bind(2, std::string_view(model)).bind(3, start).bind(4, start + length);
    if (requests) st.bind(5, *requests);
    else st.bind_null(5);
    if (cost) st.bind(6, *cost);
    else st.bind_null(6);
    return st.run();
}

TEST(ScopeSpend, AssistantAndPolledSharesEqualTheRowsForEveryScopeAndWindow) {
    TempStore store;
    ASSERT_NE(store.db, nullptr);
    SystemClock clock;
    ScopeSpend spend(clock);
    RowCommits commits(*store.db, &spend);
    std::mt19937_64 rng(33);
    const std::int64_t now = clock.wall_ms();
    auto assistant_row = [&](std::mt19937_64& r) {
        RequestRow row = random_row(r, now);
        if (r() % 3 == 0) row.capture_method = kAssistantCaptureMethod;
        return row;
    };
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(commits.commit(assistant_row(rng)));
    const std::int64_t day = now - now % kDay;
    ASSERT_TRUE(store.db->write([&](Tx& tx) -> Result<void> {
        VEXA_TRY(put_polled_bucket(tx, "openai", "gpt-4o", day - 3 * kDay, kDay, 40, 123456));
        VEXA_TRY(put_polled_bucket(tx, "openai", "unknown", day - 40 * kDay, kDay, 9, 999));
        VEXA_TRY(
            put_polled_bucket(tx, "anthropic", "claude", now - now % kHour - 2 * kHour, kHour, std::nullopt, 5000));
        return ok();
    }));
    expect_shares_equal_to_rows(*store.db, spend, now, "first read");
    auto month = store.db->read([&](Tx& tx) -> Result<std::pair<WindowSums, WindowSums>> {
        VEXA_ASSIGN_OR_RETURN(WindowSums assistant, spend.assistant_since(tx, now - 30 * kDay, {}));
        VEXA_ASSIGN_OR_RETURN(WindowSums polled, spend.polled_since(tx, now - 30 * kDay, {}));
        return std::pair{assistant, polled};
    });
    ASSERT_TRUE(month);
    EXPECT_GT(month->first.requests, 0);
    EXPECT_EQ(month->second.requests, 40);  // the bucket 40 days back is outside

    // Assistant rows committed while the sums are kept, and a new polled bucket.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(commits.commit(assistant_row(rng)));
    ASSERT_TRUE(store.db->write([&](Tx& tx) {
        return put_polled_bucket(tx, "openai", "gpt-4o", now - now % kHour - kHour, kHour, 3, std::nullopt);
    }));
    expect_shares_equal_to_rows(*store.db, spend, now, "after commits and a bucket");

    // Another connection's bucket and assistant rows.
    run_in_other_connection(store,
                            "UPDATE polled_usage SET cost_micros = 77 WHERE provider = 'openai';"
                            "INSERT INTO requests" kCopiedRows
                            "'assistant_cloud', streamed"
                            " FROM requests WHERE id % 5 = 0");
    expect_shares_equal_to_rows(*store.db, spend, now, "after another connection's changes");
}

TEST(StatsRecord, ReadsTheSameUntilARowLeavesAWindowOrTheSecondMovesOn) {
    TempStore store;
    ASSERT_NE(store.db, nullptr);
    constexpr std::int64_t kAt = 1'780'000'000'000;  // a whole second
    auto row_at = [](std::int64_t ts) {
        RequestRow r;
        r.ts_ms = ts;
        r.provider = "openai";
        r.model = r.model_key = "gpt-4o";
        r.endpoint = "chat";
        r.input_tokens = 100;
        r.output_tokens = 20;
        r.cost_micros = 500;
        r.latency_ms = 300;
        r.status = 200;
        return r;
    };
    // A failed read is a null record and an end at 0: every check below fails on it.
    auto record = [&](std::int64_t now) {
        auto r = store.db->read([&](Tx& tx) { return stats_record(tx, AppMode::Live, now); });
        return r ? *r : Json();
    };
    auto until = [&](std::int64_t now) {
        auto r = store.db->read([&](Tx& tx) { return stats_record_until(tx, AppMode::Live, now); });
        return r ? *r : std::int64_t{0};
    };
    // Rows well inside every window, one far older and one ahead of the clock.
    for (std::int64_t ts : {kAt - 10 * kMinute - 5, kAt - 40 * kDay, kAt + kHour})
        ASSERT_TRUE(store.db->write([&](Tx& tx) { return insert_request_row(tx, row_at(ts)); }));
    ASSERT_EQ(until(kAt), kAt + 1000);
    const Json first = record(kAt);
    ASSERT_TRUE(first.is_object());
    for (std::int64_t later : {1, 500, 999}) EXPECT_EQ(record(kAt + later), first) << later;
    EXPECT_NE(record(kAt + 1000), first);

    // A row about to leave the last minute, and one each near the other windows' starts.
    struct Edge {
        std::int64_t window, leaves_in;
    };
    for (const Edge& e :
         {Edge{kMinute, 301}, Edge{5 * kMinute, 450}, Edge{kDay, 600}, Edge{7 * kDay, 700}, Edge{30 * kDay, 800}})
        ASSERT_TRUE(
            store.db->write([&](Tx& tx) { return insert_request_row(tx, row_at(kAt - e.window + e.leaves_in - 1)); }));
    for (std::int64_t at : {kAt, kAt + 301, kAt + 450, kAt + 600, kAt + 700}) {
        const std::int64_t ends = until(at);
        const Json built = record(at);
        ASSERT_TRUE(built.is_object());
        ASSERT_GT(ends, at);
        for (std::int64_t t = at; t < ends; t += std::max<std::int64_t>(1, (ends - at) / 7))
            EXPECT_EQ(record(t), built) << "built at +" << at - kAt << ", read at +" << t - kAt;
        EXPECT_EQ(record(ends - 1), built) << "built at +" << at - kAt;
        // The moment it ends, a row has left one of the windows.
        EXPECT_NE(record(ends), built) << "built at +" << at - kAt;
    }
    EXPECT_EQ(until(kAt), kAt + 301);
}

}  // namespace
}  // namespace vexa::service
