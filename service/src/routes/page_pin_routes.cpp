// POST /page/pin: the pages lock the monitored page to the current thread
// ("pin_current", the given page or the selected one) or release it
// ("unpin"), and get the new context gauge back. The pin is live data:
// in the demo modes, or with Background Recording's browser part off, there
// is no page to pin.

#include "core/http_reply.hpp"
#include "frontier/heartbeat_report.hpp"
#include "frontier/live_reports.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "metering/metering_runtime.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

void register_page_pin_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    server.Post("/page/pin", [rt](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        auto body = parse_json_object(req.body, 4 * 1024);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        auto at = body->find("action");
        std::string action = at != body->end() && at->is_string() ? at->get<std::string>() : "";
        if (action != "pin_current" && action != "unpin")
            return send_reply(res, reply_error(400, "action must be pin_current or unpin."));
        std::optional<std::string> page_id;
        if (body->contains("page_id") && !(*body)["page_id"].is_null()) {
            page_id = report_page_id(*body);
            if (page_id->empty())
                return send_reply(res, reply_error(400, "page_id must be 1-80 letters, digits or . _ : -"));
        }
        PinAction act = action == "unpin" ? PinAction::Unpin : PinAction::PinCurrent;
        auto done = act_on_page_pin(rt->frontier, rt->ctx.db, rt->ctx.settings, rt->ctx.clock, *mode, act, page_id);
        if (!done) return send_reply(res, reply_storage_failure(done.error()));
        if (!done->refusal.empty()) return send_reply(res, reply_error(409, done->refusal));
        send_reply(res, reply_ok({{"ok", true},
                                  {"action", action},
                                  {"pinned", done->pinned},
                                  {"context_gauge", std::move(done->context_gauge)}}));
    });
}

}  // namespace vexa::service
