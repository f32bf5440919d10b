/*
 * Answers a quiet status by writing the current time between two kept pieces of text. texts()
 * finds or makes the cut for its key under the lock, and cut_of() calls the builder for two
 * moments to prove the pieces fit. Where they don't, the builder's own text is returned on each
 * call.
 */
#include "frontier/quiet_status_texts.hpp"

#include "stats/row_sums.hpp"

namespace vexa::service {

namespace {

// Two moments far apart (years, days and milliseconds all differ).
constexpr std::int64_t kCutAt = 946'684'800'000;                               // 2000-01-01T00:00:00.000Z
constexpr std::int64_t kCheckAt = kCutAt + 9'000LL * 86'400'000 + 45'296'789;  // another day, hour and ms

}  // namespace

QuietStatusTexts::Cut QuietStatusTexts::cut_of(const Build& build) {
    Cut cut;
    FrontierStatusTexts at = build(kCutAt);
    const std::string key = "\"generated_at\":\"";
    const std::string time = iso_utc_ms(kCutAt);
    const std::string stamp = key + time + "\"";
    // Only a stamp found exactly once marks a certain place to cut; with none or two, usable stays
    // false.
    const std::size_t pos = at.context_gauge.find(stamp);
    if (pos == std::string::npos || at.context_gauge.find(stamp, pos + 1) != std::string::npos) return cut;
    cut.gauge_head = at.context_gauge.substr(0, pos + key.size());
    cut.gauge_tail = at.context_gauge.substr(pos + key.size() + time.size());
    cut.frontier = std::move(at.frontier);
    FrontierStatusTexts check = build(kCheckAt);
    cut.usable =
        check.frontier == cut.frontier && check.context_gauge == cut.gauge_head + iso_utc_ms(kCheckAt) + cut.gauge_tail;
    return cut;
}

FrontierStatusTexts QuietStatusTexts::texts(AppMode mode, FrontierGate gate, bool recording_enabled,
                                            std::int64_t now_ms, const Build& build) {
    std::lock_guard lock(mu_);
    auto key = std::make_tuple(mode, gate, recording_enabled);
    auto it = cuts_.find(key);
    // An unusable cut is kept too, so a failed key isn't tried again. The builder runs with mu_
    // held here and below, so it must not call texts() on this object.
    if (it == cuts_.end()) it = cuts_.emplace(key, cut_of(build)).first;
    const Cut& cut = it->second;
    if (!cut.usable) return build(now_ms);
    FrontierStatusTexts out;
    const std::string stamp = iso_utc_ms(now_ms);
    out.context_gauge.reserve(cut.gauge_head.size() + stamp.size() + cut.gauge_tail.size());
    out.context_gauge.append(cut.gauge_head).append(stamp).append(cut.gauge_tail);
    out.frontier = cut.frontier;
    return out;
}

}  // namespace vexa::service
