// POST /frontier/heartbeat: one browser tab's report from the extension.
// The extension cannot hold the per-run token, so this route guards itself:
// JSON only (415 otherwise), no Origin or a browser-extension origin (a web
// page gets 403), a small body and a bounded number of tabs. Reports live in
// memory only and are dropped while Background Recording's browser part is
// off; nothing of a report is logged.

#include "clock/clock.hpp"
#include "core/http_reply.hpp"
#include "frontier/heartbeat_report.hpp"
#include "frontier/live_reports.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "metering/metering_runtime.hpp"
#include "routes/extension_caller.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

namespace {

constexpr std::size_t kMaxReportBytes = 32 * 1024;

}  // namespace

void register_frontier_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    server.Post("/frontier/heartbeat", [rt](const http::Request& req, http::Response& res) {
        if (auto refused = refuse_extension_caller(req, kMaxReportBytes)) return send_reply(res, *refused);
        auto body = parse_json_object(req.body, kMaxReportBytes);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        std::int64_t now = rt->ctx.clock.wall_ms();
        auto report = read_heartbeat_report(*body, now);
        if (!report) return send_reply(res, reply_error(400, report.error().message));

        auto taken = take_heartbeat(rt->frontier, rt->ctx.db, rt->ctx.settings, std::move(*report), now);
        if (!taken) return send_reply(res, reply_storage_failure(taken.error()));
        switch (*taken) {
            case HeartbeatOutcome::NotRecording:
                return send_reply(res, reply_ok({{"accepted", false}, {"reason", "frontier_recording_off"}}));
            case HeartbeatOutcome::Stored: return send_reply(res, reply_ok({{"accepted", true}}));
            case HeartbeatOutcome::Removed: return send_reply(res, reply_ok({{"accepted", true}, {"removed", true}}));
        }
    });
}

}  // namespace vexa::service
