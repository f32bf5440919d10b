/*
 * Flattens a policy and a counter snapshot into one JSON object, using just its two arguments and
 * keeping no state. The mode appears as a fixed word, a label and two flags derived from it; times
 * become ISO text. What has not happened yet, such as a first reroute, is written as null.
 */
#include "metering/flight_status.hpp"

#include "stats/row_sums.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

const char* mode_word(FlightMode mode) {
    switch (mode) {
        case FlightMode::Observe: return "observe";
        case FlightMode::Reroute: return "reroute_same_provider_model";
        case FlightMode::Block: break;
    }
    return "block";  // an unknown stored mode blocks, so it reads as block
}

Json time_or_null(const std::optional<std::int64_t>& ms) { return ms ? Json(iso_utc_ms(*ms)) : Json(nullptr); }

}  // namespace

Json flight_rules_status(const FlightRules& rules, const FlightCounts& counts) {
    // Starts as an object because a default Json is null: with no provider fallbacks the member
    // reads {}.
    Json fallbacks = Json::object();
    for (const auto& [provider, model] : rules.provider_fallback_models) fallbacks[provider] = model;
    const auto configured = static_cast<std::int64_t>(rules.provider_fallback_models.size());
    // Armed needs both parts: Reroute with 0 providers and an empty fallback_model gives false,
    // and so does Observe with 2 providers.
    return {
        {"observe_override", rules.mode == FlightMode::Observe},
        {"action_mode", mode_word(rules.mode)},
        {"mode_label", flight_mode_label(rules.mode)},
        {"fallback_model", rules.fallback_model},
        {"provider_fallback_models", std::move(fallbacks)},
        {"configured_reroute_providers", configured},
        // Armed: a reroute would have a model to go to.
        {"reroute_armed", rules.mode == FlightMode::Reroute && (configured > 0 || !rules.fallback_model.empty())},
        {"total_observed", counts.observed},
        {"last_observed_at", time_or_null(counts.last_observed_ms)},
        {"total_reroute_executed", counts.reroute_executed},
        {"total_reroute_failed", counts.reroute_failed},
        {"last_reroute_at", time_or_null(counts.last_reroute_ms)},
        {"last_reroute_status", counts.last_reroute_status.empty() ? Json(nullptr) : Json(counts.last_reroute_status)}};
}

}  // namespace vexa::service
