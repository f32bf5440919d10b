// Hand-off requests the pages register for the browser extension: "active"
// inserts the given text into the composer of a tracked tab, "paste" asks
// the tab opened at a chat URL to paste the user's own clipboard. The
// extension claims a request by long-polling (one claimer wins) and reports
// the outcome once; the page polls the state. Requests live in memory only,
// a bounded number at a time, and are dropped a fixed time after they were
// registered. A request's text leaves memory when it is claimed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "clock/clock.hpp"
#include "support/result.hpp"

namespace vexa::service {

struct HandoffRegistration {
    std::string nonce;  // 32 lower-case hex digits
    bool paste = false;
    std::string page_id;         // active
    std::string text;            // active
    std::string url;             // paste
    std::string payload_sha256;  // paste, optional
};

enum class HandoffState { Registered, Claimed, Pasted, Failed };
const char* handoff_state_word(HandoffState state);

struct HandoffAnswer {
    HandoffState state = HandoffState::Registered;
    std::string detail;
};

// What the winning claimer receives.
struct HandoffClaim {
    std::string nonce;
    bool paste = false;
    std::string text;
    std::string url;
    std::string payload_sha256;
};

struct HandoffLimits {
    std::int64_t expiry_ms = 120'000;
    std::size_t max_requests = 32;
};

// A claimer waiting for a request addressed to it, without a thread: it
// is answered once, by whoever decides first (a request arriving here, or
// its wait ending where it waits).
struct HandoffWaiter {
    std::string page_id;
    std::string nonce;
    std::chrono::steady_clock::time_point until;  // surely decided elsewhere after this
    std::function<bool()> decide;                 // true once, for the first to ask
    std::function<void(HandoffClaim)> give;       // after decide() said true here
};

// Why a registration or a result was refused; the route answers a 4xx.
enum class HandoffRefusal { NonceReused, TooMany, Unknown, NotClaimed, AlreadyReported };

class HandoffRequests {
public:
    HandoffRequests(const Clock& clock, HandoffLimits limits) : clock_(clock), limits_(limits) {}

    std::optional<HandoffRefusal> add(HandoffRegistration reg, std::int64_t now_ms);
    std::optional<HandoffAnswer> answer(const std::string& nonce, std::int64_t now_ms);
    // Claims a registered request addressed to the page (an active request
    // for its page id, or any request of the nonce its URL carries); none
    // when there is none now.
    std::optional<HandoffClaim> claim_now(const std::string& page_id, const std::string& nonce);
    // The same, or, when there is none now, keeps the waiter until one is
    // added for it. A claim returned here was decided for the waiter.
    std::optional<HandoffClaim> claim_or_wait(HandoffWaiter waiter);
    std::optional<HandoffRefusal> finish(const std::string& nonce, bool pasted, std::string detail,
                                         std::int64_t now_ms);

private:
    struct Entry {
        HandoffRegistration reg;
        HandoffState state = HandoffState::Registered;
        std::string detail;
        std::int64_t registered_ms = 0;
    };
    void prune(std::int64_t now_ms);
    Entry* find_claimable(const std::string& page_id, const std::string& nonce);
    std::optional<HandoffClaim> take(const std::string& page_id, const std::string& nonce);

    const Clock& clock_;  // a claim prunes at the time it looks
    HandoffLimits limits_;
    std::mutex mu_;
    std::map<std::string, Entry> entries_;
    std::list<HandoffWaiter> waiters_;  // oldest first; none matches a registered request
};

}  // namespace vexa::service
