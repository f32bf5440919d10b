#include "frontier/tab_registry.hpp"

#include "frontier/frontier_status.hpp"

namespace vexa::service {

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
    if (report.closed) {
        if (it != tabs_.end()) tabs_.erase(it);
        return UpsertOutcome::Removed;
    }
    if (it == tabs_.end()) {
        if (tabs_.size() >= windows_.max_tabs) return UpsertOutcome::TooManyTabs;
        TabRecord fresh;
        fresh.first_seen_ms = now_ms;
        it = tabs_.emplace(report.page_id, std::move(fresh)).first;
    }
    TabRecord& tab = it->second;
    if (!report.has_pressure_key) report.context_pressure = tab.report.context_pressure;
    if (!report.has_model_key) report.model_evidence = tab.report.model_evidence;
    bool signal = (report.has_pressure_key && !report.context_pressure.is_null()) ||
                  (report.has_model_key && !report.model_evidence.is_null());
    tab.activity_ms = report.last_activity_ms.value_or(std::max(tab.activity_ms, tab.first_seen_ms));
    tab.last_heartbeat_ms = now_ms;
    if (signal) tab.last_signal_ms = now_ms;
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

FrontierStatusParts FrontierTabs::status(AppMode mode, FrontierGate gate, bool recording_enabled, std::int64_t now_ms) {
    std::lock_guard lock(mu_);
    prune(now_ms);
    std::vector<const TabRecord*> view;
    if (gate == FrontierGate::Shown) {
        view.reserve(tabs_.size());
        for (const auto& [id, tab] : tabs_) view.push_back(&tab);
    }
    return frontier_status(view, mode, gate, recording_enabled, now_ms, windows_);
}

void FrontierTabs::clear() {
    std::lock_guard lock(mu_);
    tabs_.clear();
}

}  // namespace vexa::service
