// Bodies of the preference commands: the three per-surface files, the two
// shared cockpit files with their change events, and the Ghost source
// evidence. Each answers its reply as compact JSON text, or the error text.
#pragma once

#include <string>
#include <string_view>

#include "commands/command_context.hpp"
#include "prefs/records.hpp"
#include "support/result.hpp"

namespace vexa::commands {

inline constexpr std::string_view kGhostWindowLabel = "ghost";
inline constexpr std::string_view kSourceEvidenceGhostOnly =
    "source evidence files can only be read from the Ghost window";

Result<std::string> load_cockpit_prefs(CommandContext& ctx);
// Takes expanded, pinned and the clamped opacity; keeps the stored mode and
// position; then applies the pin to the cockpit window when it exists.
Result<std::string> save_cockpit_prefs(CommandContext& ctx, const prefs::CockpitPrefsPayload& payload);
Result<std::string> load_halo_prefs(CommandContext& ctx);
// The HALO page saves only its gauges: a position or size it leaves out
// keeps the stored one, so the window's place and size survive its saves.
Result<std::string> save_halo_prefs(CommandContext& ctx, prefs::HaloPrefs incoming);
Result<std::string> load_ghost_prefs(CommandContext& ctx);
// Absent position, size and visibleLines keep the stored ones; the extra
// keys are the incoming ones only.
Result<std::string> save_ghost_prefs(CommandContext& ctx, prefs::GhostPrefs incoming);

Result<std::string> load_cockpit_display_prefs(CommandContext& ctx);
Result<std::string> save_cockpit_display_prefs(CommandContext& ctx, const prefs::Json& display_prefs);
Result<std::string> load_cockpit_project_scope(CommandContext& ctx);
Result<std::string> save_cockpit_project_scope(CommandContext& ctx, const prefs::CockpitProjectScope& scope);
Result<std::string> load_ghost_source_evidence(CommandContext& ctx);
Result<std::string> save_ghost_source_evidence(CommandContext& ctx, const prefs::Json& store);
Result<std::string> read_ghost_source_evidence_file(std::string_view window_label, const std::string& path);

}  // namespace vexa::commands
