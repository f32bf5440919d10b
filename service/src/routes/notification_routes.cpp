// Alert delivery (notifications/), per app mode (X-Vexa-Mode):
//   GET  /notifications/status            per-channel readiness and history
//   GET  /notifications/secrets           sender-secret status (never a value)
//   POST /notifications/secrets/{name}    {value}       -> {ok, detail, secret}
//   DELETE /notifications/secrets/{name}                -> {ok, detail, secret}
//   POST /notifications/test              {mode, channel} -> {ok, deliveries: {channel: {...}}}
//   POST /notifications/verify_receipt    {channel, code} -> {ok, reason}
//   POST /notifications/telegram/detect_chat_id         -> {candidates, detail}
//   POST /notifications/dispatch          an alert      -> {ok, results}
//   POST /notifications/web_push/subscribe   {subscription, ua}
//   POST /notifications/web_push/unsubscribe {endpoint}
// No answer is cached, and none carries a secret, a full chat webhook
// address or a push subscription's keys.

#include <memory>

#include "core/http_reply.hpp"
#include "core/service_context.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "notifications/destinations.hpp"
#include "notifications/notification_service.hpp"
#include "routes/routes.hpp"
#include "settings/settings_service.hpp"

namespace vexa::service {

namespace {

using notifications::NotificationService;

void send_no_store(http::Response& res, const Reply& reply) {
    send_reply(res, reply);
    res.set_header("Cache-Control", "no-store");
}

using Action = Reply (NotificationService::*)(AppMode, const Json&);

// A POST whose body is a JSON object (an empty body reads as {}).
auto with_body(std::shared_ptr<NotificationService> svc, Action action) {
    return [svc, action](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_no_store(res, reply_error(400, mode.error().message));
        auto body =
            parse_json_object(req.body.empty() ? std::string_view("{}") : std::string_view(req.body), 64 * 1024);
        if (!body) return send_no_store(res, reply_error(400, body.error().message));
        send_no_store(res, ((*svc).*action)(*mode, *body));
    };
}

}  // namespace

void register_notification_routes(HttpServer& server, std::shared_ptr<notifications::NotificationService> svc) {
    server.Get("/notifications/status", [svc](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_no_store(res, reply_error(400, mode.error().message));
        send_no_store(res, svc->status(*mode));
    });
    server.Get("/notifications/secrets", [svc](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_no_store(res, reply_error(400, mode.error().message));
        send_no_store(res, svc->secrets(*mode));
    });
    server.Post("/notifications/secrets/([^/]+)", [svc](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_no_store(res, reply_error(400, mode.error().message));
        auto body = parse_json_object(req.body, 16 * 1024);
        if (!body) return send_no_store(res, reply_error(400, body.error().message));
        send_no_store(res, svc->save_secret(*mode, req.matches[1], *body));
    });
    server.Delete("/notifications/secrets/([^/]+)", [svc](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_no_store(res, reply_error(400, mode.error().message));
        send_no_store(res, svc->clear_secret(*mode, req.matches[1]));
    });
    server.Post("/notifications/test", with_body(svc, &NotificationService::test));
    server.Post("/notifications/verify_receipt", with_body(svc, &NotificationService::verify_receipt));
    server.Post("/notifications/dispatch", with_body(svc, &NotificationService::dispatch));
    server.Post("/notifications/web_push/subscribe", with_body(svc, &NotificationService::subscribe_web_push));
    server.Post("/notifications/web_push/unsubscribe", with_body(svc, &NotificationService::unsubscribe_web_push));
    server.Post("/notifications/telegram/detect_chat_id", [svc](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_no_store(res, reply_error(400, mode.error().message));
        send_no_store(res, svc->detect_telegram_chat(*mode));
    });
}

}  // namespace vexa::service
