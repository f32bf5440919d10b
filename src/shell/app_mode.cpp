/*
 * Turns the requested mode into its normalised word, stores that word and emits the same one as
 * JSON, so the preference file and the pages are given the same value.
 */
#include "shell/app_mode.hpp"

#include "app_state/app_mode.hpp"
#include "prefs/pref_files.hpp"

namespace vexa::shell {

// Pastes the mode in unescaped, so it must hold no quotes or backslashes.
std::string app_mode_changed_payload(std::string_view mode) {
    return std::string(R"({"mode":")") + std::string(mode) + "\"}";
}

Result<void> set_app_mode(std::string_view mode, const AppModeIo& io) {
    // Always one of three fixed words, so the payload needs no escaping.
    const std::string normalized(app_state::normalize_app_mode(mode));
    VEXA_TRY(io.store_current_mode(normalized));
    VEXA_TRY(io.emit_to_all(kAppModeChangedEvent, app_mode_changed_payload(normalized)));
    return ok();
}

Result<void> store_current_mode_in_cockpit_prefs(const std::string& data_dir, std::string_view mode) {
    auto loaded = prefs::load_cockpit_prefs_file(data_dir);
    // The whole record is loaded and saved again, so a mode change keeps the other preferences.
    prefs::CockpitPrefs record = loaded ? std::move(*loaded) : prefs::CockpitPrefs{};
    record.current_mode = std::string(mode);
    return prefs::save_cockpit_prefs_file(data_dir, record);
}

}  // namespace vexa::shell
