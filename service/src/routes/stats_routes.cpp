// GET /stats, /stats/providers, /stats/burn_rate, /stats/spending,
// /stats/web_limits, /stats/usage_series and /intelligence/runway, per app
// mode (X-Vexa-Mode) and source (?source=live, the default, or frontier);
// the answers are metering/stats_answers.hpp's.

#include "core/http_reply.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "metering/stats_answers.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

namespace {

Result<StatsSource> source_of(const http::Request& req) {
    if (!req.has_param("source")) return StatsSource::Live;
    // /intelligence/runway repeats the key (source=live&source=frontier).
    std::size_t n = req.param_count("source");
    for (std::size_t i = 0; i < n; ++i) {
        std::string s = req.param("source", i);
        if (s != "live" && s != "frontier") return fail(ErrorKind::InvalidInput, "source must be live or frontier.");
    }
    return req.param("source", 0) == "frontier" ? StatsSource::Frontier : StatsSource::Live;
}

// The mode and the source read, the answer built by `build(mode, source)`.
template <class Build>
void answer(const http::Request& req, http::Response& res, Build&& build) {
    auto mode = request_mode(req);
    if (!mode) return send_reply(res, reply_error(400, mode.error().message));
    auto source = source_of(req);
    if (!source) return send_reply(res, reply_error(400, source.error().message));
    auto body = build(*mode, *source);
    send_reply(res, body ? reply_ok(std::move(*body)) : reply_storage_failure(body.error()));
}

// GET /stats: the kept live record answered from the I/O thread while it
// holds, else built by a worker.
void register_stats_record(HttpServer& server, const std::shared_ptr<MeteringRuntime>& rt) {
    server.GetQuick(
        "/stats",
        [rt](const http::Request& req, http::Response& res) {
            auto mode = request_mode(req);
            auto source = source_of(req);
            if (!mode || !source || *source != StatsSource::Live) return false;
            auto text = kept_stats_text(*rt, *mode);
            if (!text) return false;
            send_reply(res, reply_ok_text(std::move(text)));
            return true;
        },
        [rt](const http::Request& req, http::Response& res) {
            auto mode = request_mode(req);
            if (!mode) return send_reply(res, reply_error(400, mode.error().message));
            auto source = source_of(req);
            if (!source) return send_reply(res, reply_error(400, source.error().message));
            auto text = stats_text(*rt, *mode, *source);
            send_reply(res, text ? reply_ok_text(std::move(*text)) : reply_storage_failure(text.error()));
        });
}

}  // namespace

void register_stats_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    register_stats_record(server, rt);
    server.Get("/stats/providers", [rt](const http::Request& req, http::Response& res) {
        answer(req, res, [&rt](AppMode mode, StatsSource source) { return provider_stats(*rt, mode, source); });
    });
    server.Get("/stats/burn_rate", [rt](const http::Request& req, http::Response& res) {
        answer(req, res, [&rt](AppMode mode, StatsSource source) { return burn_rate_stats(*rt, mode, source); });
    });
    server.Get("/stats/spending", [rt](const http::Request& req, http::Response& res) {
        answer(req, res, [&rt](AppMode mode, StatsSource source) { return spending_stats(*rt, mode, source); });
    });
    // Built from the reports in memory, so the I/O thread answers it. The
    // handler answers what the quick answer declines: a refused mode or
    // source, and a GET that carries a body (its body is read before any
    // handler runs, so the quick answer is never tried for it).
    server.GetQuick(
        "/stats/web_limits",
        [rt](const http::Request& req, http::Response& res) {
            auto mode = request_mode(req);
            if (!mode || !source_of(req)) return false;
            send_reply(res, reply_ok(web_limits_stats(*rt, *mode)));
            return true;
        },
        [rt](const http::Request& req, http::Response& res) {
            answer(req, res, [&rt](AppMode mode, StatsSource) -> Result<Json> { return web_limits_stats(*rt, mode); });
        });
    server.Get("/stats/usage_series", [rt](const http::Request& req, http::Response& res) {
        auto q = parse_series_query(req.param("start"), req.param("end"),
                                    req.has_param("granularity") ? req.param("granularity") : "day");
        if (!q) return send_reply(res, reply_error(400, q.error().message));
        answer(req, res, [&](AppMode mode, StatsSource source) { return usage_series_stats(*rt, mode, source, *q); });
    });
    server.Get("/intelligence/runway", [rt](const http::Request& req, http::Response& res) {
        answer(req, res, [&rt](AppMode mode, StatsSource) { return runway_stats(*rt, mode); });
    });
}

}  // namespace vexa::service
