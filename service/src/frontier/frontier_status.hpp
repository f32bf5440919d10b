// The monitored page chosen from the reported tabs, and the two parts of
// GET /background/status built from it: `context_gauge` (which page is
// selected, how fresh and how certain) and `frontier` (the extension link,
// the selected tab's pressure observation and the runtime diagnostics).
// Pure functions of the tabs and the clock.
//
// Selection: every tab not yet gone is a candidate, scored 0-100 from its
// focus (focused 60, visible 35, background 10) plus up to 40 for activity
// within the selection window; a stale heartbeat halves the score. Fresh
// tabs rank before stale ones. States:
//   UNAVAILABLE  no tab (or live data not shown in this mode)
//   SELECTED     the best fresh tab stands apart
//   AMBIGUOUS    the runner-up is fresh, equally focused and active within
//                the ambiguity window of the best
//   PERSISTED    every heartbeat is stale; the best stale tab is kept
// With a pin the pinned thread's tab is the page whatever the scores:
// SELECTED while it reports, PINNED_STALE when its heartbeat is stale,
// PINNED_UNAVAILABLE (the remembered identity, no pressure) when no tab of
// the thread is left.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "frontier/page_pin.hpp"
#include "frontier/quiet_status_texts.hpp"
#include "frontier/tab_registry.hpp"

namespace vexa::service {

using Json = nlohmann::json;

struct ScoredTab {
    const TabRecord* tab = nullptr;
    double score = 0;
    bool stale = false;
    std::int64_t heartbeat_age_ms = 0;
};

struct PageSelection {
    std::string state = "UNAVAILABLE";
    std::string posture = "UNKNOWN";
    std::string posture_reason;
    std::vector<ScoredTab> ranked;  // best first; ranked[0] is the page unless UNAVAILABLE
};

// The tabs are borrowed for the call (FrontierTabs holds its lock meanwhile).
using TabView = std::span<const TabRecord* const>;

PageSelection select_monitored_page(TabView tabs, std::int64_t now_ms, const FrontierWindows& windows);

// Whether a settings record lets the browser part of Background Recording
// run (both switches default to on).
bool frontier_recording_enabled(const Json& settings);

// Why the live reports are not shown.
enum class FrontierGate { Shown, DemoMode, RecordingOff };

struct FrontierStatusParts {
    Json context_gauge;
    Json frontier;
};

FrontierStatusParts frontier_status(TabView tabs, AppMode mode, FrontierGate gate, bool recording_enabled,
                                    std::int64_t now_ms, const FrontierWindows& windows, const PinView& pin = {});

// Both parts as the answers write them.
FrontierStatusTexts status_texts_of(const FrontierStatusParts& parts);

}  // namespace vexa::service
