// POST /limits/validate-provider-state: the shell asks, before it stores a
// provider state, whether the change of its limits from "before" to "next"
// is acceptable for the mode in X-Vexa-Mode. Only a 200 means yes. A change
// is refused when what it changed holds malformed limits or a limit above an
// enabled enclosing one.

#include "core/http_reply.hpp"
#include "core/service_context.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "limits/policy_check.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

void register_limits_routes(HttpServer& server, ServiceContext&) {
    server.Post("/limits/validate-provider-state", [](const http::Request& req, http::Response& res) {
        if (!req.has_header("X-Vexa-Mode")) return send_reply(res, reply_error(400, "X-Vexa-Mode is required."));
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        auto body = parse_json_object(req.body, 1024 * 1024);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        if (!body->contains("before") || !(*body)["before"].is_object() || !body->contains("next") ||
            !(*body)["next"].is_object())
            return send_reply(res, reply_error(400, "before and next must be objects."));
        const Json& before = (*body)["before"];
        const Json& next = (*body)["next"];
        auto violations = provider_limits_violations(before, next);
        if (!violations.empty())
            return send_reply(
                res,
                reply_error(422, {{"message", violations.front()["message"].get<std::string>() + " Nothing saved."},
                                  {"violations", violations}}));
        send_reply(res, reply_ok({{"ok", true}, {"mode", app_mode_word(*mode)}}));
    });
}

}  // namespace vexa::service
