// What the extension's heartbeats and the pages' pin and hand-off requests
// do to the tabs held in memory. Reports are live data: the live settings decide whether
// they are kept, and with Background Recording's browser part off there is
// no page to keep or pin.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "frontier/handoff_requests.hpp"
#include "frontier/heartbeat_report.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class Clock;
class FrontierTabs;
class SettingsService;

enum class HeartbeatOutcome { NotRecording, Stored, Removed };

// Keeps the report, or, while recording is off, forgets every tab instead.
Result<HeartbeatOutcome> take_heartbeat(FrontierTabs& tabs, Database& db, SettingsService& settings, TabReport report,
                                        std::int64_t now_ms);

enum class PinAction { PinCurrent, Unpin };

struct PinActionAnswer {
    std::string refusal;  // why nothing was pinned (answered 409); empty when done
    bool pinned = false;
    nlohmann::json context_gauge;
};

// Pins the given page's thread (or the selected page's) or releases the pin,
// and answers the context gauge as it now reads in `mode`. Releasing works
// in every mode; pinning only in live with recording on.
Result<PinActionAnswer> act_on_page_pin(FrontierTabs& tabs, Database& db, SettingsService& settings, const Clock& clock,
                                        AppMode mode, PinAction action, const std::optional<std::string>& page_id);

struct HandoffAsked {
    bool tab_not_live = false;              // nothing registered: the tab has no current heartbeat
    std::optional<HandoffRefusal> refusal;  // nothing registered: the waiting requests refused it
};

// Registers a hand-off. One into a tab's prompt needs the tab tracked with a
// current heartbeat; a paste hand-off opens a page of its own.
HandoffAsked ask_handoff(HandoffRequests& handoffs, FrontierTabs& tabs, HandoffRegistration reg, std::int64_t now_ms);

}  // namespace vexa::service
