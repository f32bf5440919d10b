// How each assistant cloud provider is authorised in one app mode, read from
// the mode's vault and (for Vertex) the device's Application Default
// Credentials without calling out: provider id -> {mode, status, configured,
// missing_config, diagnostic, key_source, ...}. Google's entry names its
// backend default route and lists both routes under "routes".
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "assistant/google_adc.hpp"
#include "core/app_mode.hpp"

namespace vexa::service::assistant {

struct CustomEndpointState {
    bool configured = false;
    bool key_present = false;
};

// The cloud providers the assistant calls with a vault key.
inline constexpr const char* kKeyedProviders[] = {"openai", "anthropic", "google", "openrouter"};
inline constexpr const char* kCustomProvider = "custom_openai";

// keyed: provider -> masked key of the mode's usable vault credential.
nlohmann::json provider_auth_map(AppMode mode, const std::map<std::string, std::string>& keyed,
                                 const VertexSetup& vertex, const CustomEndpointState& custom);

// The Vertex route's entry alone (also what a refused Vertex call reports).
nlohmann::json vertex_entry(AppMode mode, const VertexSetup& vertex);

}  // namespace vexa::service::assistant
