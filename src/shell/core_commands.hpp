// The bodies of the page commands that belong to the shell core: the app
// mode, background monitoring and the assistant context. The command table
// binds the arguments and calls these; each runs on the UI thread and
// answers null on success or an error text.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "prefs/event_sink.hpp"
#include "support/result.hpp"

namespace vexa::shell {

inline constexpr std::string_view kAssistantContextSnapshotEvent = "vexa://assistant-context-snapshot";

Result<void> set_app_mode_command(const std::string& data_dir, std::string_view mode, prefs::EventSink& events);
inline constexpr std::string_view kBackgroundMonitoringOnLine =
    "Background monitoring turned on: closing the main window hides it to the tray.";
inline constexpr std::string_view kBackgroundMonitoringOffLine =
    "Background monitoring turned off: closing the main window quits the app.";

// Stores the flag; a change is logged to the launcher log.
Result<void> set_background_monitoring_command(bool enabled);
// Stores a copy, then announces it; the snapshot stays stored when the
// announcement fails.
Result<void> set_assistant_context_snapshot_command(const nlohmann::json& snapshot, prefs::EventSink& events);
// The stored snapshot, or null when none was stored.
nlohmann::json load_assistant_context_snapshot_command();

}  // namespace vexa::shell
