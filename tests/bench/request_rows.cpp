/*
 * Inserts the rows with one prepared statement, run and reset once per row inside a single
 * transaction, so a failure part way leaves none of them behind. The `ok` flag carries the first
 * failure past the remaining steps to the clean-up and the return value. The random draws repeat
 * from run to run, but the timestamps count back from the current time.
 */
#include "bench/request_rows.hpp"

#include <sqlite3.h>
#include <chrono>
#include <cstdint>
#include <random>

namespace bench {

bool fill_request_rows(const std::string& db_path, int rows, int days) {
    sqlite3* db = nullptr;
    if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) return false;
    // The database may be in use by a running service; a locked file is retried for up to 5 s
    // before the call fails.
    sqlite3_busy_timeout(db, 5000);
    const char* providers[] = {"openai", "anthropic", "google", "xai", "mistral", "deepseek"};
    const char* models[][3] = {
        {"gpt-4o", "gpt-4o-mini", "gpt-5-4"},        {"claude-sonnet-4-5", "claude-haiku-4-5", "claude-opus-4-6"},
        {"gemini-2-5-flash", "gemini-2-5-pro", "x"}, {"grok-4", "grok-3", "grok-3-mini"},
        {"mistral-large-3", "codestral", "x"},       {"deepseek-v4", "deepseek-chat", "x"}};
    const char* projects[] = {"", "", "alpha", "beta", "gamma", "delta"};
    const char* endpoints[] = {"chat", "responses", "messages", "embeddings"};
    sqlite3_stmt* st = nullptr;
    // If BEGIN fails the statement is not prepared and st stays null, which sqlite3_finalize
    // accepts.
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(
                  db,
                  "INSERT INTO requests (mode, ts_ms, provider, model, model_key, project, endpoint, input_tokens,"
                  " output_tokens, cached_tokens, latency_ms, status, cost_micros, capture_method, streamed)"
                  " VALUES ('live', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'proxy_request', ?)",
                  -1, &st, nullptr) == SQLITE_OK;
    std::mt19937_64 rng(7);
    const auto now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Widened before multiplying: 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
    // `days` must be above zero, because the span is used as a divisor below.
    const std::int64_t span = static_cast<std::int64_t>(days) * 86400 * 1000;
    for (int i = 0; ok && i < rows; ++i) {
        // The order of the draws decides the data: adding or moving one changes the values that
        // follow it.
        int p = static_cast<int>(rng() % 6);
        const char* model = models[p][rng() % 3];
        std::int64_t in = static_cast<std::int64_t>(rng() % 4000), out = static_cast<std::int64_t>(rng() % 1500);
        bool unknown = rng() % 50 == 0;
        sqlite3_bind_int64(st, 1, now_ms - static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(span)));
        // The texts are string literals that outlive the statement, so SQLite need not copy them.
        sqlite3_bind_text(st, 2, providers[p], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, model, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, model, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, projects[rng() % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, endpoints[rng() % 4], -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 7, in);
        sqlite3_bind_int64(st, 8, out);
        sqlite3_bind_int64(st, 9, in / 5);
        sqlite3_bind_int64(st, 10, static_cast<std::int64_t>(200 + rng() % 3000));
        sqlite3_bind_int(st, 11, rng() % 40 == 0 ? 429 : 200);
        // About one row in 40 is a failed call, and about one in 50 gets a NULL cost rather than
        // 0. Otherwise 1000 input and 200 output tokens cost 3000 + 3000 = 6000.
        if (unknown) sqlite3_bind_null(st, 12);
        else sqlite3_bind_int64(st, 12, in * 3 + out * 15);
        sqlite3_bind_int(st, 13, static_cast<int>(rng() % 2));
        ok = sqlite3_step(st) == SQLITE_DONE;
        // A reset keeps the old bindings; they do not leak into the next row because the loop
        // binds all 13 again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // After a failure there is no commit, and closing the connection rolls the open transaction
    // back.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace bench
