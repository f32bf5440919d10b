// Flight rules: what the capture proxy does with a request an enforced limit
// would refuse (settings path enforced_limits_v1 -> flight_rules). "block"
// keeps the standard refusal, "observe" lets it through and notes it, and
// "reroute_same_provider_model" sends it once to the provider's fallback
// model. The stored policy is read the way the pages read it: a missing or
// odd policy is the standard blocking one.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "limits/policy_check.hpp"

namespace vexa::service {

class PriceTable;

enum class FlightMode { Block, Observe, Reroute };

struct FlightRules {
    FlightMode mode = FlightMode::Block;
    std::string action_mode = "block";  // as stored, trimmed and lower-cased ("" reads as "block")
    std::string fallback_model;         // the legacy global fallback, trimmed
    std::map<std::string, std::string> provider_fallback_models;  // provider key -> model id, neither empty
};

// The policy of a settings record (its enforced_limits_v1 -> flight_rules).
FlightRules normalize_flight_rules(const nlohmann::json& settings);

// The model a request of `provider` is rerouted to, "" when none: the
// provider's own fallback, else the legacy global one where the catalog
// lists it under that provider.
std::string reroute_target(const FlightRules& rules, const std::string& provider, const PriceTable& prices);

// "OBSERVE ONLY", "REROUTE SAME-PROVIDER MODEL" or "STANDARD BLOCKING".
const char* flight_mode_label(FlightMode mode);

// The problems of a written flight_rules value (absent: none); paths start
// at ["flight_rules"].
Violations flight_rules_violations(const nlohmann::json& before, const nlohmann::json& after);

}  // namespace vexa::service
