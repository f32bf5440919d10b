// The settings record of one app mode and the parsing of a settings write.
// Stored keys and their defaults are listed in settings_record.cpp; derived
// keys (limits_revision, kill_switch_pin_set, api_keys_masked,
// project_api_keys_masked) are added when the record is answered and are
// ignored in writes, as are keys the service does not keep.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::service {

// Every stored key with its default value.
const nlohmann::json& settings_defaults();

// Keys whose value is a map of id -> boolean, merged entry by entry.
bool is_flag_map_key(const std::string& key);

struct SettingsPatch {
    nlohmann::json values = nlohmann::json::object();  // stored keys, type-checked
    std::optional<std::string> expected_limits_revision;
    std::optional<std::string> pin;
    // provider -> key; an empty key removes the stored one.
    std::map<std::string, std::string> api_keys;
    std::map<std::pair<std::string, std::string>, std::string> project_api_keys;  // (project, provider)

    bool touches_limits() const;
};

// The error message is the 400 detail.
Result<SettingsPatch> parse_settings_patch(const nlohmann::json& body);

// current with the patch's values merged in (flag maps per entry,
// background_recording per member, everything else replaced).
nlohmann::json merge_settings(const nlohmann::json& current, const nlohmann::json& values);

}  // namespace vexa::service
