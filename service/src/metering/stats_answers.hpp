// The statistics answers of an app mode: the stats record, the provider map,
// the burn rate, the daily spending, the web limits, the usage series and
// the runway. Each reads the store in one transaction of its own, at the
// service clock's now taken inside it, and adds what lives in memory: the
// flight rules' counters and the browser tabs the extension reports.
//
// StatsSource::Live (the default) reads the proxied request rows; Frontier
// is the browser-page source: the stats record and the web limits come from
// the reported tabs (live mode only), the other answers have the same shapes
// with nothing observed.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "stats/stats_views.hpp"
#include "support/result.hpp"

namespace vexa::service {

struct MeteringRuntime;

enum class StatsSource { Live, Frontier };

// The live stats record's text for an answer on the server's I/O thread:
// null unless it is kept for the store as it is now and the store is free.
std::shared_ptr<const std::string> kept_stats_text(MeteringRuntime& rt, AppMode mode);
// The stats record's text, the live one rebuilt when it no longer holds.
Result<std::shared_ptr<const std::string>> stats_text(MeteringRuntime& rt, AppMode mode, StatsSource source);

Result<nlohmann::json> provider_stats(MeteringRuntime& rt, AppMode mode, StatsSource source);
Result<nlohmann::json> burn_rate_stats(MeteringRuntime& rt, AppMode mode, StatsSource source);
// The last 30 days.
Result<nlohmann::json> spending_stats(MeteringRuntime& rt, AppMode mode, StatsSource source);
// Built from the tab reports in memory alone, for any source.
nlohmann::json web_limits_stats(MeteringRuntime& rt, AppMode mode);
Result<nlohmann::json> usage_series_stats(MeteringRuntime& rt, AppMode mode, StatsSource source,
                                          const SeriesQuery& query);
// Per provider from its stored plan and unexpired one-off credits; the same
// for either source.
Result<nlohmann::json> runway_stats(MeteringRuntime& rt, AppMode mode);

}  // namespace vexa::service
