// The live request rows of the last 30 days summed in memory per provider,
// catalog model and project, over five-minute, hourly and daily buckets, so
// a budget check reads a few dozen bucket sums per key instead of every
// row of its window (the summary tables know neither catalog models nor
// projects). The sums are exact: the rows this service commits are added
// in the transaction that inserts them, and anything else that touched the
// request rows (another connection's commit, a rollback, a row written
// elsewhere) moves their stamp, after which the sums are read again from
// the rows. The assistant's rows among them are summed apart too, for the
// budgets that leave them out, and the polled buckets of the same days are
// held until the other stored data change. Used inside the store's
// transactions, which run one at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "clock/clock.hpp"
#include "metering/request_row.hpp"
#include "stats/polled_rows.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class ScopeSpend {
public:
    // The clock says which rows are still recent enough to keep summed.
    explicit ScopeSpend(const Clock& clock) : clock_(clock) {}

    // The same sums as window_sums(tx, AppMode::Live, since_ms, scope).
    Result<WindowSums> since(Tx& tx, std::int64_t since_ms, const ScopeFilter& scope);
    // The share of those sums the assistant's rows make (stats/assistant_rows.hpp).
    Result<WindowSums> assistant_since(Tx& tx, std::int64_t since_ms, const ScopeFilter& scope);
    // The live polled buckets starting at or after since_ms of the scope's
    // provider and model (stats/polled_rows.hpp); none for a project's scope.
    Result<WindowSums> polled_since(Tx& tx, std::int64_t since_ms, const ScopeFilter& scope);
    // Inside the transaction that inserted `rows`, with the stamps of the
    // request rows taken just before and just after the inserts.
    void inserted(const StoreStamp& before, const StoreStamp& after, const std::vector<const RequestRow*>& rows);

private:
    using Key = std::tuple<std::string, std::string, std::string>;  // provider, model key, project
    using Buckets = std::map<std::int64_t, WindowSums>;             // by bucket start
    struct Levels {
        Buckets five_minutes, hours, days;
    };
    using Keys = std::map<Key, Levels>;
    static void add(Keys& keys, const Key& key, std::int64_t bucket, const WindowSums& sums);
    Result<void> keep_current(Tx& tx, std::int64_t since_ms);
    Result<void> read_rows(Tx& tx, std::int64_t from_ms);
    void drop_before(std::int64_t from_ms);

    const Clock& clock_;
    bool current_ = false;
    StoreStamp stamp_;
    std::int64_t from_ms_ = 0;  // every live row since then is counted; a bucket from then on is whole
    Keys keys_;
    Keys assistant_keys_;  // the assistant's rows alone

    bool polled_current_ = false;
    StoreStamp polled_stamp_;  // of the other stored data, which the polled buckets are part of
    std::int64_t polled_from_ = 0;
    std::vector<PolledRow> polled_;  // the live buckets starting at or after polled_from_, oldest first
};

}  // namespace vexa::service
