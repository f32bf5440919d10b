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

void HandoffRequests::prune(std::int64_t now_ms) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (now_ms - it->second.registered_ms > limits_.expiry_ms) it = entries_.erase(it);
        else ++it;
    }
}

std::optional<HandoffRefusal> HandoffRequests::add(HandoffRegistration reg, std::int64_t now_ms) {
    {
        std::lock_guard lock(mu_);
        prune(now_ms);
        if (entries_.count(reg.nonce)) return HandoffRefusal::NonceReused;
        if (entries_.size() >= limits_.max_requests) return HandoffRefusal::TooMany;
        std::string nonce = reg.nonce;
        entries_.emplace(std::move(nonce), Entry{std::move(reg), HandoffState::Registered, "", now_ms});
    }
    added_.notify_all();
    return std::nullopt;
}

std::optional<HandoffAnswer> HandoffRequests::answer(const std::string& nonce, std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    prune(now_ms);
    auto it = entries_.find(nonce);
    if (it == entries_.end()) return std::nullopt;
    return HandoffAnswer{it->second.state, it->second.detail};
}

std::optional<HandoffClaim> HandoffRequests::take(const std::string& page_id, const std::string& nonce) {
    prune(clock_.wall_ms());
    for (auto& [key, e] : entries_) {
        if (e.state != HandoffState::Registered) continue;
        bool mine = (!nonce.empty() && key == nonce) || (!e.reg.paste && !page_id.empty() && e.reg.page_id == page_id);
        if (!mine) continue;
        e.state = HandoffState::Claimed;
        e.detail = "claimed";
        HandoffClaim claim{key, e.reg.paste, std::move(e.reg.text), e.reg.url, e.reg.payload_sha256};
        e.reg.text.clear();
        e.reg.text.shrink_to_fit();
        return claim;
    }
    return std::nullopt;
}

std::optional<HandoffClaim> HandoffRequests::claim(const std::string& page_id, const std::string& nonce,
                                                   std::chrono::milliseconds wait) {
    std::unique_lock lock(mu_);
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        if (auto taken = take(page_id, nonce)) return taken;
        if (added_.wait_until(lock, deadline) == std::cv_status::timeout) return take(page_id, nonce);
    }
}

std::optional<HandoffRefusal> HandoffRequests::finish(const std::string& nonce, bool pasted, std::string detail,
                                                      std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    prune(now_ms);
    auto it = entries_.find(nonce);
    if (it == entries_.end()) return HandoffRefusal::Unknown;
    Entry& e = it->second;
    if (e.state == HandoffState::Registered) return HandoffRefusal::NotClaimed;
    if (e.state != HandoffState::Claimed) return HandoffRefusal::AlreadyReported;
    e.state = pasted ? HandoffState::Pasted : HandoffState::Failed;
    e.detail = detail.empty() ? (pasted ? "inserted" : "failed") : std::move(detail);
    return std::nullopt;
}

}  // namespace vexa::service
