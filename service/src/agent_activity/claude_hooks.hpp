// The hook entries the monitor keeps in a Claude Code settings file, as
// pure JSON edits. Our entries are recognised by the marker argument in
// their command; everything else (the operator's keys, hooks and their
// order) is kept as it was. Paths in commands are POSIX single-quoted.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vexa::agent_activity {

using SettingsJson = nlohmann::ordered_json;

enum class Preset { Recommended, Minimal, Detailed };
std::optional<Preset> parse_preset(const std::string& word);
const char* preset_word(Preset preset);

inline constexpr const char* kHookMarker = "vexa-monitor-v1";

struct HookSetup {
    std::string hook_program;  // absolute path of vexa-agent-hook
    std::string inbox;         // absolute inbox folder
};

std::string hook_command(const HookSetup& setup, Preset preset);
bool is_our_command(const std::string& command);

// False when the value is not a settings object this module can edit
// safely (not an object, or "hooks" shaped unlike Claude Code's).
bool editable_settings(const SettingsJson& settings);

SettingsJson with_our_hooks(SettingsJson settings, const HookSetup& setup, Preset preset);
// Takes out our entries only; a group left empty by that goes too.
SettingsJson without_our_hooks(SettingsJson settings);

// connected, incomplete (some events lack our hook), outdated (our hooks
// with another command) or missing (none of ours).
std::string hook_state(const SettingsJson& settings, const HookSetup& setup, Preset preset);

// The text a settings file is written as.
std::string settings_text(const SettingsJson& settings);

}  // namespace vexa::agent_activity
