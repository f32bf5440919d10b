#include "metering/row_commits.hpp"

#include <algorithm>

namespace vexa::service {

Result<void> RowCommits::commit(const RequestRow& row) {
    Waiting me{&row};
    std::unique_lock lock(mu_);
    queue_.push_back(&me);
    while (!me.done) {
        if (committing_) {
            ended_.wait(lock);
            continue;
        }
        committing_ = true;
        const auto take = static_cast<std::ptrdiff_t>(std::min(queue_.size(), kMaxGroup));
        std::vector<Waiting*> group(queue_.begin(), queue_.begin() + take);
        queue_.erase(queue_.begin(), queue_.begin() + take);
        lock.unlock();
        auto stored = db_.write([&](Tx& tx) -> Result<void> {
            VEXA_ASSIGN_OR_RETURN(StoreStamp before, tx.stamp(StoreArea::Requests));
            std::vector<const RequestRow*> rows;
            rows.reserve(group.size());
            for (const Waiting* w : group) {
                VEXA_TRY(insert_request_row(tx, *w->row));
                rows.push_back(w->row);
            }
            // A commit that fails rolls back, which moves the stamp again.
            if (spend_) {
                VEXA_ASSIGN_OR_RETURN(StoreStamp after, tx.stamp(StoreArea::Requests));
                spend_->inserted(before, after, rows);
            }
            return ok();
        });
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
