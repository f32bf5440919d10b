// The service's one SQLite database (WAL journal). All access goes through
// Database::read / Database::write, which hold the connection lock and wrap
// the callback in one transaction; inside, use Statement with literal SQL and
// bound values only (never SQL assembled from request data).
//
// For other endpoint families:
//   - add tables by appending a Migration to the list in migrations.cpp
//     (never edit a migration that has shipped; each ends by setting
//     PRAGMA user_version to its own number);
//   - keep per-mode data keyed by the app-mode word (app_mode_word) so demo
//     modes never see live rows;
//   - kv.hpp has ready helpers for small per-mode documents and device values.
//
//   auto r = db.write([&](Tx& tx) -> Result<void> {
//       VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, "INSERT INTO t(a) VALUES (?1)"));
//       st.bind(1, value);
//       return st.run();
//   });
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "storage/migrations.hpp"
#include "support/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace vexa::service {

// Prepared statements of one connection kept between uses, by their SQL
// text: compiling a statement (and the triggers it fires) costs more than
// running most of them.
class StatementCache {
public:
    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    sqlite3_stmt* take(const char* sql);  // null when none is idle
    void give_back(sqlite3_stmt* st);     // reset, bindings cleared
    void clear();                         // before the connection closes

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // By SQL text, null while that statement is in use: a use finds its
    // entry without making a string, and gives it back in place.
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> idle_;
};

// Which stored data an answer was read from, for the caches that keep it:
// the small documents (settings, provider keys, device values) or the
// request rows.
enum class StoreArea { Documents, Requests };

// What a kept answer was built from. While a later transaction reads the
// same stamp for the same area, nothing it depends on has changed: no
// change of this connection to the area's tables, and no commit of another
// connection (a test or tool writing the file, which may touch anything).
struct StoreStamp {
    std::int64_t data_version = -1;
    std::uint64_t changes = 0;
    bool operator==(const StoreStamp&) const = default;
};

// This connection's row changes per area, counted as they happen.
struct ChangeCounts {
    std::uint64_t documents = 0;
    std::uint64_t requests = 0;
};

class Tx {
public:
    explicit Tx(sqlite3* db, StatementCache* cache = nullptr, const ChangeCounts* changes = nullptr)
        : db_(db), cache_(cache), changes_(changes) {}
    sqlite3* handle() const { return db_; }
    StatementCache* cache() const { return cache_; }
    // Fails on a plain Tx (one not opened by Database), which counts nothing.
    Result<StoreStamp> stamp(StoreArea area);
    // The rowid of this connection's latest insert. Cheaper than RETURNING,
    // which makes SQLite build and drop a temporary table for each run.
    std::int64_t last_insert_id() const;

private:
    sqlite3* db_;
    StatementCache* cache_;
    const ChangeCounts* changes_;
    // Read once: other connections' commits do not reach an open
    // transaction, and this connection's own never move it.
    std::optional<std::int64_t> data_version_;
};

class Statement {
public:
    static Result<Statement> prepare(Tx& tx, const char* sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);
    Statement& bind_blob(int index, std::string_view bytes);
    Statement& bind_null(int index);

    // True when a row is ready, false when the statement is done.
    Result<bool> step();
    // Steps to the end (for statements without rows).
    Result<void> run();

    std::string text(int column) const;
    // The column's text in place, valid until the next step or reset.
    std::string_view text_view(int column) const;
    std::string blob(int column) const;
    std::int64_t integer(int column) const;
    bool is_null(int column) const;

private:
    Statement(sqlite3* db, sqlite3_stmt* st, StatementCache* cache) : db_(db), st_(st), cache_(cache) {}
    void note_bind(int rc);
    sqlite3* db_;
    sqlite3_stmt* st_;
    StatementCache* cache_;
    int bind_error_ = 0;
};

class Database {
public:
    // Opens (creating) the file, turns on WAL and runs the pending migrations.
    static Result<std::unique_ptr<Database>> open(const std::string& path);
    // The same for a database of its own schema history (a family's own file).
    static Result<std::unique_ptr<Database>> open(const std::string& path, const std::vector<Migration>& migrations);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    template <class Fn>
    auto write(Fn&& fn) -> decltype(fn(std::declval<Tx&>())) {
        return write_then(std::forward<Fn>(fn), [] {});
    }
    // As write; once the transaction has committed, after() runs while the
    // connection is still held, so no read of this store sees the commit
    // without what after() changed in memory (a hold the new rows replace).
    template <class Fn, class After>
    auto write_then(Fn&& fn, After&& after) -> decltype(fn(std::declval<Tx&>())) {
        std::lock_guard lock(mu_);
        set_lock_wait(kLockWaitMs);
        auto r = in_transaction("BEGIN IMMEDIATE", std::forward<Fn>(fn));
        if (r) after();
        return r;
    }
    // As write, but fails at once when another connection holds the write
    // lock instead of waiting for it (for retries that must hold nobody up).
    template <class Fn>
    auto write_now(Fn&& fn) -> decltype(fn(std::declval<Tx&>())) {
        return write_now_then(std::forward<Fn>(fn), [] {});
    }
    template <class Fn, class After>
    auto write_now_then(Fn&& fn, After&& after) -> decltype(fn(std::declval<Tx&>())) {
        std::lock_guard lock(mu_);
        set_lock_wait(0);
        auto r = in_transaction("BEGIN IMMEDIATE", std::forward<Fn>(fn));
        if (r) after();
        return r;
    }
    template <class Fn>
    auto read(Fn&& fn) -> decltype(fn(std::declval<Tx&>())) {
        std::lock_guard lock(mu_);
        set_lock_wait(kLockWaitMs);
        return in_transaction("BEGIN", std::forward<Fn>(fn));
    }
    // As read, but only when it need not wait: fails at once while another
    // thread has the connection or another connection's lock is in the way
    // (for answers given where nothing may wait, the server's I/O thread).
    template <class Fn>
    auto read_now(Fn&& fn) -> decltype(fn(std::declval<Tx&>())) {
        std::unique_lock lock(mu_, std::try_to_lock);
        if (!lock) return fail(ErrorKind::Other, "the store is in use");
        set_lock_wait(0);
        return in_transaction("BEGIN", std::forward<Fn>(fn));
    }

    int schema_version();

private:
    static constexpr int kLockWaitMs = 5000;  // how long a statement waits for another connection's lock
    // A journal this long (32 MiB of pages) after a pass is copied whole,
    // catching up under the connection's lock: rarely enough that the
    // pauses it makes stay out of the answers' 99th percentile.
    static constexpr int kRestartFrames = 8192;
    // Before that, up to kCatchUpPasses more passes without the lock while
    // more than kHeldFrames are left to copy (a held pass that short takes a
    // few milliseconds, mostly its syncs). With more left after them (a slow
    // disk), the lock is taken only once the journal is kMostFrames long.
    static constexpr int kCatchUpPasses = 4;
    static constexpr int kHeldFrames = 256;
    static constexpr int kMostFrames = 4 * kRestartFrames;
    explicit Database(sqlite3* db) : db_(db) {}
    // Each use of the connection sets the wait it needs first; the call
    // into SQLite is made only when that differs from the one in force.
    void set_lock_wait(int ms);
    Result<void> exec(const char* sql);
    // One of the fixed transaction statements, kept prepared.
    Result<void> run_kept(const char* sql);
    // Also counts a change in every area: what was read inside the undone
    // transaction (and perhaps kept) may have seen its changes.
    void roll_back();
    static void note_change(void* self, int op, const char* db_name, const char* table, long long rowid);
    static int note_commit(void* self, sqlite3* db, const char* db_name, int frames);
    Result<void> migrate(const std::vector<Migration>& migrations);
    // Copies the journal back into the file from a connection of its own,
    // so no request waits on a checkpoint (and its sync) under the lock.
    void start_checkpoints(const std::string& path);
    void checkpoint_loop();

    template <class Fn>
    auto in_transaction(const char* begin, Fn&& fn) -> decltype(fn(std::declval<Tx&>())) {
        if (auto b = run_kept(begin); !b) return fail(b.take_error());
        Tx tx(db_, &statements_, &changes_);
        auto r = fn(tx);
        if (!r) {
            roll_back();
            return r;
        }
        if (auto c = run_kept("COMMIT"); !c) {
            roll_back();
            return fail(c.take_error());
        }
        return r;
    }

    std::mutex mu_;
    sqlite3* db_;
    StatementCache statements_;  // used under mu_ only
    ChangeCounts changes_;       // counted under mu_ (by the update hook)
    int lock_wait_ms_ = -1;      // in force on db_, under mu_; -1 before the first
    sqlite3* checkpoint_db_ = nullptr;
    std::mutex checkpoint_mu_;
    std::condition_variable checkpoint_cv_;
    bool stopping_ = false;
    std::thread checkpoint_thread_;
    // Frames in the journal after the connection's latest commit.
    std::atomic<int> journal_frames_{0};
};

}  // namespace vexa::service
