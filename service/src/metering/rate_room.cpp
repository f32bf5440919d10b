/*
 * Adds up what the window's entries free, oldest first, until the excess is covered, then turns
 * the time that last entry leaves into whole seconds.
 */
#include "metering/rate_room.hpp"

#include <algorithm>

namespace vexa::service {

std::optional<int> seconds_until_room(std::vector<WindowEntry> entries, RateUnit unit, std::int64_t excess,
                                      std::int64_t now_ms, std::int64_t window_ms) {
    if (excess <= 0) return 1;
    std::sort(entries.begin(), entries.end(),
              [](const WindowEntry& a, const WindowEntry& b) { return a.ts_ms < b.ts_ms; });
    const std::int64_t longest = std::max<std::int64_t>(1, (window_ms + 999) / 1000);
    std::int64_t freed = 0;
    for (const WindowEntry& e : entries) {
        freed += unit == RateUnit::Requests ? 1 : std::max<std::int64_t>(0, e.tokens);
        if (freed < excess) continue;
        std::int64_t wait_ms = e.ts_ms + window_ms - now_ms;
        // Rounds up, so 1,001 ms gives 2; an entry already past the window gives 1, since the wait
        // is never 0.
        return static_cast<int>(std::clamp<std::int64_t>((wait_ms + 999) / 1000, 1, longest));
    }
    return std::nullopt;
}

}  // namespace vexa::service
