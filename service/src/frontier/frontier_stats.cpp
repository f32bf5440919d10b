#include "frontier/frontier_stats.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "stats/row_sums.hpp"
#include "stats/stats_views.hpp"

namespace vexa::service {

namespace {

using Json = nlohmann::json;

// The statistics key the pages use for each chat web app.
const std::map<std::string, std::string>& provider_ids() {
    static const std::map<std::string, std::string> ids = {
        {"chatgpt", "openai"}, {"claude", "anthropic"}, {"gemini", "google"}};
    return ids;
}

std::optional<double> count_in(const Json& observation, const char* key) {
    if (!observation.is_object()) return std::nullopt;
    auto it = observation.find(key);
    if (it == observation.end() || !it->is_number()) return std::nullopt;
    double v = it->get<double>();
    return v >= 0 ? std::optional<double>(v) : std::nullopt;
}

// A sum that stays unknown (null) until some tab reports the figure.
struct Known {
    std::optional<double> total;
    void add(std::optional<double> v) {
        if (v) total = total.value_or(0) + *v;
    }
    Json json() const { return total ? Json(*total) : Json(nullptr); }
};

struct ProviderFigures {
    Known requests, tokens;
    std::int64_t last_activity_ms = 0;
};

}  // namespace

Json frontier_stats_from_tabs(const std::vector<TabRecord>& tabs) {
    std::map<std::string, ProviderFigures> by_provider;
    for (const TabRecord& tab : tabs) {
        auto id = provider_ids().find(tab.report.provider);
        if (id == provider_ids().end()) continue;
        ProviderFigures& f = by_provider[id->second];
        const TabReport& r = tab.report;
        auto turns = count_in(r.model_evidence, "turn_count");
        f.requests.add(turns ? turns : count_in(r.context_pressure, "turn_count"));
        f.tokens.add(count_in(r.context_pressure, "estimated_tokens"));
        f.last_activity_ms = std::max(f.last_activity_ms, tab.activity_ms);
    }
    if (by_provider.empty()) return frontier_stats_record();
    Json out = frontier_stats_record();
    out["available"] = true;
    out["detail"] = "Browser tabs reported by the extension.";
    Known requests, tokens;
    std::int64_t last = 0;
    Json providers = Json::object();
    for (const auto& [id, f] : by_provider) {
        providers[id] = {{"requests", f.requests.json()},
                         {"tokens", f.tokens.json()},
                         {"cost", nullptr},
                         {"last_activity", iso_utc_ms(f.last_activity_ms)}};
        requests.add(f.requests.total);
        tokens.add(f.tokens.total);
        last = std::max(last, f.last_activity_ms);
    }
    out["providers"] = std::move(providers);
    out["total_requests"] = requests.json();
    out["total_tokens"] = tokens.json();
    out["last_activity"] = iso_utc_ms(last);
    return out;
}

Json web_limits_from_tabs(const std::vector<TabRecord>& tabs) {
    Json out = web_limits_record();
    for (const TabRecord& tab : tabs) {
        if (out.contains(tab.report.provider)) out[tab.report.provider]["source"] = "extension";
    }
    return out;
}

}  // namespace vexa::service
