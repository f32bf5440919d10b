// JSON forms of the preference records. Readers take a record in object form
// or, where it has one, array form (element i is field i in declared order);
// writers always give the object form with keys in declared order, compact
// for replies and events, indented for the files. A read returns the whole
// record or one error whose text is fit to show a page: it names what was
// found and what was expected, never quotes text content, and for records
// with required fields uses the fixed "struct X" / "struct X with N
// elements" expectations.
#pragma once

#include <string>
#include <string_view>

#include "prefs/json_text.hpp"
#include "prefs/records.hpp"
#include "support/result.hpp"

namespace vexa::prefs {

enum class Layout { Compact, Indented };

// Readers of a command argument's parsed value.
Result<CockpitPrefs> read_cockpit_prefs(const Json& value);
Result<CockpitPrefsPayload> read_cockpit_prefs_payload(const Json& value);
Result<CockpitProjectScope> read_cockpit_project_scope(const Json& value);
Result<HaloPrefs> read_halo_prefs(const Json& value);
Result<GhostPrefs> read_ghost_prefs(const Json& value);

// Readers of a whole file's text: one value, only white space around it; a
// known key repeated in one object is refused, a repeated unknown key of a
// GhostPrefs keeps its later value.
Result<CockpitPrefs> parse_cockpit_prefs_text(std::string_view text);
Result<HaloPrefs> parse_halo_prefs_text(std::string_view text);
Result<GhostPrefs> parse_ghost_prefs_text(std::string_view text);
Result<CockpitProjectScope> parse_cockpit_project_scope_text(std::string_view text);

// Object forms. Optional fields that are none are null, except a none
// gaugeBinding, which is left out.
OrderedJson to_json(const CockpitPosition& value);
OrderedJson to_json(const CockpitPrefs& value);
OrderedJson to_json(const CockpitProjectScope& value);
OrderedJson to_json(const HaloSize& value);
OrderedJson to_json(const HaloGaugeSlot& value);
OrderedJson to_json(const HaloPrefs& value);
OrderedJson to_json(const GhostSize& value);
OrderedJson to_json(const GhostPrefs& value);

std::string serialize_cockpit_prefs(const CockpitPrefs& value, Layout layout = Layout::Compact);
std::string serialize_halo_prefs(const HaloPrefs& value, Layout layout = Layout::Compact);
std::string serialize_ghost_prefs(const GhostPrefs& value, Layout layout = Layout::Compact);
std::string serialize_cockpit_project_scope(const CockpitProjectScope& value, Layout layout = Layout::Compact);

// Event payloads, compact: {"prefs": <object>} and {"scope": <scope>}.
std::string serialize_display_prefs_changed_payload(const Json& display_prefs);
std::string serialize_project_scope_changed_payload(const CockpitProjectScope& scope);

}  // namespace vexa::prefs
