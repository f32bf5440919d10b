/*
 * Keeps the reported tabs, one pin and the notice of its last release behind one mutex, and builds
 * the status from them. Public methods that touch this state take the lock, and those that read
 * tabs prune first. The private helpers expect the lock to be held, since std::mutex can't be
 * locked twice by one thread. A pin is stored apart from the tabs, so it can outlive its tab until
 * resolve_pin() finds a match or lets it expire.
 */
#include "frontier/tab_registry.hpp"

#include <algorithm>

#include "frontier/frontier_status.hpp"

namespace vexa::service {

// A tab exactly gone_after_ms old stays; one millisecond more drops it. Erasing ends pointers to
// that record, so callers prune before they take any.
void FrontierTabs::prune(std::int64_t now_ms) {
    for (auto it = tabs_.begin(); it != tabs_.end();) {
        if (now_ms - it->second.last_heartbeat_ms > windows_.gone_after_ms) it = tabs_.erase(it);
        else ++it;
    }
}

UpsertOutcome FrontierTabs::upsert(TabReport report, std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    prune(now_ms);
    auto it = tabs_.find(report.page_id);
    // Closing a page that isn't known also answers Removed, so a repeated close changes nothing.
    if (report.closed) {
        if (it != tabs_.end()) tabs_.erase(it);
        return UpsertOutcome::Removed;
    }
    if (it == tabs_.end()) {
        // Full: the tab heard from least recently gives way. Refusing the
        // newcomer instead would let any local program that fills the slots
        // with made-up tabs keep the real extension's tabs out for good.
        if (tabs_.size() >= windows_.max_tabs && !tabs_.empty()) {
            // Of equally old heartbeats the smallest page id goes, as min_element returns the
            // first in map order.
            auto quietest = std::min_element(tabs_.begin(), tabs_.end(), [](const auto& a, const auto& b) {
                return a.second.last_heartbeat_ms < b.second.last_heartbeat_ms;
            });
            tabs_.erase(quietest);
        }
        TabRecord fresh;
        fresh.first_seen_ms = now_ms;
        it = tabs_.emplace(report.page_id, std::move(fresh)).first;
    }
    TabRecord& tab = it->second;
    // A key left out of the report means "unchanged", so the stored value is carried over; a key
    // sent as null clears it. Carried values don't count as a signal below, so last_signal_ms
    // moves only for evidence sent in this report.
    if (!report.has_pressure_key) report.context_pressure = tab.report.context_pressure;
    if (!report.has_model_key) report.model_evidence = tab.report.model_evidence;
    bool signal = (report.has_pressure_key && !report.context_pressure.is_null()) ||
                  (report.has_model_key && !report.model_evidence.is_null());
    // Without a reported activity the earlier one stands: first seen at 5000 gives 5000, a report
    // of 9000 gives 9000, and a later heartbeat without one keeps 9000.
    tab.activity_ms = report.last_activity_ms.value_or(std::max(tab.activity_ms, tab.first_seen_ms));
    tab.last_heartbeat_ms = now_ms;
    if (signal) tab.last_signal_ms = now_ms;
    // Must come last, as the lines above still read both the old report and the new one.
    tab.report = std::move(report);
    return UpsertOutcome::Stored;
}

std::vector<TabRecord> FrontierTabs::current(std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    prune(now_ms);
    std::vector<TabRecord> out;
    out.reserve(tabs_.size());
    for (const auto& [id, tab] : tabs_) out.push_back(tab);
    return out;
}

const TabRecord* FrontierTabs::resolve_pin(std::int64_t now_ms) {
    if (!pin_) return nullptr;
    const TabRecord* best = nullptr;
    // Several tabs may match the pin; the latest heartbeat wins, and a tie keeps the first page
    // id.
    for (const auto& [id, tab] : tabs_)
        if (pin_matches(*pin_, tab.report) && (!best || tab.last_heartbeat_ms > best->last_heartbeat_ms)) best = &tab;
    if (best) {
        // The pin moves to the tab found, but a conversation id is filled in only once and then
        // kept. The saved report and last_seen_ms let the pin live on when that tab goes.
        pin_->page_id = best->report.page_id;
        if (pin_->conversation_id.empty()) pin_->conversation_id = best->report.conversation_id;
        pin_->last_seen_ms = std::max(pin_->last_seen_ms, best->last_heartbeat_ms);
        pin_->last_report = best->report;
        return best;
    }
    if (now_ms - pin_->last_seen_ms > windows_.pin_ttl_ms) {
        released_ = PinRelease{"ttl_expired", pin_->page_id, now_ms};
        pin_.reset();
    }
    return nullptr;
}

FrontierStatusParts FrontierTabs::status(AppMode mode, FrontierGate gate, bool recording_enabled, std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    return status_in_place(mode, gate, recording_enabled, now_ms);
}

FrontierStatusTexts FrontierTabs::status_texts(AppMode mode, FrontierGate gate, bool recording_enabled,
                                               std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    prune(now_ms);
    // With no tab, no pin and nothing released, no pin can be resolved.
    if (gate == FrontierGate::Shown && (!tabs_.empty() || pin_ || released_))
        return status_texts_of(status_in_place(mode, gate, recording_enabled, now_ms));
    // The builder calls frontier_status() directly, because status() would lock mu_ again. It
    // passes the moment it is given, not now_ms, since the cut is tested at two other times.
    return quiet_.texts(mode, gate, recording_enabled, now_ms, [&](std::int64_t at) {
        return status_texts_of(frontier_status({}, mode, gate, recording_enabled, at, windows_));
    });
}

FrontierStatusParts FrontierTabs::status_in_place(AppMode mode, FrontierGate gate, bool recording_enabled,
                                                  std::int64_t now_ms) {
    prune(now_ms);
    std::vector<const TabRecord*> view;
    PinView pin;
    if (gate == FrontierGate::Shown) {
        view.reserve(tabs_.size());
        for (const auto& [id, tab] : tabs_) view.push_back(&tab);
        // Has to run before pin_ and released_ are read: it can drop the one and set the other.
        pin.tab = resolve_pin(now_ms);
        pin.pin = pin_ ? &*pin_ : nullptr;
        pin.released = released_ ? &*released_ : nullptr;
        pin.ttl_ms = windows_.pin_ttl_ms;
    }
    return frontier_status(view, mode, gate, recording_enabled, now_ms, windows_, pin);
}

bool FrontierTabs::is_live_tab(const std::string& page_id, std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    prune(now_ms);
    auto it = tabs_.find(page_id);
    return it != tabs_.end() && now_ms - it->second.last_heartbeat_ms <= windows_.stale_after_ms;
}

Result<void> FrontierTabs::pin(const std::optional<std::string>& page_id, std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    prune(now_ms);
    // Either failure below returns with the earlier pin and release notice untouched.
    const TabRecord* chosen = nullptr;
    if (page_id) {
        auto it = tabs_.find(*page_id);
        if (it == tabs_.end())
            return fail(ErrorKind::InvalidInput, "no selectable monitored page: that page is not reported");
        chosen = &it->second;
    } else {
        std::vector<const TabRecord*> view;
        for (const auto& [id, tab] : tabs_) view.push_back(&tab);
        PageSelection sel = select_monitored_page(view, now_ms, windows_);
        if (sel.state != "SELECTED" && sel.state != "PERSISTED")
            return fail(ErrorKind::InvalidInput, "no selectable monitored page to pin");
        chosen = sel.ranked.front().tab;
    }
    pin_ = pin_of(*chosen, now_ms);
    released_.reset();
    return ok();
}

void FrontierTabs::unpin() {
    std::lock_guard lock(mu_);
    pin_.reset();
    released_.reset();
}

bool FrontierTabs::pinned() {
    std::lock_guard lock(mu_);
    return pin_.has_value();
}

void FrontierTabs::clear() {
    std::lock_guard lock(mu_);
    // The cuts in quiet_ stay, as they are built from no tab and no pin.
    tabs_.clear();
    pin_.reset();
    released_.reset();
}

}  // namespace vexa::service
