// The typed shapes in which the shell keeps the state of its windows: the
// cockpit (with its position), the payload of a cockpit save, the project
// scope, the HALO overlay and the Ghost readout. Plain values; the JSON forms
// are in record_json.hpp. Default member values are the values a reader
// gives an absent key, so a value-initialised record is the one used when
// its file is absent.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "prefs/json_text.hpp"

namespace vexa::prefs {

// A window's top-left corner in logical pixels.
struct CockpitPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const CockpitPosition&) const = default;
};

struct CockpitPrefs {
    bool expanded = false;
    double opacity = 0.94;
    bool pinned = true;
    std::string current_mode = "live";
    std::optional<CockpitPosition> position;
    bool operator==(const CockpitPrefs&) const = default;
};

// What the cockpit page may change of CockpitPrefs; all three required.
struct CockpitPrefsPayload {
    bool expanded = false;
    double opacity = 0.0;
    bool pinned = false;
    bool operator==(const CockpitPrefsPayload&) const = default;
};

// Texts chosen by the pages, stored and returned unchanged.
struct CockpitProjectScope {
    std::optional<std::string> mode;
    std::optional<std::string> project_name;
    std::optional<std::string> app_mode;
    bool operator==(const CockpitProjectScope&) const = default;
};

// Logical pixels, unrounded.
struct HaloSize {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const HaloSize&) const = default;
};

struct HaloGaugeSlot {
    std::string family;
    std::string option;
    bool operator==(const HaloGaugeSlot&) const = default;
};

// gauge_count and gauges.size() are independent on purpose: the page owns
// their meaning.
struct HaloPrefs {
    std::uint8_t gauge_count = 1;
    std::vector<HaloGaugeSlot> gauges{HaloGaugeSlot{"global", "budgetPressure"}};
    std::optional<std::string> gauge_binding;
    std::optional<CockpitPosition> position;
    std::optional<HaloSize> size;
    bool operator==(const HaloPrefs&) const = default;
};

HaloPrefs halo_prefs_default();

struct GhostSize {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const GhostSize&) const = default;
};

// `extra` keeps every other key the page stored, in byte order of the key.
struct GhostPrefs {
    std::optional<CockpitPosition> position;
    std::optional<GhostSize> size;
    std::optional<std::vector<std::string>> visible_lines;
    std::map<std::string, Json> extra;
    bool operator==(const GhostPrefs&) const = default;
};

}  // namespace vexa::prefs
