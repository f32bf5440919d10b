// The "flight_rules" object of GET /stats: a mode's stored flight-rules
// policy as the proxy reads it, and what the rules did to live traffic
// since the service started.
#pragma once

#include <nlohmann/json.hpp>

#include "limits/flight_rules.hpp"
#include "metering/flight_counters.hpp"

namespace vexa::service {

nlohmann::json flight_rules_status(const FlightRules& rules, const FlightCounts& counts);

}  // namespace vexa::service
