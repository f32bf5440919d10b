// The browser tabs the extension reports, held in memory only (nothing of a
// chat page is ever written to disk). One record per page id; records age
// out after the gone window, and the count is capped so a runaway client
// cannot grow the service: past the cap the tab heard from least recently
// gives way to the new one.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app_mode.hpp"
#include "frontier/frontier_windows.hpp"
#include "frontier/heartbeat_report.hpp"
#include "frontier/page_pin.hpp"
#include "frontier/quiet_status_texts.hpp"
#include "support/result.hpp"

namespace vexa::service {

struct TabRecord {
    TabReport report;
    std::int64_t first_seen_ms = 0;
    std::int64_t last_heartbeat_ms = 0;
    std::int64_t activity_ms = 0;     // reported activity, else the first heartbeat
    std::int64_t last_signal_ms = 0;  // last report carrying pressure or model evidence; 0 none
};

enum class UpsertOutcome { Stored, Removed };

enum class FrontierGate;
struct FrontierStatusParts;

class FrontierTabs {
public:
    explicit FrontierTabs(FrontierWindows windows) : windows_(windows) {}

    UpsertOutcome upsert(TabReport report, std::int64_t now_ms);
    // The tabs not yet gone, in page id order.
    std::vector<TabRecord> current(std::int64_t now_ms);
    // Forgets every tab and the pin.
    void clear();
    // A reported tab whose heartbeat is not stale.
    bool is_live_tab(const std::string& page_id, std::int64_t now_ms);

    // Pins the given tab, or the selected one when none is given (a
    // SELECTED or PERSISTED page). The error says why nothing was pinned.
    Result<void> pin(const std::optional<std::string>& page_id, std::int64_t now_ms);
    void unpin();
    bool pinned();
    // The status parts built from the tabs in place, under the lock.
    FrontierStatusParts status(AppMode mode, FrontierGate gate, bool recording_enabled, std::int64_t now_ms);
    // The same parts as the answers write them.
    FrontierStatusTexts status_texts(AppMode mode, FrontierGate gate, bool recording_enabled, std::int64_t now_ms);
    const FrontierWindows& windows() const { return windows_; }

private:
    void prune(std::int64_t now_ms);
    // status() with the lock held.
    FrontierStatusParts status_in_place(AppMode mode, FrontierGate gate, bool recording_enabled, std::int64_t now_ms);
    // Follows the pinned thread to its freshest tab, or releases the pin
    // once it went unseen past the pin window; the tab, or none.
    const TabRecord* resolve_pin(std::int64_t now_ms);
    FrontierWindows windows_;
    std::mutex mu_;
    std::map<std::string, TabRecord> tabs_;
    std::optional<PagePin> pin_;
    std::optional<PinRelease> released_;
    QuietStatusTexts quiet_;  // the status while no page is shown
};

}  // namespace vexa::service
