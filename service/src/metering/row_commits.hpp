// Request rows committed in groups. A caller's row joins the rows already
// waiting; whichever caller finds no commit running writes every waiting
// row in one transaction, and each caller returns once its own row's group
// has ended. Alone, a row is committed at once as before; under load one
// transaction, one lock hold and one journal write carry many rows instead
// of one each, and no row waits for a timer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "metering/request_row.hpp"
#include "metering/scope_spend.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class RowCommits {
public:
    // `spend`, when given, learns of each group's rows as they are inserted.
    explicit RowCommits(Database& db, ScopeSpend* spend = nullptr) : db_(db), spend_(spend) {}
    RowCommits(const RowCommits&) = delete;
    RowCommits& operator=(const RowCommits&) = delete;

    // Returns when the row is stored (visible to every later read), or
    // with the store's refusal of its group (then none of its group is).
    Result<void> commit(const RequestRow& row);

private:
    // Bounds how long one commit holds the store.
    static constexpr std::size_t kMaxGroup = 256;
    struct Waiting {
        const RequestRow* row;
        bool done = false;
        Result<void> outcome = ok();
    };
    Database& db_;
    ScopeSpend* spend_;
    std::mutex mu_;
    std::condition_variable ended_;
    std::vector<Waiting*> queue_;  // oldest first
    bool committing_ = false;
};

}  // namespace vexa::service
