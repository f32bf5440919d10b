// The two preference files the cockpit-family pages share: the display
// preferences (a free-form object the pages define; the shell keeps it with
// its keys in byte order and does not look inside) and the project scope.
// Saving either announces the stored value to every page; the shell also
// re-announces both whenever a cockpit-family surface is shown and when a
// second launch brings the main window forward. Both files count as absent
// when they cannot be examined, and then nothing is announced.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "prefs/event_sink.hpp"
#include "prefs/json_text.hpp"
#include "prefs/records.hpp"
#include "support/result.hpp"

namespace vexa::prefs {

inline constexpr std::string_view kDisplayPrefsFile = "cockpit_display_prefs.json";
inline constexpr std::string_view kProjectScopeFile = "cockpit_project_scope.json";
inline constexpr std::string_view kDisplayPrefsChangedEvent = "vexa://cockpit-display-prefs-changed";
inline constexpr std::string_view kProjectScopeChangedEvent = "vexa://cockpit-project-scope-changed";

// A stored value that is not an object is a parse error.
Result<std::optional<Json>> load_cockpit_display_prefs_file(const std::string& data_dir);
// `prefs` must be an object (the command binding guarantees it).
Result<void> save_cockpit_display_prefs_file(const std::string& data_dir, const Json& prefs);

Result<std::optional<CockpitProjectScope>> load_cockpit_project_scope_file(const std::string& data_dir);
Result<void> save_cockpit_project_scope_file(const std::string& data_dir, const CockpitProjectScope& scope);

// Read the file back and announce what it holds; nothing when it is absent.
Result<void> emit_cockpit_display_prefs_changed(const std::string& data_dir, EventSink& events);
Result<void> emit_cockpit_project_scope_changed(const std::string& data_dir, EventSink& events);

// Both emitters; their failures are dropped (a file half-rewritten by a save
// on another thread simply goes unannounced this time).
void broadcast_stored_cockpit_prefs(const std::string& data_dir, EventSink& events);

}  // namespace vexa::prefs
