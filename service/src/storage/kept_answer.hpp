// An answer that depends on the store (and perhaps the clock), kept per app
// mode as its text while the stamps of both store areas still hold, so a
// poll repeated over an unchanged store costs one stamp read. An answer
// that reads the clock is kept over the span of time its builder says it
// stays the same in (say, until a stored row leaves one of its windows).
//
//   KeptAnswer status;
//   auto text = db.read([&](Tx& tx) { return status.text(tx, mode, [&] { return build(tx); }); });
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/app_mode.hpp"
#include "core/http_reply.hpp"
#include "storage/database.hpp"

namespace vexa::service {

// The times an answer built at one moment holds for: [from_ms, until_ms).
struct HoldsFor {
    std::int64_t from_ms = std::numeric_limits<std::int64_t>::min();
    std::int64_t until_ms = std::numeric_limits<std::int64_t>::max();
    bool covers(std::int64_t t) const { return from_ms <= t && t < until_ms; }
};

class KeptAnswer {
public:
    // Inside a transaction of the store; build() returns Result<Json>.
    template <class Build>
    Result<std::shared_ptr<const std::string>> text(Tx& tx, AppMode mode, Build&& build) {
        return text_at(tx, mode, 0, [&]() -> Result<std::pair<Json, HoldsFor>> {
            VEXA_ASSIGN_OR_RETURN(Json body, build());
            return std::make_pair(std::move(body), HoldsFor{});
        });
    }
    // The same for an answer asked for at now_ms; build() returns
    // Result<std::pair<Json, HoldsFor>>.
    template <class Build>
    Result<std::shared_ptr<const std::string>> text_at(Tx& tx, AppMode mode, std::int64_t now_ms, Build&& build) {
        VEXA_ASSIGN_OR_RETURN(StoreStamp documents, tx.stamp(StoreArea::Documents));
        VEXA_ASSIGN_OR_RETURN(StoreStamp requests, tx.stamp(StoreArea::Requests));
        std::lock_guard lock(mu_);
        Entry& e = entries_[static_cast<std::size_t>(mode)];
        if (e.text && e.documents == documents && e.requests == requests && e.holds.covers(now_ms)) return e.text;
        VEXA_ASSIGN_OR_RETURN(auto built, build());
        e = Entry{documents, requests, built.second, std::make_shared<const std::string>(reply_text(built.first))};
        return e.text;
    }
    // The kept text while both stamps still hold (and its time covers
    // now_ms), else null (nothing built).
    Result<std::shared_ptr<const std::string>> kept(Tx& tx, AppMode mode, std::int64_t now_ms = 0) {
        VEXA_ASSIGN_OR_RETURN(StoreStamp documents, tx.stamp(StoreArea::Documents));
        VEXA_ASSIGN_OR_RETURN(StoreStamp requests, tx.stamp(StoreArea::Requests));
        std::lock_guard lock(mu_);
        const Entry& e = entries_[static_cast<std::size_t>(mode)];
        if (e.documents == documents && e.requests == requests && e.holds.covers(now_ms)) return e.text;
        return std::shared_ptr<const std::string>();
    }

private:
    struct Entry {
        StoreStamp documents, requests;
        HoldsFor holds;
        std::shared_ptr<const std::string> text;
    };
    std::mutex mu_;
    std::array<Entry, 3> entries_;  // by AppMode
};

}  // namespace vexa::service
