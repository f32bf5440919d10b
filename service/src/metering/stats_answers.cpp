#include "metering/stats_answers.hpp"

#include "core/http_reply.hpp"
#include "credits/credit_records.hpp"
#include "frontier/frontier_stats.hpp"
#include "metering/flight_status.hpp"
#include "metering/metering_runtime.hpp"
#include "settings/settings_service.hpp"
#include "support/local_date.hpp"

namespace vexa::service {

namespace {

// The user's browser tabs belong to live mode; the demo modes never show them.
std::vector<TabRecord> reported_tabs(MeteringRuntime& rt, AppMode mode) {
    if (mode != AppMode::Live) return {};
    return rt.frontier.current(rt.ctx.clock.wall_ms());
}

// One read transaction with the service clock's now, read inside it.
template <class Build>
auto read_at_now(MeteringRuntime& rt, Build&& build) {
    return rt.ctx.db.read([&](Tx& tx) { return build(tx, rt.ctx.clock.wall_ms()); });
}

enum class KeptStats { Only, OrBuilt };

// The live stats answer: the record read from the rows, kept while it reads
// the same, with the flight rules' counters, which live in memory. With
// KeptStats::Only, null unless the record is kept.
Result<std::shared_ptr<const std::string>> live_stats(MeteringRuntime& rt, Tx& tx, AppMode mode, std::int64_t now,
                                                      KeptStats kept) {
    std::shared_ptr<const std::string> record;
    if (kept == KeptStats::Only) {
        VEXA_ASSIGN_OR_RETURN(record, rt.stats.kept(tx, mode, now));
        if (!record) return record;
    } else {
        VEXA_ASSIGN_OR_RETURN(record, rt.stats.text_at(tx, mode, now, [&]() -> Result<std::pair<Json, HoldsFor>> {
            VEXA_ASSIGN_OR_RETURN(Json body, stats_record(tx, mode, now, &rt.summaries));
            VEXA_ASSIGN_OR_RETURN(std::int64_t until, stats_record_until(tx, mode, now));
            return std::make_pair(std::move(body), HoldsFor{now, until});
        }));
    }
    VEXA_ASSIGN_OR_RETURN(auto settings, rt.ctx.settings.stored(tx, mode));
    // Flight rules act on live proxied traffic only: the demo modes show
    // their policy with nothing counted.
    LiveStatsParts parts{record, settings, mode == AppMode::Live ? rt.flight.read() : FlightCounts{}};
    const FlightCounts counts = parts.counts;
    return rt.stats_answer.text(mode, std::move(parts), [&] {
        Json flight = flight_rules_status(normalize_flight_rules(*settings), counts);
        return with_members(*record, Json{{"flight_rules", std::move(flight)}});
    });
}

}  // namespace

std::shared_ptr<const std::string> kept_stats_text(MeteringRuntime& rt, AppMode mode) {
    auto text =
        rt.ctx.db.read_now([&](Tx& tx) { return live_stats(rt, tx, mode, rt.ctx.clock.wall_ms(), KeptStats::Only); });
    return text ? std::move(*text) : nullptr;
}

Result<std::shared_ptr<const std::string>> stats_text(MeteringRuntime& rt, AppMode mode, StatsSource source) {
    if (source == StatsSource::Frontier)
        return std::make_shared<const std::string>(reply_text(frontier_stats_from_tabs(reported_tabs(rt, mode))));
    return read_at_now(rt, [&](Tx& tx, std::int64_t now) { return live_stats(rt, tx, mode, now, KeptStats::OrBuilt); });
}

Result<Json> provider_stats(MeteringRuntime& rt, AppMode mode, StatsSource source) {
    return read_at_now(rt, [&](Tx& tx, std::int64_t now) -> Result<Json> {
        if (source == StatsSource::Frontier) return Json::object();
        return provider_map(tx, mode, now, &rt.summaries);
    });
}

Result<Json> burn_rate_stats(MeteringRuntime& rt, AppMode mode, StatsSource source) {
    return read_at_now(rt, [&](Tx& tx, std::int64_t now) -> Result<Json> {
        if (source == StatsSource::Frontier) return Json(nullptr);
        VEXA_ASSIGN_OR_RETURN(auto settings, rt.ctx.settings.stored(tx, mode));
        return burn_record(tx, mode, now, *settings, &rt.summaries);
    });
}

Result<Json> spending_stats(MeteringRuntime& rt, AppMode mode, StatsSource source) {
    return read_at_now(rt, [&](Tx& tx, std::int64_t now) -> Result<Json> {
        if (source == StatsSource::Frontier) return Json::array();
        return spending_days(tx, mode, now, 30);
    });
}

Json web_limits_stats(MeteringRuntime& rt, AppMode mode) { return web_limits_from_tabs(reported_tabs(rt, mode)); }

Result<Json> usage_series_stats(MeteringRuntime& rt, AppMode mode, StatsSource source, const SeriesQuery& query) {
    return read_at_now(rt, [&](Tx& tx, std::int64_t) -> Result<Json> {
        if (source == StatsSource::Frontier)
            return Json{{"range_applied", false}, {"source", "frontier"}, {"buckets", Json::array()}};
        return usage_series(tx, mode, query);
    });
}

Result<Json> runway_stats(MeteringRuntime& rt, AppMode mode) {
    return read_at_now(rt, [&](Tx& tx, std::int64_t now) -> Result<Json> {
        VEXA_ASSIGN_OR_RETURN(Json plans, credit_plans(tx, mode));
        VEXA_ASSIGN_OR_RETURN(Json grants, credit_grant_summaries(tx, mode, local_date_of(now)));
        return runway_payload(tx, mode, now, plans, grants);
    });
}

}  // namespace vexa::service
