// GET /settings and POST /settings, per app mode (X-Vexa-Mode).

#include "core/http_reply.hpp"
#include "core/service_context.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "routes/routes.hpp"
#include "settings/settings_service.hpp"

namespace vexa::service {

// GET has two handlers: the quick one answers from the kept text or returns false, and the second
// then reads the record and can report errors.
void register_settings_routes(HttpServer& server, ServiceContext& ctx) {
    server.GetQuick(
        "/settings",
        [&ctx](const http::Request& req, http::Response& res) {
            auto mode = request_mode(req);
            // A bad mode is declined here, not answered, so that the full handler below sends the
            // 400 with its message.
            if (!mode) return false;
            auto text = ctx.settings.kept_record_text(*mode);
            // Nothing may be written to res before returning false, since the other handler still
            // has to answer.
            if (!text) return false;
            send_reply(res, reply_ok_text(std::move(text)));
            return true;
        },
        [&ctx](const http::Request& req, http::Response& res) {
            auto mode = request_mode(req);
            if (!mode) return send_reply(res, reply_error(400, mode.error().message));
            auto record = ctx.settings.record_text(*mode);
            send_reply(res, record ? reply_ok_text(std::move(*record)) : reply_storage_failure(record.error()));
        });
    server.Post("/settings", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        auto body = parse_json_object(req.body);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        // apply() builds the whole reply itself, refusals included, so its result is not examined
        // here.
        send_reply(res, ctx.settings.apply(*mode, *body));
    });
}

}  // namespace vexa::service
