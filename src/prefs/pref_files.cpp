/*
 * Loads and saves the preference records as indented JSON files in a data directory. Every load
 * passes through read_data_file and every save through write_data_file, which also serve callers
 * outside this code. The store functions change a single field by loading the whole record,
 * setting the field and saving it all again. Nothing is cached between calls, so the files are the
 * only state.
 */
#include "prefs/pref_files.hpp"

#include <sys/stat.h>
#include <algorithm>

#include "app_state/app_mode.hpp"
#include "prefs/json_text.hpp"
#include "prefs/record_json.hpp"
#include "support/atomic_file.hpp"
#include "support/utf8.hpp"

namespace vexa::prefs {

namespace {

// Preference files are small; anything far larger is not ours.
constexpr std::size_t kMaxPrefFileBytes = 16u << 20;

// Takes the error by value to edit the message in place, and returns a plain Error that the caller
// wraps with fail.
Error in_file(std::string_view name, Error e) {
    e.message = std::string(name) + ": " + e.message;
    return e;
}

// Shared load path: an absent file yields a default-constructed Record, while a file that is
// present but cannot be read or parsed yields an error. Only parse errors get the file name here,
// as read_data_file has already named its own.
template <class Record, class Parse>
Result<Record> load_record(const std::string& data_dir, std::string_view name, Parse parse) {
    VEXA_ASSIGN_OR_RETURN(auto text, read_data_file(data_dir, name));
    if (!text) return Record{};
    auto record = parse(*text);
    if (!record) return fail(in_file(name, record.take_error()));
    return std::move(*record);
}

}  // namespace

double clamp_cockpit_opacity(double opacity) { return std::clamp(opacity, kMinCockpitOpacity, kMaxCockpitOpacity); }

std::string data_file_path(const std::string& data_dir, std::string_view name) {
    std::string path = data_dir;
    // Adds a separator only where one is needed: "/d" and "/d/" both give "/d/name", and an empty
    // directory gives the bare name, relative to the working directory.
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

Result<std::optional<std::string>> read_data_file(const std::string& data_dir, std::string_view name) {
    const std::string path = data_file_path(data_dir, name);
    struct stat st {};
    // Any stat failure counts as absence, a denied directory as well as a missing file. Once stat
    // has succeeded, a failed read is an error.
    if (::stat(path.c_str(), &st) != 0) return std::optional<std::string>{};
    auto text = read_file(path, kMaxPrefFileBytes);
    if (!text) return fail(in_file(name, text.take_error()));
    // Checked before any parser sees the text, so bad bytes give the same message for every file.
    if (!is_valid_utf8(*text))
        return fail(ErrorKind::InvalidInput, std::string(name) + ": stream did not contain valid UTF-8");
    return std::optional<std::string>(std::move(*text));
}

Result<void> write_data_file(const std::string& data_dir, std::string_view name, const std::string& bytes) {
    const std::string path = data_file_path(data_dir, name);
    // Pages save the same record again and again (the app mode on every
    // start, a scope the user re-picks). A replacement flushes on the UI
    // thread, which on a busy disk stalls it for hundreds of milliseconds, so
    // a file that already holds exactly these bytes is left as it is.
    if (auto held = read_file(path, bytes.size()); held && *held == bytes) return ok();
    // Reached when the file is missing, unreadable or holds other bytes; a failed comparison read
    // is not reported, and the write decides the result.
    auto written = write_file_atomic(path, bytes);
    if (!written) return fail(in_file(name, written.take_error()));
    return ok();
}

Result<CockpitPrefs> load_cockpit_prefs_file(const std::string& data_dir) {
    VEXA_ASSIGN_OR_RETURN(CockpitPrefs prefs,
                          load_record<CockpitPrefs>(data_dir, kCockpitPrefsFile, parse_cockpit_prefs_text));
    // Applied after loading, so hand-edited values and the defaults of an absent file are both
    // brought into range. Saving does neither step and writes the record as given.
    prefs.current_mode = app_state::normalize_app_mode(prefs.current_mode);
    prefs.opacity = clamp_cockpit_opacity(prefs.opacity);
    return prefs;
}

Result<void> save_cockpit_prefs_file(const std::string& data_dir, const CockpitPrefs& prefs) {
    return write_data_file(data_dir, kCockpitPrefsFile, serialize_cockpit_prefs(prefs, Layout::Indented));
}

Result<HaloPrefs> load_halo_prefs_file(const std::string& data_dir) {
    return load_record<HaloPrefs>(data_dir, kHaloPrefsFile, parse_halo_prefs_text);
}

Result<void> save_halo_prefs_file(const std::string& data_dir, const HaloPrefs& prefs) {
    return write_data_file(data_dir, kHaloPrefsFile, serialize_halo_prefs(prefs, Layout::Indented));
}

Result<GhostPrefs> load_ghost_prefs_file(const std::string& data_dir) {
    return load_record<GhostPrefs>(data_dir, kGhostPrefsFile, parse_ghost_prefs_text);
}

Result<void> save_ghost_prefs_file(const std::string& data_dir, const GhostPrefs& prefs) {
    return write_data_file(data_dir, kGhostPrefsFile, serialize_ghost_prefs(prefs, Layout::Indented));
}

// An empty position clears the stored one. As the load normalizes the mode and clamps the opacity,
// the corrected values are written back too.
Result<void> store_cockpit_position(const std::string& data_dir, std::optional<CockpitPosition> position) {
    auto loaded = load_cockpit_prefs_file(data_dir);
    // A file that fails to load does not block the store: it is replaced by defaults plus the new
    // position, and its other settings are lost.
    CockpitPrefs prefs = loaded ? std::move(*loaded) : CockpitPrefs{};
    prefs.position = position;
    return save_cockpit_prefs_file(data_dir, prefs);
}

Result<void> store_halo_position(const std::string& data_dir, CockpitPosition position) {
    auto loaded = load_halo_prefs_file(data_dir);
    // The halo_prefs_default() fallback applies only when the load fails; an absent file loads
    // successfully as HaloPrefs{}.
    HaloPrefs prefs = loaded ? std::move(*loaded) : halo_prefs_default();
    prefs.position = position;
    return save_halo_prefs_file(data_dir, prefs);
}

// Leaves the stored position alone, just as store_halo_position leaves the size, so moving and
// resizing can be saved separately.
Result<void> store_halo_size(const std::string& data_dir, HaloSize size) {
    auto loaded = load_halo_prefs_file(data_dir);
    HaloPrefs prefs = loaded ? std::move(*loaded) : halo_prefs_default();
    prefs.size = size;
    return save_halo_prefs_file(data_dir, prefs);
}

Result<void> store_ghost_position(const std::string& data_dir, CockpitPosition position) {
    auto loaded = load_ghost_prefs_file(data_dir);
    // A failed load starts again from GhostPrefs{}, the same value an absent file gives.
    GhostPrefs prefs = loaded ? std::move(*loaded) : GhostPrefs{};
    prefs.position = position;
    return save_ghost_prefs_file(data_dir, prefs);
}

}  // namespace vexa::prefs
