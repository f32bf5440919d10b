// An answer that depends on the store alone (not on the time of asking),
// kept per app mode as its text while the stamps of both store areas still
// hold, so a poll repeated over an unchanged store costs one stamp read.
//
//   KeptAnswer status;
//   auto text = db.read([&](Tx& tx) { return status.text(tx, mode, [&] { return build(tx); }); });
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "app_mode.hpp"
#include "http_reply.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class KeptAnswer {
public:
    // Inside a transaction of the store; build() returns Result<Json>.
    template <class Build>
    Result<std::shared_ptr<const std::string>> text(Tx& tx, AppMode mode, Build&& build) {
        VEXA_ASSIGN_OR_RETURN(StoreStamp documents, tx.stamp(StoreArea::Documents));
        VEXA_ASSIGN_OR_RETURN(StoreStamp requests, tx.stamp(StoreArea::Requests));
        std::lock_guard lock(mu_);
        Entry& e = entries_[static_cast<std::size_t>(mode)];
        if (e.text && e.documents == documents && e.requests == requests) return e.text;
        VEXA_ASSIGN_OR_RETURN(Json body, build());
        e = Entry{documents, requests, std::make_shared<const std::string>(reply_text(body))};
        return e.text;
    }
    // The kept text while both stamps still hold, else null (nothing built).
    Result<std::shared_ptr<const std::string>> kept(Tx& tx, AppMode mode) {
        VEXA_ASSIGN_OR_RETURN(StoreStamp documents, tx.stamp(StoreArea::Documents));
        VEXA_ASSIGN_OR_RETURN(StoreStamp requests, tx.stamp(StoreArea::Requests));
        std::lock_guard lock(mu_);
        const Entry& e = entries_[static_cast<std::size_t>(mode)];
        if (e.documents == documents && e.requests == requests) return e.text;
        return std::shared_ptr<const std::string>();
    }

private:
    struct Entry {
        StoreStamp documents, requests;
        std::shared_ptr<const std::string> text;
    };
    std::mutex mu_;
    std::array<Entry, 3> entries_;  // by AppMode
};

}  // namespace vexa::service
