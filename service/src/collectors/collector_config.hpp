// Where and how often the admin polling collectors read the organisation
// usage reports ("admin_api_bases", "collector_poll_ms",
// "collector_first_poll_ms" and "collector_lookback_days" in local-sources.json).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace vexa::service {

struct CollectorConfig {
    std::map<std::string, std::string> bases = {{"openai", "https://api.openai.com"},
                                                {"anthropic", "https://api.anthropic.com"}};
    std::int64_t poll_ms = 15 * 60 * 1000;
    std::int64_t first_poll_ms = 60 * 1000;
    int lookback_days = 7;
    int max_pages = 40;
    std::chrono::milliseconds timeout{20'000};
};

}  // namespace vexa::service
