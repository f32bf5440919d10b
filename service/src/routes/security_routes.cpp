// The device Master PIN: GET /security/pin/status, POST /security/pin (create
// or change; changing needs current_pin) and POST /security/pin/verify.
// The PIN belongs to the device, not to a mode; it is created and changed
// from live mode only, and checked in any mode.

#include "core/http_reply.hpp"
#include "core/service_context.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "routes/routes.hpp"
#include "security/pin_guard.hpp"
#include "security/pin_reply.hpp"

namespace vexa::service {

namespace {

// The presence test comes first because a const nlohmann object must not be indexed with an absent
// key. A missing, null or numeric value all give the same refusal, so {"pin": 1234} is answered
// "pin must be text."
Result<std::string> text_member(const Json& body, const char* key) {
    if (!body.contains(key) || !body[key].is_string())
        return fail(ErrorKind::InvalidInput, std::string(key) + " must be text.");
    return body[key].get<std::string>();
}

}  // namespace

// The handlers capture ctx by reference, so it must outlive the server they are registered on.
void register_security_routes(HttpServer& server, ServiceContext& ctx) {
    server.Get("/security/pin/status", [&ctx](const http::Request&, http::Response& res) {
        auto status = ctx.pins.status();
        if (!status) return send_reply(res, reply_storage_failure(status.error()));
        send_reply(res, reply_ok({{"pin_set", status->pin_set},
                                  {"locked_seconds", status->locked_seconds},
                                  {"failed_attempts", status->failed_attempts}}));
    });

    server.Post("/security/pin/verify", [&ctx](const http::Request& req, http::Response& res) {
        auto body = parse_json_object(req.body);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        auto pin = text_member(*body, "pin");
        if (!pin) return send_reply(res, reply_error(400, pin.error().message));
        // The PIN's form is not checked here; a value such as "12a4" goes to the guard, whose
        // outcome reply_for_pin_check turns into the answer.
        send_reply(res, reply_for_pin_check(ctx.pins.verify(*pin)));
    });

    server.Post("/security/pin", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        // Mode is settled before the body is parsed, so a demo request is refused without its PIN
        // being read.
        if (is_demo_mode(*mode))
            return send_reply(res, reply_error(400, "The device Master PIN is created and changed in Live."));
        auto body = parse_json_object(req.body);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        auto pin = text_member(*body, "pin");
        if (!pin) return send_reply(res, reply_error(400, pin.error().message));
        std::optional<std::string> current;
        // A null current_pin counts as absent, as in a first creation; a present value that is not
        // text is refused.
        if (body->contains("current_pin") && !(*body)["current_pin"].is_null()) {
            auto c = text_member(*body, "current_pin");
            if (!c) return send_reply(res, reply_error(400, c.error().message));
            current = std::move(*c);
        }
        // A null pointer tells the guard that no current PIN was given. Otherwise it points into
        // the local optional, which stays alive for the whole call.
        PinCheck check = ctx.pins.set(*pin, current ? &*current : nullptr);
        // Without a current PIN, set() gives Incorrect just when a PIN already exists. No guess
        // was made and no miss counted, so the caller is asked for the current PIN instead of
        // being told that one was wrong.
        if (check.outcome == PinOutcome::Incorrect && !current)
            return send_reply(res, reply_error(403, "Enter the current Master PIN to change it."));
        if (check.outcome != PinOutcome::Ok) return send_reply(res, reply_for_pin_check(check));
        send_reply(res, reply_ok({{"ok", true}, {"pin_set", true}}));
    });
}

}  // namespace vexa::service
