#include "frontier/live_reports.hpp"

#include "clock/clock.hpp"
#include "frontier/frontier_status.hpp"
#include "frontier/tab_registry.hpp"
#include "settings/settings_service.hpp"

namespace vexa::service {

namespace {

Result<bool> live_recording(Database& db, SettingsService& settings) {
    VEXA_ASSIGN_OR_RETURN(auto live, db.read([&](Tx& tx) { return settings.stored(tx, AppMode::Live); }));
    return frontier_recording_enabled(*live);
}

}  // namespace

Result<HeartbeatOutcome> take_heartbeat(FrontierTabs& tabs, Database& db, SettingsService& settings, TabReport report,
                                        std::int64_t now_ms) {
    VEXA_ASSIGN_OR_RETURN(bool recording, live_recording(db, settings));
    if (!recording) {
        tabs.clear();
        return HeartbeatOutcome::NotRecording;
    }
    switch (tabs.upsert(std::move(report), now_ms)) {
        case UpsertOutcome::Stored: return HeartbeatOutcome::Stored;
        case UpsertOutcome::Removed: break;
    }
    return HeartbeatOutcome::Removed;
}

Result<PinActionAnswer> act_on_page_pin(FrontierTabs& tabs, Database& db, SettingsService& settings, const Clock& clock,
                                        AppMode mode, PinAction action, const std::optional<std::string>& page_id) {
    VEXA_ASSIGN_OR_RETURN(bool recording, live_recording(db, settings));
    std::int64_t now = clock.wall_ms();
    PinActionAnswer answer;
    if (action == PinAction::Unpin) {
        tabs.unpin();
    } else if (is_demo_mode(mode)) {
        answer.refusal = "no selectable monitored page: pinning runs on the Live page only";
        return answer;
    } else if (!recording) {
        answer.refusal = "no selectable monitored page: Background Recording's browser part is off";
        return answer;
    } else if (auto pinned = tabs.pin(page_id, now); !pinned) {
        answer.refusal = pinned.error().message;
        return answer;
    }
    FrontierGate gate = is_demo_mode(mode) ? FrontierGate::DemoMode
                        : !recording       ? FrontierGate::RecordingOff
                                           : FrontierGate::Shown;
    // The status first: building it may release a pin gone unseen too long.
    answer.context_gauge = std::move(tabs.status(mode, gate, recording, now).context_gauge);
    answer.pinned = tabs.pinned();
    return answer;
}

HandoffAsked ask_handoff(HandoffRequests& handoffs, FrontierTabs& tabs, HandoffRegistration reg, std::int64_t now_ms) {
    if (!reg.paste && !tabs.is_live_tab(reg.page_id, now_ms)) return {true, std::nullopt};
    return {false, handoffs.add(std::move(reg), now_ms)};
}

}  // namespace vexa::service
