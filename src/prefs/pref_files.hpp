// The per-surface preference files of the cockpit, the HALO overlay and the
// Ghost readout, directly in the application data folder. Nothing is cached:
// every load reads the file afresh, every save replaces it whole. A file that
// cannot even be examined counts as absent and gives the record's default;
// a file that exists but cannot be read or parsed is an error, so callers
// that merge decide themselves whether to fall back to the default.
//
// Saves write the indented form atomically (temporary sibling, flush,
// rename): an interrupted save leaves the old file, never a shortened one that
// the merging writers would then replace with defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "prefs/records.hpp"
#include "support/result.hpp"

namespace vexa::prefs {

inline constexpr std::string_view kCockpitPrefsFile = "cockpit_prefs.json";
inline constexpr std::string_view kHaloPrefsFile = "halo_prefs.json";
inline constexpr std::string_view kGhostPrefsFile = "ghost_prefs.json";

// Opacity is kept within what the cockpit can still be seen at.
inline constexpr double kMinCockpitOpacity = 0.4;
inline constexpr double kMaxCockpitOpacity = 1.0;
double clamp_cockpit_opacity(double opacity);

// "<data_dir>/<name>".
std::string data_file_path(const std::string& data_dir, std::string_view name);

// The file's text, or nothing when its metadata cannot be read (missing,
// unreachable, no access). A read failure, also text that is not UTF-8, is
// an error.
Result<std::optional<std::string>> read_data_file(const std::string& data_dir, std::string_view name);
// Replaces the file atomically with bytes, or leaves it untouched (no write,
// no flush) when it already holds exactly those bytes.
Result<void> write_data_file(const std::string& data_dir, std::string_view name, const std::string& bytes);

// currentMode comes back normalised and opacity clamped.
Result<CockpitPrefs> load_cockpit_prefs_file(const std::string& data_dir);
Result<void> save_cockpit_prefs_file(const std::string& data_dir, const CockpitPrefs& prefs);
Result<HaloPrefs> load_halo_prefs_file(const std::string& data_dir);
Result<void> save_halo_prefs_file(const std::string& data_dir, const HaloPrefs& prefs);
Result<GhostPrefs> load_ghost_prefs_file(const std::string& data_dir);
Result<void> save_ghost_prefs_file(const std::string& data_dir, const GhostPrefs& prefs);

// Read-change-write helpers for the window handlers: a record that cannot be
// loaded is replaced by its default plus the new value.
Result<void> store_cockpit_position(const std::string& data_dir, std::optional<CockpitPosition> position);
Result<void> store_halo_position(const std::string& data_dir, CockpitPosition position);
Result<void> store_halo_size(const std::string& data_dir, HaloSize size);
Result<void> store_ghost_position(const std::string& data_dir, CockpitPosition position);

}  // namespace vexa::prefs
