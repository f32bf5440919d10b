/*
 * These bodies carry records between the page and files: a load reads one from the app data folder
 * and serializes it, a save writes one, and two of the saves then send a change event. The
 * cockpit, HALO and Ghost saves first fold in stored fields that the page left out; a failed read
 * of the old record is tolerated there, while other failures end the command at once. Steps
 * already done are not rolled back, and no state is kept here between calls.
 */
#include "commands/pref_commands.hpp"

#include "prefs/display_prefs.hpp"
#include "prefs/pref_files.hpp"
#include "prefs/record_json.hpp"
#include "prefs/source_evidence.hpp"

namespace vexa::commands {

using namespace vexa::prefs;

namespace {

// Answers both a save that succeeded and a load that found nothing stored.
const std::string kNull = "null";

}  // namespace

Result<std::string> load_cockpit_prefs(CommandContext& ctx) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    VEXA_ASSIGN_OR_RETURN(CockpitPrefs prefs, load_cockpit_prefs_file(dir));
    return serialize_cockpit_prefs(prefs);
}

Result<std::string> save_cockpit_prefs(CommandContext& ctx, const CockpitPrefsPayload& payload) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    auto stored = load_cockpit_prefs_file(dir);
    // An unreadable old record does not block the save: the fields the payload lacks then start
    // from their defaults.
    CockpitPrefs prefs = stored ? std::move(*stored) : CockpitPrefs{};
    prefs.expanded = payload.expanded;
    prefs.pinned = payload.pinned;
    prefs.opacity = clamp_cockpit_opacity(payload.opacity);
    VEXA_TRY(save_cockpit_prefs_file(dir, prefs));
    // The window follows only after the file is written. If this step fails the command is
    // rejected, yet the new preferences are already on disk.
    VEXA_TRY(ctx.surfaces.apply_cockpit_pinned(prefs.pinned));
    return kNull;
}

Result<std::string> load_halo_prefs(CommandContext& ctx) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    VEXA_ASSIGN_OR_RETURN(HaloPrefs prefs, load_halo_prefs_file(dir));
    return serialize_halo_prefs(prefs);
}

Result<std::string> save_halo_prefs(CommandContext& ctx, HaloPrefs incoming) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    // The old file is read only when something is missing. With a size but no position, the stored
    // position is filled in and the incoming size stays; with both present the record is written
    // as it came.
    if (!incoming.position || !incoming.size) {
        if (auto stored = load_halo_prefs_file(dir)) {
            if (!incoming.position) incoming.position = stored->position;
            if (!incoming.size) incoming.size = stored->size;
        }
    }
    VEXA_TRY(save_halo_prefs_file(dir, incoming));
    return kNull;
}

Result<std::string> load_ghost_prefs(CommandContext& ctx) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    VEXA_ASSIGN_OR_RETURN(GhostPrefs prefs, load_ghost_prefs_file(dir));
    return serialize_ghost_prefs(prefs);
}

Result<std::string> save_ghost_prefs(CommandContext& ctx, GhostPrefs incoming) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    // When the old record cannot be read, absent fields stay absent and the save goes on.
    if (auto stored = load_ghost_prefs_file(dir)) {
        if (!incoming.position) incoming.position = stored->position;
        if (!incoming.size) incoming.size = stored->size;
        if (!incoming.visible_lines) incoming.visible_lines = std::move(stored->visible_lines);
    }
    VEXA_TRY(save_ghost_prefs_file(dir, incoming));
    return kNull;
}

Result<std::string> load_cockpit_display_prefs(CommandContext& ctx) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    VEXA_ASSIGN_OR_RETURN(auto prefs, load_cockpit_display_prefs_file(dir));
    // No stored value is a success, not an error, so the page receives null.
    return prefs ? dump_compact(*prefs) : kNull;
}

Result<std::string> save_cockpit_display_prefs(CommandContext& ctx, const Json& display_prefs) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    VEXA_TRY(save_cockpit_display_prefs_file(dir, display_prefs));
    // The event comes after the write, so a failed write announces nothing. The emitter is given
    // the folder, not the value just saved.
    VEXA_TRY(emit_cockpit_display_prefs_changed(dir, ctx.events));
    return kNull;
}

Result<std::string> load_cockpit_project_scope(CommandContext& ctx) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    VEXA_ASSIGN_OR_RETURN(auto scope, load_cockpit_project_scope_file(dir));
    return scope ? serialize_cockpit_project_scope(*scope) : kNull;
}

Result<std::string> save_cockpit_project_scope(CommandContext& ctx, const CockpitProjectScope& scope) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    VEXA_TRY(save_cockpit_project_scope_file(dir, scope));
    // Same order as for the display preferences: write first, then announce.
    VEXA_TRY(emit_cockpit_project_scope_changed(dir, ctx.events));
    return kNull;
}

Result<std::string> load_ghost_source_evidence(CommandContext& ctx) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    VEXA_ASSIGN_OR_RETURN(Json store, load_ghost_source_evidence_file(dir));
    return dump_compact(store);
}

Result<std::string> save_ghost_source_evidence(CommandContext& ctx, const Json& store) {
    VEXA_ASSIGN_OR_RETURN(std::string dir, ctx.app_data_dir());
    VEXA_TRY(save_ghost_source_evidence_file(dir, store));
    return kNull;
}

Result<std::string> read_ghost_source_evidence_file(std::string_view window_label, const std::string& path) {
    // Other windows are refused before the path is used, so their answer reveals nothing about the
    // file.
    if (window_label != kGhostWindowLabel) return fail(ErrorKind::InvalidInput, std::string(kSourceEvidenceGhostOnly));
    VEXA_ASSIGN_OR_RETURN(Json value, read_source_evidence_file(path));
    return dump_compact(value);
}

}  // namespace vexa::commands
