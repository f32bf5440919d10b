/*
 * Defines the default settings, turns the JSON body of a write into a checked SettingsPatch and
 * merges such a patch into a record. The parser copies only the keys it knows and finds in the
 * body, and the first bad value refuses the whole body, so no partial patch gets out.
 * merge_settings relies on the shapes checked there, above all that map values are objects. Stored
 * values are later laid over the defaults, so the defaults also decide which keys exist.
 */
#include "settings/settings_record.hpp"

#include <cmath>

#include "support/ascii.hpp"
#include "vault/credential_check.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

// Lengths here count bytes, not characters, and a value of exactly the maximum length passes.
constexpr std::size_t kMaxIdLength = 256;
constexpr std::size_t kMaxKeyLength = 4096;
constexpr std::size_t kMaxTemplateLength = 64 * 1024;

// Each list drives one loop of the parser. A key added to a list also needs an entry in
// settings_defaults, because read_stored_keys skips stored names that the defaults lack.
const char* const kBooleanKeys[] = {"budget_enforcement_enabled", "kill_switch_active",
                                    "assistant_include_in_monitored_stats", "assistant_enforce_monitored_limits",
                                    "background_monitoring"};
const char* const kAmountKeys[] = {"budget_limit", "warning_limit"};
// Used by the parser and by is_flag_map_key, so a key added here is also merged entry by entry.
const char* const kFlagMapKeys[] = {"provider_killswitches", "model_killswitches", "project_killswitches"};
const char* const kRecordingMembers[] = {"enabled", "frontier_enabled", "api_enabled"};

// Ids with outer whitespace are refused, not trimmed, so an accepted id is stored exactly as sent.
// The empty test comes first because front() and back() need at least one character.
bool good_id(const std::string& id) {
    return !id.empty() && id.size() <= kMaxIdLength && !is_ascii_whitespace(id.front()) &&
           !is_ascii_whitespace(id.back());
}

std::string trimmed(const std::string& s) { return std::string(trim_ascii_whitespace(s)); }

Unexpected bad(const std::string& message) { return fail(ErrorKind::InvalidInput, message); }

// Unlike other ids, provider names are normalised: " ABC " becomes "abc". After that good_id can
// fail only on length or emptiness, and the limit of 64 is the tighter one.
Result<std::string> provider_id(const std::string& raw, const char* key) {
    std::string id = ascii_lowercase(trim_ascii_whitespace(raw));
    if (!good_id(id) || id.size() > 64) return bad(std::string(key) + " names a provider that is empty or too long.");
    return id;
}

// Trims before measuring. An empty result is valid and skips the credential checks, since it asks
// for the stored key to be removed; a value of spaces alone does the same.
Result<std::string> key_text(const Json& v, const char* key) {
    if (!v.is_string()) return bad(std::string(key) + " values must be text.");
    std::string k = trimmed(v.get<std::string>());
    if (k.size() > kMaxKeyLength) return bad(std::string(key) + " value is too long.");
    // Stored keys travel in request headers: the credential checks apply.
    if (!k.empty())
        if (auto refusal = secret_refusal(k)) return bad(*refusal);
    return k;
}

}  // namespace

// Built on the first call and then shared by reference, so callers copy it before changing
// anything.
const Json& settings_defaults() {
    static const Json defaults = {
        {"budget_limit", 0},
        {"warning_limit", 0},
        {"budget_enforcement_enabled", false},
        {"kill_switch_active", false},
        {"ghost_handoff_prompt_template", ""},
        {"assistant_include_in_monitored_stats", true},
        {"assistant_enforce_monitored_limits", false},
        {"warning_notifications", {{"in_app", true}, {"channels", Json::object()}}},
        {"background_recording", {{"enabled", true}, {"frontier_enabled", true}, {"api_enabled", true}}},
        {"background_monitoring", false},
        {"enforced_limits_v1", Json::object()},
        {"provider_killswitches", Json::object()},
        {"model_killswitches", Json::object()},
        {"project_killswitches", Json::object()},
    };
    return defaults;
}

bool is_flag_map_key(const std::string& key) {
    for (const char* k : kFlagMapKeys)
        if (key == k) return true;
    return false;
}

// Goes by the keys named, not by whether their values differ: resending the stored limits still
// runs the policy and revision checks.
bool SettingsPatch::touches_limits() const {
    return values.contains("enforced_limits_v1") || values.contains("budget_limit") ||
           values.contains("warning_limit") || values.contains("budget_enforcement_enabled");
}

// Each key is tested with contains first, because indexing a const JSON object with a missing key
// is undefined. A body that is not an object contains no keys and gives an empty patch.
Result<SettingsPatch> parse_settings_patch(const Json& body) {
    SettingsPatch p;
    for (const char* key : kBooleanKeys) {
        if (!body.contains(key)) continue;
        if (!body[key].is_boolean()) return bad(std::string(key) + " must be true or false.");
        p.values[key] = body[key];
    }
    for (const char* key : kAmountKeys) {
        if (!body.contains(key)) continue;
        const Json& v = body[key];
        // The type test must come first, as get<double> throws on anything but a number. Zero is
        // accepted.
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0)
            return bad(std::string(key) + " must be a finite nonnegative number.");
        // The JSON value itself is kept, so a whole number stays a whole number.
        p.values[key] = v;
    }
    if (body.contains("ghost_handoff_prompt_template")) {
        const Json& v = body["ghost_handoff_prompt_template"];
        if (!v.is_string()) return bad("ghost_handoff_prompt_template must be text.");
        if (v.get_ref<const std::string&>().size() > kMaxTemplateLength)
            return bad("ghost_handoff_prompt_template is too long.");
        p.values["ghost_handoff_prompt_template"] = v;
    }
    if (body.contains("warning_notifications")) {
        if (!body["warning_notifications"].is_object()) return bad("warning_notifications must be an object.");
        // Only the outer shape is checked here; the contents are left to the check registered for
        // this key, which apply runs.
        p.values["warning_notifications"] = body["warning_notifications"];
    }
    if (body.contains("enforced_limits_v1")) {
        if (!body["enforced_limits_v1"].is_object()) return bad("enforced_limits_v1 must be an object.");
        // The policy inside is judged later, by fold_limits, which can compare it with the stored
        // one.
        p.values["enforced_limits_v1"] = body["enforced_limits_v1"];
    }
    if (body.contains("background_recording")) {
        const Json& v = body["background_recording"];
        if (!v.is_object()) return bad("background_recording must be an object.");
        // Rebuilt from the known members, so others are dropped. An empty result is still a valid
        // patch and changes nothing when merged.
        Json kept = Json::object();
        for (const char* member : kRecordingMembers) {
            if (!v.contains(member)) continue;
            if (!v[member].is_boolean())
                return bad(std::string("background_recording.") + member + " must be true or false.");
            kept[member] = v[member];
        }
        p.values["background_recording"] = kept;
    }
    for (const char* key : kFlagMapKeys) {
        if (!body.contains(key)) continue;
        const Json& map = body[key];
        if (!map.is_object()) return bad(std::string(key) + " must be an object of true/false values.");
        for (const auto& [id, flag] : map.items()) {
            if (!good_id(id)) return bad(std::string(key) + " ids must be nonempty and trimmed.");
            if (!flag.is_boolean()) return bad(std::string(key) + " values must be true or false.");
        }
        p.values[key] = map;
    }
    if (body.contains("api_keys")) {
        const Json& map = body["api_keys"];
        if (!map.is_object()) return bad("api_keys must be an object.");
        for (const auto& [provider, key] : map.items()) {
            VEXA_ASSIGN_OR_RETURN(std::string id, provider_id(provider, "api_keys"));
            VEXA_ASSIGN_OR_RETURN(std::string k, key_text(key, "api_keys"));
            // Two spellings of one provider, such as "ABC" and "abc", land on the same id, and the
            // one visited last wins.
            p.api_keys[id] = k;
        }
    }
    if (body.contains("project_api_keys")) {
        const Json& map = body["project_api_keys"];
        if (!map.is_object()) return bad("project_api_keys must be an object.");
        for (const auto& [project, providers] : map.items()) {
            if (!good_id(project)) return bad("project_api_keys project names must be nonempty and trimmed.");
            if (!providers.is_object()) return bad("project_api_keys entries must be objects.");
            for (const auto& [provider, key] : providers.items()) {
                VEXA_ASSIGN_OR_RETURN(std::string id, provider_id(provider, "project_api_keys"));
                VEXA_ASSIGN_OR_RETURN(std::string k, key_text(key, "project_api_keys"));
                // The project name is kept as sent while the provider is normalised, so projects
                // differing only in letter case stay separate.
                p.project_api_keys[{project, id}] = k;
            }
        }
    }
    // Null counts as not sent, so the write goes ahead without a revision check.
    if (body.contains("expected_limits_revision") && !body["expected_limits_revision"].is_null()) {
        if (!body["expected_limits_revision"].is_string()) return bad("expected_limits_revision must be text.");
        p.expected_limits_revision = body["expected_limits_revision"].get<std::string>();
    }
    if (body.contains("pin") && !body["pin"].is_null()) {
        if (!body["pin"].is_string()) return bad("pin must be text.");
        // Passed on exactly as sent; the PIN guard judges its format.
        p.pin = body["pin"].get<std::string>();
    }
    return p;
}

// With {"a": true} stored, a flag map patch of {"b": true} gives both entries. Merging can set an
// entry to false but cannot remove it.
Json merge_settings(const Json& current, const Json& values) {
    Json out = current;
    for (const auto& [key, value] : values.items()) {
        if (is_flag_map_key(key) || key == "background_recording") {
            // A stored value of another type, such as a number, would make the indexing below
            // throw.
            if (!out[key].is_object()) out[key] = Json::object();
            for (const auto& [id, v] : value.items()) out[key][id] = v;
        } else {
            // Replaced whole: a member left out of the new value is lost.
            out[key] = value;
        }
    }
    return out;
}

}  // namespace vexa::service
