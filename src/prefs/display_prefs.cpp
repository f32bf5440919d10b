/*
 * Reads, writes and announces two JSON files in a data directory: a free-form object and a typed
 * scope record. Each load goes through read_data_file and then a parser, and keeps three outcomes
 * apart: a value, an empty optional for an absent file, and an error. The emitters load the file
 * afresh instead of taking a value from the caller, so a save must come before the announcement
 * that is to carry it.
 */
#include "prefs/display_prefs.hpp"

#include "prefs/pref_files.hpp"
#include "prefs/record_json.hpp"

namespace vexa::prefs {

namespace {

// For errors in a file's content only: read_data_file already puts the file name in front of its
// own errors, so the name appears once.
Unexpected parse_failure(std::string_view name, Error e) {
    e.message = std::string(name) + ": " + e.message;
    return fail(std::move(e));
}

}  // namespace

Result<std::optional<Json>> load_cockpit_display_prefs_file(const std::string& data_dir) {
    VEXA_ASSIGN_OR_RETURN(auto text, read_data_file(data_dir, kDisplayPrefsFile));
    if (!text) return std::optional<Json>{};
    auto parsed = parse_json_text(*text);
    if (!parsed) return parse_failure(kDisplayPrefsFile, parsed.take_error());
    if (!parsed->value.is_object())
        return parse_failure(kDisplayPrefsFile, make_error(ErrorKind::InvalidInput, "invalid type: expected a map"));
    // The parser's list of duplicates is not consulted here, so for a repeated key the later value
    // stands.
    return std::optional<Json>(std::move(parsed->value));
}

Result<void> save_cockpit_display_prefs_file(const std::string& data_dir, const Json& prefs) {
    return write_data_file(data_dir, kDisplayPrefsFile, dump_indented(prefs));
}

Result<std::optional<CockpitProjectScope>> load_cockpit_project_scope_file(const std::string& data_dir) {
    VEXA_ASSIGN_OR_RETURN(auto text, read_data_file(data_dir, kProjectScopeFile));
    if (!text) return std::optional<CockpitProjectScope>{};
    auto scope = parse_cockpit_project_scope_text(*text);
    if (!scope) return parse_failure(kProjectScopeFile, scope.take_error());
    return std::optional<CockpitProjectScope>(std::move(*scope));
}

Result<void> save_cockpit_project_scope_file(const std::string& data_dir, const CockpitProjectScope& scope) {
    return write_data_file(data_dir, kProjectScopeFile, serialize_cockpit_project_scope(scope, Layout::Indented));
}

Result<void> emit_cockpit_display_prefs_changed(const std::string& data_dir, EventSink& events) {
    VEXA_ASSIGN_OR_RETURN(auto prefs, load_cockpit_display_prefs_file(data_dir));
    // Absence counts as success, so the result does not tell a caller whether an event went out.
    if (!prefs) return ok();
    return events.emit(kDisplayPrefsChangedEvent, serialize_display_prefs_changed_payload(*prefs));
}

Result<void> emit_cockpit_project_scope_changed(const std::string& data_dir, EventSink& events) {
    VEXA_ASSIGN_OR_RETURN(auto scope, load_cockpit_project_scope_file(data_dir));
    if (!scope) return ok();
    return events.emit(kProjectScopeChangedEvent, serialize_project_scope_changed_payload(*scope));
}

// A failure of the first emitter does not keep the second from running.
void broadcast_stored_cockpit_prefs(const std::string& data_dir, EventSink& events) {
    (void)emit_cockpit_display_prefs_changed(data_dir, events);
    (void)emit_cockpit_project_scope_changed(data_dir, events);
}

}  // namespace vexa::prefs
