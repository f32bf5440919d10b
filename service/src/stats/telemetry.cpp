/*
 * Reduces per-method row counts to one provenance word and, separately, to a JSON breakdown.
 */
#include "stats/telemetry.hpp"

namespace vexa::service {

std::optional<std::string> telemetry_provenance(const CaptureCounts& c) {
    // Counts methods present, not rows: 3 proxy rows and 1 assistant row give 2, so "api_mixed".
    int methods = (c.proxy_request > 0) + (c.polling_admin > 0) + (c.assistant_cloud > 0) + (c.legacy_unknown > 0);
    if (methods > 1) return "api_mixed";
    if (c.proxy_request > 0) return "api_proxy";
    if (c.polling_admin > 0) return "api_polling";
    if (c.legacy_unknown > 0) return "api_legacy";
    return std::nullopt;
}

nlohmann::json capture_methods_json(const CaptureCounts& c) {
    // Methods with zero rows keep their key, with stored_requests 0.
    return {{"proxy_request", {{"stored_requests", c.proxy_request}}},
            {"polling_admin", {{"stored_requests", c.polling_admin}}},
            {"assistant_cloud", {{"stored_requests", c.assistant_cloud}}},
            {"legacy_unknown", {{"stored_requests", c.legacy_unknown}}}};
}

}  // namespace vexa::service
