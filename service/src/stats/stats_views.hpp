// The statistics answers built from the request rows of one app mode:
// the stats record, the provider map, the burn record, the daily spending
// rows, the usage series and the runway forecasts. Every figure without
// evidence is null; sums with unknown parts say so (cost_partial, ...).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class SummaryMemo;

// With `kept`, whole ranges of summary rows are read from there when it holds them.
Result<nlohmann::json> stats_record(Tx& tx, AppMode mode, std::int64_t now_ms, SummaryMemo* kept = nullptr);
// Until when (exclusive) a stats record built at now_ms reads the same
// while the request rows stay unchanged: the first moment a stored row
// leaves one of its windows, or the second its window start is shown to
// moves on.
Result<std::int64_t> stats_record_until(Tx& tx, AppMode mode, std::int64_t now_ms);
Result<nlohmann::json> provider_map(Tx& tx, AppMode mode, std::int64_t now_ms, SummaryMemo* kept = nullptr);
Result<nlohmann::json> burn_record(Tx& tx, AppMode mode, std::int64_t now_ms, const nlohmann::json& settings,
                                   SummaryMemo* kept = nullptr);
Result<nlohmann::json> spending_days(Tx& tx, AppMode mode, std::int64_t now_ms, int days);

struct SeriesQuery {
    std::string start, end;  // local time YYYY-MM-DDTHH:MM:SS, echoed back
    std::int64_t start_ms = 0, end_ms = 0;
    bool hourly = false;
};
// The error message is the 400 detail.
Result<SeriesQuery> parse_series_query(const std::string& start, const std::string& end,
                                       const std::string& granularity);
Result<nlohmann::json> usage_series(Tx& tx, AppMode mode, const SeriesQuery& q);

// Runway per provider for the API source; plans is provider -> plan object,
// grants provider -> {active_count, active_face_value_usd} of its one-off credits.
Result<nlohmann::json> runway_payload(Tx& tx, AppMode mode, std::int64_t now_ms, const nlohmann::json& plans,
                                      const nlohmann::json& grants);

// Stats answers for a source the service does not collect (the browser
// pages' "frontier" source): the same shapes, with nothing observed.
nlohmann::json frontier_stats_record();
nlohmann::json web_limits_record();

}  // namespace vexa::service
