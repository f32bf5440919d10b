// The page pin: the user locks the monitored page to one chat thread. The
// pin follows the thread, not the tab: a report of the same conversation
// from another tab takes the pin over. A thread without a conversation id is
// pinned by its page id. While the pinned thread does not report, the gauge
// shows PINNED_UNAVAILABLE with the remembered identity (never another
// page); a pin unseen for the pin window is released.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "frontier/heartbeat_report.hpp"

namespace vexa::service {

struct TabRecord;

struct PagePin {
    std::string provider;
    std::string host;
    std::string conversation_id;  // empty: pinned by page_id alone
    std::string page_id;          // the tab that carries the thread now
    TabReport last_report;        // the identity shown while the thread does not report
    std::int64_t pinned_at_ms = 0;
    std::int64_t last_seen_ms = 0;  // the last heartbeat of a tab of the thread
};

struct PinRelease {
    std::string reason;  // "ttl_expired"
    std::string page_id;
    std::int64_t at_ms = 0;
};

PagePin pin_of(const TabRecord& tab, std::int64_t now_ms);
bool pin_matches(const PagePin& pin, const TabReport& report);

// The key the pages use for a monitored page's identity.
std::string pin_identity_key(const PagePin& pin);

// What the status shows of the pin, borrowed for one status build.
struct PinView {
    const PagePin* pin = nullptr;    // none: not pinned
    const TabRecord* tab = nullptr;  // the pinned thread's tab, when it still reports
    const PinRelease* released = nullptr;
    std::int64_t ttl_ms = 0;
};

}  // namespace vexa::service
