#include "storage/database.hpp"

#include <cerrno>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "storage/migrations.hpp"
#include "storage/private_files.hpp"

namespace vexa::service {

namespace {

// SQLite says SQLITE_FULL when a write found no room (or the file at its
// largest); an I/O error may carry ENOSPC from the write itself.
bool disk_full(sqlite3* db, int rc) {
    if ((rc & 0xff) == SQLITE_FULL) return true;
    return db && (rc & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == ENOSPC;
}

Error sqlite_error(sqlite3* db, const char* what) {
    std::string msg = what;
    msg += ": ";
    msg += db ? sqlite3_errmsg(db) : "out of memory";
    Error e = make_error(ErrorKind::Other, msg);
    if (db && disk_full(db, sqlite3_extended_errcode(db))) e.os_code = ENOSPC;
    return e;
}

}  // namespace

StatementCache::~StatementCache() { clear(); }

void StatementCache::clear() {
    for (auto& [sql, st] : idle_)
        if (st) sqlite3_finalize(st);
    idle_.clear();
}

sqlite3_stmt* StatementCache::take(const char* sql) {
    auto it = idle_.find(std::string_view(sql));
    if (it == idle_.end()) return nullptr;
    return std::exchange(it->second, nullptr);
}

void StatementCache::give_back(sqlite3_stmt* st) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    auto it = idle_.find(std::string_view(sqlite3_sql(st)));
    if (it == idle_.end()) idle_.emplace(sqlite3_sql(st), st);
    else if (!it->second) it->second = st;
    else sqlite3_finalize(st);  // a second copy of a statement in use at the same time is not kept
}

Result<StoreStamp> Tx::stamp(StoreArea area) {
    if (!changes_) return fail(ErrorKind::Other, "stamp: not a transaction of the store");
    if (!data_version_) {
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(*this, "PRAGMA data_version"));
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) return fail(ErrorKind::Other, "stamp: no data version");
        data_version_ = st.integer(0);
    }
    return StoreStamp{*data_version_, area == StoreArea::Documents ? changes_->documents : changes_->requests};
}

std::int64_t Tx::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

Result<Statement> Statement::prepare(Tx& tx, const char* sql) {
    if (tx.cache())
        if (sqlite3_stmt* cached = tx.cache()->take(sql)) return Statement(tx.handle(), cached, tx.cache());
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(tx.handle(), sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(sqlite_error(tx.handle(), "prepare"));
    return Statement(tx.handle(), st, tx.cache());
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), st_(std::exchange(other.st_, nullptr)), cache_(other.cache_), bind_error_(other.bind_error_) {}

Statement::~Statement() {
    if (!st_) return;
    if (cache_) cache_->give_back(st_);
    else sqlite3_finalize(st_);
}

void Statement::note_bind(int rc) {
    if (rc != SQLITE_OK && bind_error_ == 0) bind_error_ = rc;
}

Statement& Statement::bind(int index, std::string_view text) {
    note_bind(sqlite3_bind_text(st_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    note_bind(sqlite3_bind_int64(st_, index, value));
    return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
    note_bind(sqlite3_bind_blob(st_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind_null(int index) {
    note_bind(sqlite3_bind_null(st_, index));
    return *this;
}

Result<bool> Statement::step() {
    if (bind_error_ != 0) return fail(ErrorKind::Other, "bind: value could not be bound");
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(sqlite_error(db_, "step"));
}

Result<void> Statement::run() {
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, step());
        if (!row) return ok();
    }
}

std::string Statement::text(int column) const {
    auto p = sqlite3_column_text(st_, column);
    int n = sqlite3_column_bytes(st_, column);
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

std::string_view Statement::text_view(int column) const {
    auto p = sqlite3_column_text(st_, column);
    int n = sqlite3_column_bytes(st_, column);
    if (!p) return {};
    return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

std::string Statement::blob(int column) const {
    auto p = sqlite3_column_blob(st_, column);
    int n = sqlite3_column_bytes(st_, column);
    if (!p) return {};
    return std::string(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(st_, column); }

bool Statement::is_null(int column) const { return sqlite3_column_type(st_, column) == SQLITE_NULL; }

Result<std::unique_ptr<Database>> Database::open(const std::string& path) { return open(path, schema_migrations()); }

Result<std::unique_ptr<Database>> Database::open(const std::string& path, const std::vector<Migration>& migrations) {
    VEXA_TRY(make_database_files_private(path));
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Error e = sqlite_error(raw, "open database");
        sqlite3_close(raw);
        return fail(std::move(e));
    }
    std::unique_ptr<Database> db(new Database(raw));
    db->set_lock_wait(kLockWaitMs);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_update_hook(raw, &Database::note_change, db.get());
    // WAL keeps every committed transaction across a crash of this process;
    // NORMAL syncing is durable against that and keeps the file consistent on
    // power loss (the last commits may then be lost, never half-written).
    VEXA_TRY(db->exec("PRAGMA journal_mode = WAL"));
    VEXA_TRY(db->exec("PRAGMA synchronous = NORMAL"));
    VEXA_TRY(db->exec("PRAGMA foreign_keys = ON"));
    VEXA_TRY(db->migrate(migrations));
    VEXA_TRY(db->exec("PRAGMA wal_autocheckpoint = 0"));
    db->start_checkpoints(path);
    return db;
}

void Database::start_checkpoints(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &checkpoint_db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // Without a second connection the writes checkpoint themselves as usual.
        sqlite3_close(checkpoint_db_);
        checkpoint_db_ = nullptr;
        (void)exec("PRAGMA wal_autocheckpoint = 1000");
        return;
    }
    sqlite3_busy_timeout(checkpoint_db_, 1000);
    // A connection learns that the file is in WAL mode from its first read;
    // until then a checkpoint through it does nothing at all.
    (void)sqlite3_exec(checkpoint_db_, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
    sqlite3_wal_hook(db_, &Database::note_commit, this);
    checkpoint_thread_ = std::thread([this] { checkpoint_loop(); });
}

void Database::checkpoint_loop() {
    std::unique_lock lock(checkpoint_mu_);
    while (!stopping_) {
        checkpoint_cv_.wait_for(lock, std::chrono::milliseconds(500));
        if (stopping_) break;
        // PASSIVE never blocks readers or the writer; pages still in use are
        // copied on a later round.
        lock.unlock();
        int frames = 0, copied = 0;
        (void)sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
        if (frames >= kRestartFrames) {
            // A journal is started over only by a write that finds it copied
            // whole. Under writes that never pause, commits land after every
            // pass, so the journal grows without end (every commit appends to
            // the file, every read searches a longer index). So the last
            // frames are copied while this service's connection is held, and
            // the next write starts the journal over. A pass copies frames
            // much faster than the writes add them: each further pass copies
            // what came in during the one before, in a fraction of its time,
            // so the held one is left a few frames, not a whole long pass's
            // worth of writes (tens of milliseconds that every request waited).
            for (int pass = 0; pass < kCatchUpPasses && journal_frames_.load() - copied > kHeldFrames; ++pass)
                (void)sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
            if (journal_frames_.load() - copied <= kHeldFrames || frames >= kMostFrames) {
                std::lock_guard held(mu_);
                (void)sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
        }
        lock.lock();
    }
}

Database::~Database() {
    if (checkpoint_thread_.joinable()) {
        {
            std::lock_guard lock(checkpoint_mu_);
            stopping_ = true;
        }
        checkpoint_cv_.notify_all();
        checkpoint_thread_.join();
    }
    if (checkpoint_db_) sqlite3_close(checkpoint_db_);
    statements_.clear();
    if (db_) sqlite3_close(db_);
}

void Database::note_change(void* self, int, const char*, const char* table, long long) {
    // Called inside the statement that changes the row, so under mu_. The
    // summary rows (a table without row ids) are never reported; they only
    // change with the request rows.
    // A call's reservation row is read only at start-up: no kept answer or
    // sum depends on it, so writing one per call moves no stamp.
    auto& changes = static_cast<Database*>(self)->changes_;
    if (std::strcmp(table, "requests") == 0) ++changes.requests;
    else if (std::strcmp(table, "request_reservations") != 0) ++changes.documents;
}

int Database::note_commit(void* self, sqlite3*, const char*, int frames) {
    static_cast<Database*>(self)->journal_frames_.store(frames);
    return SQLITE_OK;
}

void Database::roll_back() {
    (void)run_kept("ROLLBACK");
    ++changes_.documents;
    ++changes_.requests;
}

Result<void> Database::run_kept(const char* sql) {
    Tx tx(db_, &statements_);
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql));
    return st.run();
}

void Database::set_lock_wait(int ms) {
    if (ms == lock_wait_ms_) return;
    sqlite3_busy_timeout(db_, ms);
    lock_wait_ms_ = ms;
}

Result<void> Database::exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = "exec: ";
        msg += err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        Error e = make_error(ErrorKind::Other, msg);
        if (disk_full(db_, sqlite3_extended_errcode(db_))) e.os_code = ENOSPC;
        return fail(std::move(e));
    }
    return ok();
}

int Database::schema_version() {
    std::lock_guard lock(mu_);
    set_lock_wait(kLockWaitMs);
    sqlite3_stmt* st = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return version;
}

Result<void> Database::migrate(const std::vector<Migration>& list) {
    std::lock_guard lock(mu_);
    set_lock_wait(kLockWaitMs);
    return in_transaction("BEGIN IMMEDIATE", [&](Tx& tx) -> Result<void> {
        int current = 0;
        {
            VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, "PRAGMA user_version"));
            VEXA_ASSIGN_OR_RETURN(bool row, st.step());
            if (row) current = static_cast<int>(st.integer(0));
        }
        if (!list.empty() && current > list.back().version)
            return fail(ErrorKind::InvalidInput, "database was written by a newer vexa-backend");
        for (const auto& m : list) {
            if (m.version <= current) continue;
            VEXA_TRY(exec(m.sql));
        }
        return ok();
    });
}

}  // namespace vexa::service
