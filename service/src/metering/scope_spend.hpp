// The live request rows of the last 30 days summed in memory per provider,
// catalog model and project, over five-minute, hourly and daily buckets, so
// a budget check reads a few dozen bucket sums per key instead of every
// row of its window (the summary tables know neither catalog models nor
// projects). The sums are exact: the rows this service commits are added
// in the transaction that inserts them, and anything else that touched the
// request rows (another connection's commit, a rollback, a row written
// elsewhere) moves their stamp, after which the sums are read again from
// the rows. Used inside the store's transactions, which run one at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "metering/request_row.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class ScopeSpend {
public:
    // The same sums as window_sums(tx, AppMode::Live, since_ms, scope).
    Result<WindowSums> since(Tx& tx, std::int64_t since_ms, const ScopeFilter& scope);
    // Inside the transaction that inserted `rows`, with the stamps of the
    // request rows taken just before and just after the inserts.
    void inserted(const StoreStamp& before, const StoreStamp& after, const std::vector<const RequestRow*>& rows);

private:
    using Key = std::tuple<std::string, std::string, std::string>;  // provider, model key, project
    using Buckets = std::map<std::int64_t, WindowSums>;             // by bucket start
    struct Levels {
        Buckets five_minutes, hours, days;
    };
    void add(const Key& key, std::int64_t bucket, const WindowSums& sums);
    Result<void> read_rows(Tx& tx, std::int64_t from_ms);
    void drop_before(std::int64_t from_ms);

    bool current_ = false;
    StoreStamp stamp_;
    std::int64_t from_ms_ = 0;  // every live row since then is counted; a bucket from then on is whole
    std::map<Key, Levels> keys_;
};

}  // namespace vexa::service
