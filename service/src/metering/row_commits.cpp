#include "metering/row_commits.hpp"

#include <algorithm>

namespace vexa::service {

Result<void> RowCommits::commit(const RequestRow& row, std::uint64_t hold) {
    Waiting me;
    me.row = &row;
    me.hold = hold;
    return wait_for(me);
}

Result<std::int64_t> RowCommits::reserve(const RequestRow& row, std::optional<std::int64_t> cost_micros) {
    Waiting me;
    me.row = &row;
    me.reservation = true;
    me.reserved_cost = cost_micros;
    VEXA_TRY(wait_for(me));
    return me.reservation_id;
}

Result<void> RowCommits::write_group(const std::vector<Waiting*>& group) {
    std::vector<std::uint64_t> holds;
    return db_.write_then(
        [&](Tx& tx) -> Result<void> {
            const bool counted =
                spend_ && std::any_of(group.begin(), group.end(), [](const Waiting* w) { return !w->reservation; });
            StoreStamp before;
            if (counted) {
                VEXA_ASSIGN_OR_RETURN(before, tx.stamp(StoreArea::Requests));
            }
            std::vector<const RequestRow*> rows;
            rows.reserve(group.size());
            for (Waiting* w : group) {
                if (w->reservation) {
                    VEXA_ASSIGN_OR_RETURN(w->reservation_id, insert_reservation_row(tx, *w->row, w->reserved_cost));
                    continue;
                }
                VEXA_TRY(insert_request_row(tx, *w->row));
                rows.push_back(w->row);
                holds.push_back(w->hold);
            }
            // A commit that fails rolls back, which moves the stamp again.
            if (counted) {
                VEXA_ASSIGN_OR_RETURN(StoreStamp after, tx.stamp(StoreArea::Requests));
                spend_->inserted(before, after, rows);
            }
            return ok();
        },
        [&] {
            if (on_stored_ && !holds.empty()) on_stored_(holds);
        });
}

std::vector<RowCommits::Waiting*> RowCommits::next_group() {
    std::vector<Waiting*> group;
    auto take = [&](std::vector<Waiting*>& from, std::size_t most) {
        const auto n = static_cast<std::ptrdiff_t>(std::min(from.size(), most));
        group.insert(group.end(), from.begin(), from.begin() + n);
        from.erase(from.begin(), from.begin() + n);
    };
    take(reserving_, kMaxGroup);
    take(storing_, kMaxRowsPerGroup);
    return group;
}

Result<void> RowCommits::wait_for(Waiting& me) {
    std::unique_lock lock(mu_);
    (me.reservation ? reserving_ : storing_).push_back(&me);
    while (!me.done) {
        if (committing_) {
            ended_.wait(lock);
            continue;
        }
        committing_ = true;
        std::vector<Waiting*> group = next_group();
        lock.unlock();
        auto stored = write_group(group);
        lock.lock();
        for (Waiting* w : group) {
            w->outcome = stored;
            w->done = true;
        }
        committing_ = false;
        // The group's callers return; one still queued takes the next commit.
        ended_.notify_all();
    }
    return me.outcome;
}

}  // namespace vexa::service
