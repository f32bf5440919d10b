#include "frontier/frontier_status.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/http_reply.hpp"
#include "stats/row_sums.hpp"

namespace vexa::service {

namespace {

// Scores that round to the same tenth count as equal when ranked, so 66.66 and 66.7 tie and the
// heartbeat age decides.
double round1(double v) { return std::round(v * 10) / 10; }
// The division is done on integers, so the remainder is dropped before the result becomes a
// double: 1999 ms gives 1. A negative span, as from a timestamp ahead of now_ms, gives 0.
double seconds_of(std::int64_t ms) { return std::max<std::int64_t>(0, ms) / 1000; }

// Focus outranks visibility, and recency falls in a straight line from 1 to 0 across the selection
// window. A visible, unfocused tab last active 30 s ago in a 120 s window gets 35 + 40 * 0.75 =
// 65, or 32.5 when stale.
double score_of(const TabRecord& tab, std::int64_t now_ms, const FrontierWindows& w, bool stale) {
    const TabReport& r = tab.report;
    double base = r.focused ? 60 : r.visible ? 35 : 10;
    // At least 1 ms, so that a window configured as 0 cannot cause a division by zero below.
    double window = static_cast<double>(std::max<std::int64_t>(1, w.selection_window_ms));
    double activity_age = static_cast<double>(std::max<std::int64_t>(0, now_ms - tab.activity_ms));
    double recency = std::clamp(1.0 - activity_age / window, 0.0, 1.0);
    double score = base + 40 * recency;
    return round1(stale ? score / 2 : score);
}

// The steps go from a known conversation (1.0) over a host with a real path (0.6) and a bare host
// (0.4) to no host (0.2). Callers ask for 0.75 or more, which just the first step reaches, so
// changing these values can change the posture.
double identity_confidence(const TabReport& r) {
    if (!r.url_host.empty() && !r.conversation_id.empty()) return 1.0;
    if (!r.url_host.empty() && !r.url_path_head.empty() && r.url_path_head != "/") return 0.6;
    if (!r.url_host.empty()) return 0.4;
    return 0.2;
}

// Staleness is tested first and hides both ambiguity and focus. A remembered pin is marked stale,
// so it gets 0.3 too.
double signal_confidence(const ScoredTab& s, const std::string& state) {
    if (s.stale) return 0.3;
    if (state == "AMBIGUOUS") return 0.5;
    return s.tab->report.focused ? 1.0 : s.tab->report.visible ? 0.85 : 0.7;
}

// Both flags must match: a focused tab that is not reported visible differs from one that is both,
// although the two get the same base score.
bool same_focus(const TabReport& a, const TabReport& b) { return a.focused == b.focused && a.visible == b.visible; }

// Maps the family name of a web app to the name of its API provider; a family not listed passes
// through unchanged.
std::string api_provider_of(const std::string& family) {
    if (family == "chatgpt") return "openai";
    if (family == "claude") return "anthropic";
    if (family == "gemini") return "google";
    return family;
}

// Writes an empty text as null, so that readers of the JSON can tell an unreported field from a
// reported one.
Json text_or_null(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// Needs a non-empty ranking, because front() of an empty vector is undefined. It must run after
// the pin has been applied, since it takes the first entry as the page and the second as the
// runner-up. The "pinned" value written here is a default that add_pin_fields overwrites.
Json monitored_page_json(const PageSelection& sel, AppMode mode, std::int64_t now_ms) {
    const ScoredTab& best = sel.ranked.front();
    const TabRecord& tab = *best.tab;
    const TabReport& r = tab.report;
    // Under a pin the runner-up can have the higher score, because the pinned page leads by choice
    // and not by points.
    Json runner_up = sel.ranked.size() > 1 ? Json(sel.ranked[1].score) : Json(nullptr);
    return {
        {"state", sel.state},
        {"posture", sel.posture},
        {"posture_reason", sel.posture_reason},
        {"provider", r.provider},
        {"title_trunc", text_or_null(r.title_trunc)},
        {"source_label", "browser_extension"},
        {"selected_page_id", r.page_id},
        {"page_id", r.page_id},
        {"conversation_id", text_or_null(r.conversation_id)},
        {"url_host", text_or_null(r.url_host)},
        {"url_path_head", text_or_null(r.url_path_head)},
        {"provider_project_id", text_or_null(r.provider_project_id)},
        {"provider_project_url_path", text_or_null(r.provider_project_url_path)},
        {"provider_project_name", text_or_null(r.provider_project_name)},
        {"mode", app_mode_word(mode)},
        {"updated_ts", tab.last_heartbeat_ms},
        {"last_heartbeat_ts", tab.last_heartbeat_ms},
        {"last_activity_ts", tab.activity_ms},
        {"heartbeat_age_seconds", seconds_of(now_ms - tab.last_heartbeat_ms)},
        {"snapshot_age_seconds", seconds_of(now_ms - tab.last_heartbeat_ms)},
        {"score", best.score},
        {"runner_up_score", runner_up},
        {"identity_confidence", identity_confidence(r)},
        {"signal_confidence", signal_confidence(best, sel.state)},
        {"focused", r.focused},
        {"stale", best.stale},
        {"pinned", false},
    };
}

Json candidate_json(const ScoredTab& s, bool selected, bool pinned, std::int64_t now_ms) {
    const TabReport& r = s.tab->report;
    return {{"page_id", r.page_id},
            {"provider", r.provider},
            {"url_host", text_or_null(r.url_host)},
            {"url_path_head", text_or_null(r.url_path_head)},
            {"score", s.score},
            {"stale", s.stale},
            {"pinned", pinned},
            {"focused", r.focused},
            {"visible", r.visible},
            {"selected", selected},
            {"heartbeat_age_seconds", seconds_of(now_ms - s.tab->last_heartbeat_ms)}};
}

Json released_json(const PinRelease& r) {
    return {{"reason", r.reason}, {"page_id", r.page_id}, {"at", iso_utc_ms(r.at_ms)}};
}

// The pin's part of the monitored page.
void add_pin_fields(Json& page, const PinView& pin, const std::string& pin_state, std::int64_t now_ms) {
    // Without a pin the page keeps its default "pinned" value and gains at most the notice of why
    // an earlier pin ended.
    if (!pin.pin) {
        if (pin.released) page["pin_released"] = released_json(*pin.released);
        return;
    }
    // The lifetime counts from when the pinned page was last seen, not from when it was pinned.
    // With a two-hour limit and a page last seen ten minutes ago, 6600 s are left; past the limit
    // seconds_of shows 0.
    std::int64_t left_ms = pin.pin->last_seen_ms + pin.ttl_ms - now_ms;
    page["pinned"] = true;
    page["pin_state"] = pin_state;
    page["pin_remembered"] = pin_state == "UNAVAILABLE";
    page["pin_expires_in_seconds"] = seconds_of(left_ms);
    page["pinned_at"] = iso_utc_ms(pin.pin->pinned_at_ms);
    page["pin_target"] = {
        {"active", true}, {"target_identity", pin_identity_key(*pin.pin)}, {"page_id", pin.pin->page_id}};
}

// Carries the same keys as the full gauge at the end of frontier_status, with nulls and an empty
// list for what is unknown. A key added to one belongs in the other, so that readers find one
// shape in every state.
Json unavailable_gauge(AppMode mode, const std::string& reason, std::int64_t now_ms) {
    return {{"mode", app_mode_word(mode)},        {"state", "UNAVAILABLE"},   {"posture", "UNKNOWN"},
            {"posture_reason", reason},           {"stale", false},           {"provider", "unknown"},
            {"generated_at", iso_utc_ms(now_ms)}, {"updated_at", nullptr},    {"snapshot_age_seconds", nullptr},
            {"stale_age_seconds", nullptr},       {"candidate_count", 0},     {"candidates", Json::array()},
            {"selected_page_id", nullptr},        {"monitored_page", nullptr}};
}

// The selected tab's observation as the pages read it: the pressure fields,
// model evidence filling what the pressure leaves out, and the tab's own
// identity where the report did not name one.
Json selected_pressure(const ScoredTab& best) {
    const TabRecord& tab = *best.tab;
    const TabReport& r = tab.report;
    // Null tells the callers that the tab has reported no observation at all, as distinct from an
    // object whose has_signal is false.
    if (r.context_pressure.is_null() && r.model_evidence.is_null()) return nullptr;
    Json p = r.context_pressure.is_object() ? r.context_pressure : Json::object();
    // Must be read before the merge below: without an explicit flag, a signal means that the
    // pressure report has content, and evidence copied into p would make an empty report look
    // filled.
    bool reported_signal = p.contains("has_signal") ? p["has_signal"].get<bool>() : !p.empty();
    // The pressure report wins over model evidence. A key it holds with a null value counts as
    // present and stays null.
    if (r.model_evidence.is_object())
        for (const auto& [key, value] : r.model_evidence.items())
            if (!p.contains(key)) p[key] = value;
    p["has_signal"] = reported_signal;
    p["page_id"] = r.page_id;
    // Either source is enough: an old heartbeat makes the observation stale even if the report
    // itself did not say so.
    p["stale"] = best.stale || (p.contains("stale") && p["stale"].get<bool>());
    if (!p.contains("provider")) p["provider"] = api_provider_of(r.provider);
    if (!p.contains("conversation_id") && !r.conversation_id.empty()) p["conversation_id"] = r.conversation_id;
    // A last_signal_ms of 0 stands for no signal yet, so no time is written instead of one at the
    // epoch.
    if (!p.contains("updated_at") && tab.last_signal_ms > 0) p["updated_at"] = iso_utc_ms(tab.last_signal_ms);
    return p;
}

// Names the best available source for the model and explains why a better one is absent. Pressure
// may be null, hence the is_object test ahead of each lookup: value() throws on JSON that is not
// an object.
Json runtime_diagnostics(const PageSelection& sel, const Json& pressure, bool heartbeat_current,
                         const std::string& freshness) {
    // A model name alone is not enough; it must come with at least one counted turn and an
    // observation that is not stale.
    bool turn_model = pressure.is_object() && pressure.value("model", "") != "" &&
                      pressure.value("turn_count", 0.0) > 0 && !pressure.value("stale", false);
    std::string ledger_model = pressure.is_object() && pressure.contains("ledger_evidence")
                                   ? pressure["ledger_evidence"].value("calculation_model", "")
                                   : "";
    bool selected_model = pressure.is_object() && pressure.contains("selected_model") &&
                          pressure["selected_model"].value("model", "") != "";
    bool web_model = pressure.is_object() && pressure.contains("web_model_evidence") &&
                     pressure["web_model_evidence"].contains("current") &&
                     pressure["web_model_evidence"]["current"].value("model", "") != "";
    // Strongest evidence first. A pressure with a ledger model and a selected model but turn_count
    // 0 yields "ledger_calculation_model", and with a current heartbeat the reason
    // "no_observed_turn_model" is added below.
    Json source = turn_model              ? Json("active_turn_model")
                  : !ledger_model.empty() ? Json("ledger_calculation_model")
                  : web_model             ? Json("web_runtime_evidence")
                  : selected_model        ? Json("selected_model")
                                          : Json(nullptr);
    Json reasons = Json::array();
    if (sel.state == "AMBIGUOUS") reasons.push_back("ambiguous_page_selection");
    // heartbeat_current speaks for the tabs as a whole. While a pinned thread is remembered and
    // another tab is fresh, pressure is null and the missing-model reason appears.
    if (heartbeat_current && !sel.ranked.empty() && !turn_model) {
        if (source.is_null()) reasons.push_back("heartbeat_current_but_model_missing");
        else reasons.push_back("no_observed_turn_model");
    }
    return {{"heartbeat_current", heartbeat_current},
            {"heartbeat_freshness", freshness},
            {"active_turn_model_present", turn_model},
            {"model_readout_source", source},
            {"runtime_reasons", reasons},
            {"selected_page_id", sel.ranked.empty() ? Json(nullptr) : Json(sel.ranked.front().tab->report.page_id)}};
}

}  // namespace

// Switches a part off just on a literal JSON false. A missing key, a null or a record of another
// type leaves it on, and both switches must be on.
bool frontier_recording_enabled(const Json& settings) {
    const Json recording =
        settings.is_object() ? settings.value("background_recording", Json::object()) : Json::object();
    auto on = [&](const char* key) {
        return !recording.is_object() || !recording.contains(key) || recording[key] != false;
    };
    return on("enabled") && on("frontier_enabled");
}

// Returns the ranking together with the verdict on its first entry. The ScoredTab pointers refer
// to the caller's records, so the selection must not outlive them.
PageSelection select_monitored_page(TabView tabs, std::int64_t now_ms, const FrontierWindows& windows) {
    PageSelection sel;
    for (const TabRecord* tab : tabs) {
        std::int64_t age = now_ms - tab->last_heartbeat_ms;
        // The limit itself still counts as fresh: at 20000 ms a heartbeat is 20000 ms old and
        // current, at 20001 ms stale. The fresh count in frontier_status uses the same boundary
        // and must change with it.
        bool stale = age > windows.stale_after_ms;
        sel.ranked.push_back({tab, score_of(*tab, now_ms, windows, stale), stale, age});
    }
    // Freshness comes before score, so an idle background tab with 10 points leads a stale focused
    // one with 50. On equal scores the younger heartbeat wins, and a full tie keeps the order of
    // the input, which stops the page from changing between calls on the same tabs.
    std::stable_sort(sel.ranked.begin(), sel.ranked.end(), [](const ScoredTab& a, const ScoredTab& b) {
        if (a.stale != b.stale) return !a.stale;
        if (a.score != b.score) return a.score > b.score;
        return a.heartbeat_age_ms < b.heartbeat_age_ms;
    });
    // The state and posture keep their defaults, UNAVAILABLE and UNKNOWN.
    if (sel.ranked.empty()) {
        sel.posture_reason = "no monitored page has been reported by the browser extension";
        return sel;
    }
    const ScoredTab& best = sel.ranked.front();
    // Fresh tabs sort first, so a stale leader proves that no tab is fresh.
    if (best.stale) {
        sel.state = "PERSISTED";
        sel.posture = "WATCH";
        sel.posture_reason = "every monitored-page heartbeat is stale; keeping the last reported page";
        return sel;
    }
    // Just the runner-up is compared with the leader. Two focused tabs active 1 s and 4 s ago
    // score 99.7 and 98.7 in a 120 s window; they are 3000 ms apart, within a 5000 ms limit, and
    // so ambiguous despite the different scores.
    if (sel.ranked.size() > 1) {
        const ScoredTab& next = sel.ranked[1];
        std::int64_t apart = std::abs(best.tab->activity_ms - next.tab->activity_ms);
        if (!next.stale && same_focus(best.tab->report, next.tab->report) && apart <= windows.ambiguity_window_ms) {
            sel.state = "AMBIGUOUS";
            sel.posture = "WATCH";
            sel.posture_reason = "several monitored pages are equally focused and active; selection is uncertain";
            return sel;
        }
    }
    sel.state = "SELECTED";
    if (identity_confidence(best.tab->report) >= 0.75) {
        sel.posture = "HEALTHY";
        sel.posture_reason = "selected page heartbeat is current";
    } else {
        sel.posture = "WATCH";
        sel.posture_reason = "selected page has no conversation identity yet";
    }
    return sel;
}

// Fills the link record from the whole set of tabs and the gauge from the leading one, so the two
// may speak of different tabs. A closed gate returns before the tabs or the pin are looked at.
FrontierStatusParts frontier_status(TabView tabs, AppMode mode, FrontierGate gate, bool recording_enabled,
                                    std::int64_t now_ms, const FrontierWindows& windows, const PinView& pin) {
    // The nulls are defaults that later steps replace where there is something to report, so an
    // early return still carries these keys.
    Json frontier = {{"enabled", recording_enabled},         {"connected", false},
                     {"last_heartbeat_at", nullptr},         {"last_signal_at", nullptr},
                     {"seconds_since_last_signal", nullptr}, {"last_provider", nullptr},
                     {"context_pressure", nullptr},          {"runtime_diagnostics", nullptr},
                     {"runtime_evidence", nullptr}};
    if (gate == FrontierGate::DemoMode) {
        frontier["state"] = "live_only";
        frontier["detail"] = "Browser extension reports are live data; this mode shows none.";
        return {unavailable_gauge(mode, "context tracking is live-only; this mode shows no monitored page", now_ms),
                frontier};
    }
    if (gate == FrontierGate::RecordingOff) {
        frontier["state"] = "disabled";
        frontier["detail"] = "Background Recording's browser part is off; extension reports are not kept.";
        return {unavailable_gauge(mode, "Background Recording's browser part is off", now_ms), frontier};
    }

    PageSelection sel = select_monitored_page(tabs, now_ms, windows);
    // Gathered over all tabs: the newest heartbeat and the newest signal may come from different
    // tabs, and neither needs to be the selected one.
    std::int64_t last_heartbeat = 0, last_signal = 0;
    const TabRecord* newest = nullptr;
    std::size_t fresh_count = 0;
    for (const TabRecord* tab : tabs) {
        if (!newest || tab->last_heartbeat_ms > newest->last_heartbeat_ms) newest = tab;
        last_heartbeat = std::max(last_heartbeat, tab->last_heartbeat_ms);
        last_signal = std::max(last_signal, tab->last_signal_ms);
        if (now_ms - tab->last_heartbeat_ms <= windows.stale_after_ms) ++fresh_count;
    }
    // One fresh tab is enough for the link to count as connected, even when the pinned page is
    // stale or gone.
    bool current = fresh_count > 0;
    std::string freshness = newest == nullptr ? "none" : current ? "current" : "stale";
    frontier["connected"] = current;
    frontier["state"] = newest == nullptr ? "disconnected" : current ? "connected" : "stale";
    frontier["detail"] =
        newest == nullptr ? "No browser extension heartbeat has been received."
        : current         ? "Extension heartbeat is current."
                          : "The last extension heartbeat is " +
                        std::to_string(static_cast<std::int64_t>(seconds_of(now_ms - last_heartbeat))) + "s old.";
    if (newest) {
        frontier["last_heartbeat_at"] = iso_utc_ms(last_heartbeat);
        frontier["last_provider"] = newest->report.provider;
    }
    if (last_signal > 0) {
        frontier["last_signal_at"] = iso_utc_ms(last_signal);
        frontier["seconds_since_last_signal"] = seconds_of(now_ms - last_signal);
    }
    frontier["runtime_evidence"] = {{"tab_count", tabs.size()}, {"fresh_tab_count", fresh_count}};
    // A pin overrides the scores: its tab leads, or, while the thread does not
    // report, its remembered identity stands in for the page.
    std::optional<TabRecord> remembered;
    std::string pin_state;
    if (pin.pin) {
        // Found by address, not by identity key, so pin.tab must point to the very record that is
        // in tabs.
        auto at =
            std::find_if(sel.ranked.begin(), sel.ranked.end(), [&](const ScoredTab& s) { return s.tab == pin.tab; });
        if (pin.tab && at != sel.ranked.end()) {
            // A rotation keeps the others in score order, where a swap would not: with the third
            // of A, B, C pinned, the order becomes C, A, B.
            std::rotate(sel.ranked.begin(), at, at + 1);
            bool stale = sel.ranked.front().stale;
            pin_state = stale ? "STALE" : "ACTIVE";
            // Replaces the verdict reached by score, so a pinned page that still reports is not
            // called ambiguous.
            sel.state = stale ? "PINNED_STALE" : "SELECTED";
            sel.posture = stale ? "WATCH" : identity_confidence(pin.tab->report) >= 0.75 ? "HEALTHY" : "WATCH";
            sel.posture_reason = stale ? "pinned page heartbeat is stale; Ghost stays on the pinned page"
                                       : "pinned page heartbeat is current";
        } else {
            remembered = TabRecord{};
            remembered->report = pin.pin->last_report;
            remembered->last_heartbeat_ms = pin.pin->last_seen_ms;
            remembered->activity_ms = pin.pin->last_seen_ms;
            // The entry points into remembered, which must therefore outlive sel and not be
            // reassigned. It is marked stale whatever its age, with score 0.
            sel.ranked.insert(sel.ranked.begin(), ScoredTab{&*remembered, 0, true, now_ms - pin.pin->last_seen_ms});
            pin_state = "UNAVAILABLE";
            sel.state = "PINNED_UNAVAILABLE";
            sel.posture = "WATCH";
            sel.posture_reason = "pinned page is not reporting; Ghost will not switch pages silently";
        }
    }
    if (sel.ranked.empty()) {
        frontier["runtime_diagnostics"] = runtime_diagnostics(sel, nullptr, current, freshness);
        Json gauge = unavailable_gauge(mode, sel.posture_reason, now_ms);
        if (pin.released) gauge["pin_released"] = released_json(*pin.released);
        return {std::move(gauge), frontier};
    }

    const ScoredTab& best = sel.ranked.front();
    // A remembered page shows no pressure, because its last figures no longer describe a live
    // thread.
    Json pressure = remembered ? Json(nullptr) : selected_pressure(best);
    frontier["context_pressure"] = pressure;
    frontier["runtime_diagnostics"] = runtime_diagnostics(sel, pressure, current, freshness);

    Json candidates = Json::array();
    for (std::size_t i = remembered ? 1 : 0; i < sel.ranked.size(); ++i)
        candidates.push_back(candidate_json(sel.ranked[i], i == 0, pin.pin && i == 0, now_ms));
    std::int64_t age = now_ms - best.tab->last_heartbeat_ms;
    Json page = monitored_page_json(sel, mode, now_ms);
    add_pin_fields(page, pin, pin_state, now_ms);
    Json gauge = {{"mode", app_mode_word(mode)},
                  {"state", sel.state},
                  {"posture", sel.posture},
                  {"posture_reason", sel.posture_reason},
                  {"stale", best.stale},
                  {"provider", best.tab->report.provider},
                  {"generated_at", iso_utc_ms(now_ms)},
                  {"updated_at", iso_utc_ms(best.tab->last_heartbeat_ms)},
                  {"snapshot_age_seconds", seconds_of(age)},
                  {"stale_age_seconds", best.stale ? Json(seconds_of(age - windows.stale_after_ms)) : Json(nullptr)},
                  {"candidate_count", candidates.size()},
                  {"candidates", std::move(candidates)},
                  {"selected_page_id", best.tab->report.page_id},
                  {"monitored_page", std::move(page)}};
    if (pin.pin) gauge["pinned"] = true;
    // An active pin suppresses the notice about a released one, as in add_pin_fields.
    if (pin.released && !pin.pin) gauge["pin_released"] = released_json(*pin.released);
    return {std::move(gauge), std::move(frontier)};
}

// Keeps the gauge first and the link record second, the order in which the two texts are
// initialised.
FrontierStatusTexts status_texts_of(const FrontierStatusParts& parts) {
    return {reply_text(parts.context_gauge), reply_text(parts.frontier)};
}

}  // namespace vexa::service
