// Which capture methods the stored request rows came from, and the one word
// the pages show for that mix (the provenance). No rows, no provenance: an
// empty store is not "proxy" telemetry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vexa::service {

struct CaptureCounts {
    std::int64_t proxy_request = 0;
    std::int64_t polling_admin = 0;
    std::int64_t assistant_cloud = 0;
    std::int64_t legacy_unknown = 0;
};

// "api_mixed" when rows of more than one method exist, else the single
// method's word ("api_proxy", "api_polling", "api_legacy"); none without rows
// or for assistant rows alone, which are not API telemetry of a provider.
std::optional<std::string> telemetry_provenance(const CaptureCounts& counts);

// {proxy_request: {stored_requests}, polling_admin: ..., ...}
nlohmann::json capture_methods_json(const CaptureCounts& counts);

}  // namespace vexa::service
