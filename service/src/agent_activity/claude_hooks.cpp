/*
 * Edits settings held as JSON values and touches no files itself. The two command builders write
 * the marker, is_our_command finds it again, and adding, removing and judging entries all rest on
 * that match. Adding hooks starts by removing ours, the status line included, so
 * with_our_status_line has to run after with_our_hooks. Callers should ask editable_settings
 * before with_our_hooks, which relies on the shapes it checks.
 */
#include "agent_activity/claude_hooks.hpp"

#include <array>

#include "agent_activity/text_rules.hpp"

namespace vexa::agent_activity {

namespace {

// The events the monitor records, for every preset (the preset changes
// what the hook says at session start, not which events it hears).
constexpr std::array<const char*, 5> kEvents = {"SessionStart", "UserPromptSubmit", "Stop", "Notification",
                                                "SessionEnd"};

// Serves hook entries and the statusLine value alike, since both keep their command under the same
// key.
bool ours(const SettingsJson& hook) {
    return hook.is_object() && hook.contains("command") && hook["command"].is_string() &&
           is_our_command(hook["command"].get<std::string>());
}

}  // namespace

std::optional<Preset> parse_preset(const std::string& word) {
    if (word == "recommended") return Preset::Recommended;
    if (word == "minimal") return Preset::Minimal;
    if (word == "detailed") return Preset::Detailed;
    return std::nullopt;
}

const char* preset_word(Preset preset) {
    switch (preset) {
        case Preset::Minimal: return "minimal";
        case Preset::Detailed: return "detailed";
        case Preset::Recommended: break;
    }
    return "recommended";
}

// The marker must be followed by another argument, because is_our_command looks for a space on
// both sides of it.
std::string hook_command(const HookSetup& setup, Preset preset) {
    return shell_quote(setup.hook_program) + " event --marker " + kHookMarker + " --inbox " + shell_quote(setup.inbox) +
           " --preset " + preset_word(preset);
}

std::string status_line_command(const HookSetup& setup) {
    return shell_quote(setup.hook_program) + " statusline --marker " + kHookMarker + " --usage-file " +
           shell_quote(setup.usage_file);
}

bool has_other_status_line(const SettingsJson& s) {
    return s.is_object() && s.contains("statusLine") && !ours(s["statusLine"]);
}

// An existing statusLine is left as it is, even one of ours with an older command; replacing that
// takes without_our_hooks first.
SettingsJson with_our_status_line(SettingsJson s, const HookSetup& setup) {
    if (!s.is_object()) s = SettingsJson::object();
    if (s.contains("statusLine")) return s;
    // Padding 0: the line is drawn at the edge like Claude Code's own.
    s["statusLine"] = SettingsJson{{"type", "command"}, {"command", status_line_command(setup)}, {"padding", 0}};
    return s;
}

// The closing space makes the match exact: a marker of vexa-monitor-v10 is not taken for
// vexa-monitor-v1.
bool is_our_command(const std::string& command) {
    return command.find(std::string(" --marker ") + kHookMarker + " ") != std::string::npos;
}

// A missing "hooks" is fine, and so is a group without its own "hooks" list.
bool editable_settings(const SettingsJson& s) {
    if (!s.is_object()) return false;
    if (!s.contains("hooks")) return true;
    const auto& hooks = s["hooks"];
    if (!hooks.is_object()) return false;
    for (const auto& [event, groups] : hooks.items()) {
        if (!groups.is_array()) return false;
        for (const auto& g : groups)
            if (!g.is_object() || (g.contains("hooks") && !g["hooks"].is_array())) return false;
    }
    return true;
}

SettingsJson without_our_hooks(SettingsJson s) {
    if (s.is_object() && s.contains("statusLine") && ours(s["statusLine"])) s.erase("statusLine");
    if (!s.is_object() || !s.contains("hooks") || !s["hooks"].is_object()) return s;
    auto& hooks = s["hooks"];
    SettingsJson kept_events = SettingsJson::object();
    for (auto& [event, groups] : hooks.items()) {
        // Shapes this code does not know are passed through untouched, here and for groups below.
        if (!groups.is_array()) {
            kept_events[event] = groups;
            continue;
        }
        SettingsJson kept_groups = SettingsJson::array();
        for (auto& g : groups) {
            if (!g.is_object() || !g.contains("hooks") || !g["hooks"].is_array()) {
                kept_groups.push_back(g);
                continue;
            }
            SettingsJson kept = SettingsJson::array();
            bool had_ours = false;
            for (auto& h : g["hooks"]) {
                if (ours(h)) had_ours = true;
                else kept.push_back(h);
            }
            // A group goes only if removing ours emptied it; one that was already empty stays.
            if (had_ours && kept.empty()) continue;
            g["hooks"] = kept;
            kept_groups.push_back(g);
        }
        // An event list the operator had stays even when empty; one that only
        // held our entries goes.
        if (!kept_groups.empty() || groups.empty()) kept_events[event] = kept_groups;
    }
    // The name hooks refers into s, so it must not be used after this erase.
    if (kept_events.empty()) s.erase("hooks");
    else hooks = kept_events;
    return s;
}

SettingsJson with_our_hooks(SettingsJson s, const HookSetup& setup, Preset preset) {
    // Removing first means that connecting again, perhaps with another preset, leaves one entry of
    // ours per event instead of two.
    s = without_our_hooks(std::move(s));
    if (!s.is_object()) s = SettingsJson::object();
    if (!s.contains("hooks")) s["hooks"] = SettingsJson::object();
    const std::string command = hook_command(setup, preset);
    for (const char* event : kEvents) {
        // Indexing creates a missing event as null, which the next line turns into an array. Our
        // group is appended, so the operator's groups keep their places.
        auto& groups = s["hooks"][event];
        if (!groups.is_array()) groups = SettingsJson::array();
        SettingsJson hook = {{"type", "command"}, {"command", command}, {"timeout", 5}};
        groups.push_back(SettingsJson{{"hooks", SettingsJson::array({hook})}});
    }
    return s;
}

// Counts events, not entries, so duplicates in one event count once. With our hook in all five
// events but the expected command in four, the result is outdated; with it in only four, it is
// incomplete whatever the commands say. The status line and the timeout are not compared.
std::string hook_state(const SettingsJson& s, const HookSetup& setup, Preset preset) {
    if (!s.is_object() || !s.contains("hooks") || !s["hooks"].is_object()) return "missing";
    const std::string expected = hook_command(setup, preset);
    std::size_t with_ours = 0, exact = 0;
    for (const char* event : kEvents) {
        if (!s["hooks"].contains(event) || !s["hooks"][event].is_array()) continue;
        bool found = false, matches = false;
        for (const auto& g : s["hooks"][event]) {
            if (!g.is_object() || !g.contains("hooks") || !g["hooks"].is_array()) continue;
            for (const auto& h : g["hooks"]) {
                if (!ours(h)) continue;
                found = true;
                if (h["command"] == expected) matches = true;
            }
        }
        with_ours += found;
        exact += matches;
    }
    if (with_ours == 0) return "missing";
    if (with_ours < kEvents.size()) return "incomplete";
    if (exact < kEvents.size()) return "outdated";
    return "connected";
}

// The operator's own spacing is not carried over, but the key order is.
std::string settings_text(const SettingsJson& s) { return s.dump(2) + "\n"; }

}  // namespace vexa::agent_activity
