// How the browser extension's tab reports age. The defaults suit a real
// browser; tests set short windows under "frontier" in local-sources.json.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::service {

struct FrontierWindows {
    std::int64_t stale_after_ms = 20'000;        // heartbeat older than this: stale
    std::int64_t gone_after_ms = 180'000;        // older than this: the tab is dropped
    std::int64_t selection_window_ms = 120'000;  // activity older than this adds nothing to a score
    std::int64_t ambiguity_window_ms = 5'000;    // two tabs this close in activity (same focus): ambiguous
    std::size_t max_tabs = 64;
    std::int64_t pin_ttl_ms = 7'200'000;       // a pinned page unseen this long is released
    std::int64_t handoff_expiry_ms = 120'000;  // a hand-off request is dropped this long after it came
};

}  // namespace vexa::service
