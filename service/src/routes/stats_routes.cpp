// GET /stats, /stats/providers, /stats/burn_rate, /stats/spending,
// /stats/web_limits, /stats/usage_series and /intelligence/runway, per app
// mode (X-Vexa-Mode). source "live" (the default) reads the proxied request
// rows; "frontier" is the browser-page source: the stats record and the web
// limits come from the tabs the extension reports (live mode only), the
// other answers have the same shapes with nothing observed.

#include "core/http_reply.hpp"
#include "credits/credit_records.hpp"
#include "frontier/frontier_stats.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "metering/flight_status.hpp"
#include "metering/metering_runtime.hpp"
#include "routes/routes.hpp"
#include "settings/settings_service.hpp"
#include "stats/stats_views.hpp"
#include "storage/kv.hpp"

namespace vexa::service {

namespace {

enum class Source { Live, Frontier };

Result<Source> source_of(const http::Request& req) {
    if (!req.has_param("source")) return Source::Live;
    // /intelligence/runway repeats the key (source=live&source=frontier).
    std::size_t n = req.param_count("source");
    for (std::size_t i = 0; i < n; ++i) {
        std::string s = req.param("source", i);
        if (s != "live" && s != "frontier") return fail(ErrorKind::InvalidInput, "source must be live or frontier.");
    }
    return req.param("source", 0) == "frontier" ? Source::Frontier : Source::Live;
}

template <class Fn>
void answer(ServiceContext& ctx, const http::Request& req, http::Response& res, Fn&& build) {
    auto mode = request_mode(req);
    if (!mode) return send_reply(res, reply_error(400, mode.error().message));
    auto source = source_of(req);
    if (!source) return send_reply(res, reply_error(400, source.error().message));
    auto body = ctx.db.read([&](Tx& tx) { return build(tx, *mode, *source, ctx.clock.wall_ms()); });
    send_reply(res, body ? reply_ok(std::move(*body)) : reply_storage_failure(body.error()));
}

// The user's browser tabs belong to live mode; the demo modes never show them.
std::vector<TabRecord> reported_tabs(MeteringRuntime& rt, AppMode mode) {
    if (mode != AppMode::Live) return {};
    return rt.frontier.current(rt.ctx.clock.wall_ms());
}

enum class KeptStats { Only, OrBuilt };

// The live stats answer: the record read from the rows, kept while it reads
// the same, with the flight rules' counters, which live in memory. With
// KeptStats::Only, null unless the record is kept.
Result<std::shared_ptr<const std::string>> live_stats(ServiceContext& ctx, MeteringRuntime& rt, Tx& tx, AppMode mode,
                                                      std::int64_t now, KeptStats kept) {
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
    VEXA_ASSIGN_OR_RETURN(auto settings, ctx.settings.stored(tx, mode));
    // Flight rules act on live proxied traffic only: the demo modes show
    // their policy with nothing counted.
    Json flight = flight_rules_status(normalize_flight_rules(*settings),
                                      mode == AppMode::Live ? rt.flight.read() : FlightCounts{});
    return std::make_shared<const std::string>(with_members(*record, Json{{"flight_rules", std::move(flight)}}));
}

// GET /stats: the kept live record answered from the I/O thread while it
// holds, else built by a worker.
void register_stats_record(HttpServer& server, const std::shared_ptr<MeteringRuntime>& rt) {
    ServiceContext& ctx = rt->ctx;
    server.GetQuick(
        "/stats",
        [&ctx, rt](const http::Request& req, http::Response& res) {
            auto mode = request_mode(req);
            auto source = source_of(req);
            if (!mode || !source || *source != Source::Live) return false;
            auto text = ctx.db.read_now(
                [&](Tx& tx) { return live_stats(ctx, *rt, tx, *mode, ctx.clock.wall_ms(), KeptStats::Only); });
            if (!text || !*text) return false;
            send_reply(res, reply_ok_text(std::move(*text)));
            return true;
        },
        [&ctx, rt](const http::Request& req, http::Response& res) {
            auto mode = request_mode(req);
            if (!mode) return send_reply(res, reply_error(400, mode.error().message));
            auto source = source_of(req);
            if (!source) return send_reply(res, reply_error(400, source.error().message));
            if (*source == Source::Frontier)
                return send_reply(res, reply_ok(frontier_stats_from_tabs(reported_tabs(*rt, *mode))));
            auto text = ctx.db.read(
                [&](Tx& tx) { return live_stats(ctx, *rt, tx, *mode, ctx.clock.wall_ms(), KeptStats::OrBuilt); });
            send_reply(res, text ? reply_ok_text(std::move(*text)) : reply_storage_failure(text.error()));
        });
}

}  // namespace

void register_stats_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    ServiceContext& ctx = rt->ctx;
    register_stats_record(server, rt);
    server.Get("/stats/providers", [&ctx, rt](const http::Request& req, http::Response& res) {
        answer(ctx, req, res, [&rt](Tx& tx, AppMode mode, Source source, std::int64_t now) -> Result<Json> {
            if (source == Source::Frontier) return Json::object();
            return provider_map(tx, mode, now, &rt->summaries);
        });
    });
    server.Get("/stats/burn_rate", [&ctx, rt](const http::Request& req, http::Response& res) {
        answer(ctx, req, res, [&ctx, &rt](Tx& tx, AppMode mode, Source source, std::int64_t now) -> Result<Json> {
            if (source == Source::Frontier) return Json(nullptr);
            VEXA_ASSIGN_OR_RETURN(auto settings, ctx.settings.stored(tx, mode));
            return burn_record(tx, mode, now, *settings, &rt->summaries);
        });
    });
    server.Get("/stats/spending", [&ctx](const http::Request& req, http::Response& res) {
        answer(ctx, req, res, [](Tx& tx, AppMode mode, Source source, std::int64_t now) -> Result<Json> {
            if (source == Source::Frontier) return Json::array();
            return spending_days(tx, mode, now, 30);
        });
    });
    // Built from the reports in memory: nothing to wait for.
    server.GetQuick(
        "/stats/web_limits",
        [rt](const http::Request& req, http::Response& res) {
            auto mode = request_mode(req);
            if (!mode || !source_of(req)) return false;
            send_reply(res, reply_ok(web_limits_from_tabs(reported_tabs(*rt, *mode))));
            return true;
        },
        [&ctx, rt](const http::Request& req, http::Response& res) {
            answer(ctx, req, res, [&rt](Tx&, AppMode mode, Source, std::int64_t) -> Result<Json> {
                return web_limits_from_tabs(reported_tabs(*rt, mode));
            });
        });
    server.Get("/stats/usage_series", [&ctx](const http::Request& req, http::Response& res) {
        auto q = parse_series_query(req.param("start"), req.param("end"),
                                    req.has_param("granularity") ? req.param("granularity") : "day");
        if (!q) return send_reply(res, reply_error(400, q.error().message));
        answer(ctx, req, res, [&](Tx& tx, AppMode mode, Source source, std::int64_t) -> Result<Json> {
            if (source == Source::Frontier)
                return Json{{"range_applied", false}, {"source", "frontier"}, {"buckets", Json::array()}};
            return usage_series(tx, mode, *q);
        });
    });
    server.Get("/intelligence/runway", [&ctx](const http::Request& req, http::Response& res) {
        answer(ctx, req, res, [](Tx& tx, AppMode mode, Source, std::int64_t now) -> Result<Json> {
            VEXA_ASSIGN_OR_RETURN(auto docs, mode_documents_list(tx, mode, kCreditPlanSpace));
            Json plans = Json::object();
            for (const auto& [provider, text] : docs) {
                Json plan = Json::parse(text, nullptr, false);
                if (plan.is_object()) plans[provider] = std::move(plan);
            }
            VEXA_ASSIGN_OR_RETURN(Json grants, credit_grant_summaries(tx, mode, local_date_of(now)));
            return runway_payload(tx, mode, now, plans, grants);
        });
    });
}

}  // namespace vexa::service
