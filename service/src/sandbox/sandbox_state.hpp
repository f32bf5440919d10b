// The sandbox demonstration's scenario state, kept only in sandbox rows,
// answered with the sandbox settings as {state, settings}. A reset starts
// the demonstration over: its scenario (from a preset), its settings and its
// credential store.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "storage/database.hpp"

namespace vexa::service {

class SettingsService;

enum class SandboxPreset { ShowcaseBaseline, Empty };
// "showcase_baseline" or "empty".
std::optional<SandboxPreset> parse_sandbox_preset(std::string_view word);

// A stored state that no longer parses is answered as null.
Result<nlohmann::json> sandbox_state(Database& db, SettingsService& settings);
// Stores the state object whole, then answers as sandbox_state.
Result<nlohmann::json> store_sandbox_state(Database& db, SettingsService& settings, const nlohmann::json& state);
Result<nlohmann::json> reset_sandbox(Database& db, SettingsService& settings, SandboxPreset preset);

}  // namespace vexa::service
