// Request rows, and the reservation rows written before a call is
// forwarded, committed in groups. A caller's row joins the rows already
// waiting; whichever caller finds no commit running writes every waiting
// row in one transaction, and each caller returns once its own row's group
// has ended. Alone, a row is committed at once as before; under load one
// transaction, one lock hold and one journal write carry many rows instead
// of one each, and no row waits for a timer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "metering/request_row.hpp"
#include "metering/scope_spend.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class RowCommits {
public:
    // Called with the `hold` of every request row of a group just committed,
    // while the store is still held: no read sees the rows before it ran.
    using OnStored = std::function<void(std::span<const std::uint64_t> holds)>;

    // `spend`, when given, learns of each group's rows as they are inserted.
    explicit RowCommits(Database& db, ScopeSpend* spend = nullptr, OnStored on_stored = {})
        : db_(db), spend_(spend), on_stored_(std::move(on_stored)) {}
    RowCommits(const RowCommits&) = delete;
    RowCommits& operator=(const RowCommits&) = delete;

    // Returns when the row is stored (visible to every later read), or
    // with the store's refusal of its group (then none of its group is).
    // `hold` is handed to on_stored once the row is.
    Result<void> commit(const RequestRow& row, std::uint64_t hold = 0);

    // The reservation row of a call about to be forwarded (see
    // insert_reservation_row), stored the same way; its id.
    Result<std::int64_t> reserve(const RequestRow& row, std::optional<std::int64_t> cost_micros);

private:
    // Bounds how long one commit holds the store. A call waits on its
    // reservation before it is forwarded, a stored row only after its
    // answer went out: reservations go first, and a group carries few
    // enough rows that a reservation never waits long behind them.
    static constexpr std::size_t kMaxGroup = 256;
    static constexpr std::size_t kMaxRowsPerGroup = 32;
    struct Waiting {
        const RequestRow* row = nullptr;
        std::uint64_t hold = 0;
        bool reservation = false;
        std::optional<std::int64_t> reserved_cost;
        std::int64_t reservation_id = 0;  // set once a reservation is written
        bool done = false;
        Result<void> outcome = ok();
    };
    Result<void> wait_for(Waiting& me);
    Result<void> write_group(const std::vector<Waiting*>& group);
    std::vector<Waiting*> next_group();  // with mu_ held

    Database& db_;
    ScopeSpend* spend_;
    OnStored on_stored_;
    std::mutex mu_;
    std::condition_variable ended_;
    std::vector<Waiting*> reserving_;  // oldest first
    std::vector<Waiting*> storing_;    // oldest first
    bool committing_ = false;
};

}  // namespace vexa::service
