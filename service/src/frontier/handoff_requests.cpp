/*
 * Holds the hand-off requests from registration until they expire and gives each to one claimer. A
 * request goes from registered to claimed and then to pasted or failed; a claimer that finds none
 * may wait, and add then serves it directly. Requests and waiters share one mutex, and the private
 * helpers expect it to be held.
 */
#include "frontier/handoff_requests.hpp"

#include <chrono>

namespace vexa::service {

const char* handoff_state_word(HandoffState state) {
    switch (state) {
        case HandoffState::Registered: return "registered";
        case HandoffState::Claimed: return "claimed";
        case HandoffState::Pasted: return "pasted";
        case HandoffState::Failed: return "failed";
    }
    return "registered";
}

// Age counts from registration in whatever state, so claiming does not extend a request's life.
// erase returns the next iterator, hence the step in the other branch alone.
void HandoffRequests::prune(std::int64_t now_ms) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (now_ms - it->second.registered_ms > limits_.expiry_ms) it = entries_.erase(it);
        else ++it;
    }
}

namespace {

// A nonce fits both kinds of request, a page id just those that are not for pasting. The empty
// checks keep a missing value from matching another missing one.
bool addressed_to(const std::string& key, const HandoffRegistration& reg, const std::string& page_id,
                  const std::string& nonce) {
    return (!nonce.empty() && key == nonce) || (!reg.paste && !page_id.empty() && reg.page_id == page_id);
}

}  // namespace

std::optional<HandoffRefusal> HandoffRequests::add(HandoffRegistration reg, std::int64_t now_ms) {
    std::function<void(HandoffClaim)> give;
    std::optional<HandoffClaim> claim;
    {
        std::lock_guard lock(mu_);
        prune(now_ms);
        // Tested after pruning, so the nonce of an expired request can be used again.
        if (entries_.count(reg.nonce)) return HandoffRefusal::NonceReused;
        if (entries_.size() >= limits_.max_requests) return HandoffRefusal::TooMany;
        // Copied out first because reg itself is moved in the same call.
        std::string nonce = reg.nonce;
        auto it = entries_.emplace(std::move(nonce), Entry{std::move(reg), HandoffState::Registered, "", now_ms}).first;
        // The oldest waiter it is addressed to whose answer is still open gets it.
        auto now = std::chrono::steady_clock::now();
        for (auto w = waiters_.begin(); w != waiters_.end();) {
            if (w->until < now) {
                w = waiters_.erase(w);
            } else if (!addressed_to(it->first, it->second.reg, w->page_id, w->nonce)) {
                ++w;
            } else if (w->decide()) {
                // Comes after decide() has agreed, so a request is not marked claimed for a waiter
                // that was already answered.
                claim = take(w->page_id, w->nonce);
                give = std::move(w->give);
                waiters_.erase(w);
                break;
            } else {
                w = waiters_.erase(w);  // answered already where it waits
            }
        }
    }
    // Called after the lock is released, so the callback may use this object again without a
    // deadlock and does not hold up others.
    if (give && claim) give(std::move(*claim));
    return std::nullopt;
}

std::optional<HandoffAnswer> HandoffRequests::answer(const std::string& nonce, std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    prune(now_ms);
    auto it = entries_.find(nonce);
    if (it == entries_.end()) return std::nullopt;
    return HandoffAnswer{it->second.state, it->second.detail};
}

// Looks without changing the state, which lets claim_or_wait ask decide() before it takes
// anything.
HandoffRequests::Entry* HandoffRequests::find_claimable(const std::string& page_id, const std::string& nonce) {
    prune(clock_.wall_ms());
    for (auto& [key, e] : entries_)
        if (e.state == HandoffState::Registered && addressed_to(key, e.reg, page_id, nonce)) return &e;
    return nullptr;
}

std::optional<HandoffClaim> HandoffRequests::take(const std::string& page_id, const std::string& nonce) {
    for (auto& [key, e] : entries_) {
        if (e.state != HandoffState::Registered || !addressed_to(key, e.reg, page_id, nonce)) continue;
        e.state = HandoffState::Claimed;
        e.detail = "claimed";
        // The text is handed over, not copied, so it can be delivered once. The entry stays behind
        // without it, for answer and finish to look up.
        HandoffClaim claim{key, e.reg.paste, std::move(e.reg.text), e.reg.url, e.reg.payload_sha256};
        e.reg.text.clear();
        e.reg.text.shrink_to_fit();
        return claim;
    }
    return std::nullopt;
}

std::optional<HandoffClaim> HandoffRequests::claim_now(const std::string& page_id, const std::string& nonce) {
    std::lock_guard lock(mu_);
    if (!find_claimable(page_id, nonce)) return std::nullopt;
    return take(page_id, nonce);
}

std::optional<HandoffClaim> HandoffRequests::claim_or_wait(HandoffWaiter waiter) {
    // One lock covers both the search and the queueing; otherwise a request added in between would
    // miss this waiter.
    std::lock_guard lock(mu_);
    if (find_claimable(waiter.page_id, waiter.nonce)) {
        // Its wait may have ended already; then the request stays for the next claimer.
        if (!waiter.decide()) return std::nullopt;
        return take(waiter.page_id, waiter.nonce);
    }
    auto now = std::chrono::steady_clock::now();
    waiters_.remove_if([now](const HandoffWaiter& w) { return w.until < now; });
    waiters_.push_back(std::move(waiter));
    return std::nullopt;
}

std::optional<HandoffRefusal> HandoffRequests::finish(const std::string& nonce, bool pasted, std::string detail,
                                                      std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    prune(now_ms);
    auto it = entries_.find(nonce);
    if (it == entries_.end()) return HandoffRefusal::Unknown;
    Entry& e = it->second;
    // A result is accepted once and just after a claim: a second report gets AlreadyReported and
    // leaves the first outcome as it was.
    if (e.state == HandoffState::Registered) return HandoffRefusal::NotClaimed;
    if (e.state != HandoffState::Claimed) return HandoffRefusal::AlreadyReported;
    e.state = pasted ? HandoffState::Pasted : HandoffState::Failed;
    e.detail = detail.empty() ? (pasted ? "inserted" : "failed") : std::move(detail);
    return std::nullopt;
}

}  // namespace vexa::service
