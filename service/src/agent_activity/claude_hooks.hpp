// The hook entries (and the status line) the monitor keeps in a Claude Code
// settings file, as pure JSON edits. Our entries are recognised by the marker argument in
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
    std::string usage_file;    // where the status line records the usage windows (the service reads it)
};

std::string hook_command(const HookSetup& setup, Preset preset);
// The statusLine command: vexa-agent-hook reading Claude Code's status
// line input and recording its rate-limit windows in the usage file.
std::string status_line_command(const HookSetup& setup);
bool is_our_command(const std::string& command);

// Whether a statusLine is present that is not ours (then it is kept, and
// ours is not added).
bool has_other_status_line(const SettingsJson& settings);
// Adds our statusLine when the settings have none.
SettingsJson with_our_status_line(SettingsJson settings, const HookSetup& setup);

// False when the value is not a settings object this module can edit
// safely (not an object, or "hooks" shaped unlike Claude Code's).
bool editable_settings(const SettingsJson& settings);

SettingsJson with_our_hooks(SettingsJson settings, const HookSetup& setup, Preset preset);
// Takes out our entries only (hooks and our statusLine); a group left empty
// by that goes too.
SettingsJson without_our_hooks(SettingsJson settings);

// connected, incomplete (some events lack our hook), outdated (our hooks
// with another command) or missing (none of ours).
std::string hook_state(const SettingsJson& settings, const HookSetup& setup, Preset preset);

// The text a settings file is written as.
std::string settings_text(const SettingsJson& settings);

}  // namespace vexa::agent_activity
