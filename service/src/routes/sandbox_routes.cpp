// The sandbox demonstration's scenario state (sandbox/): GET
// /demo/sandbox/state, POST /demo/sandbox/state (the state object) and POST
// /demo/sandbox/reset ({preset}); each answers {state, settings}.

#include "core/http_reply.hpp"
#include "core/service_context.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "routes/routes.hpp"
#include "sandbox/sandbox_state.hpp"

namespace vexa::service {

namespace {

// Sandbox endpoints answer only for sandbox requests, so no other mode's
// page can move the demonstration by mistake.
bool require_sandbox(const http::Request& req, http::Response& res) {
    auto mode = request_mode(req);
    if (!mode) {
        send_reply(res, reply_error(400, mode.error().message));
        return false;
    }
    if (*mode != AppMode::Sandbox) {
        send_reply(res, reply_error(400, "Sandbox state is available in sandbox mode only."));
        return false;
    }
    return true;
}

// Every failure of the store, a full disk included, is answered as the
// store being unavailable.
Reply state_answer(Result<Json> answer) { return answer ? reply_ok(std::move(*answer)) : reply_storage_failure(); }

}  // namespace

void register_sandbox_routes(HttpServer& server, ServiceContext& ctx) {
    server.Get("/demo/sandbox/state", [&ctx](const http::Request& req, http::Response& res) {
        if (!require_sandbox(req, res)) return;
        send_reply(res, state_answer(sandbox_state(ctx.db, ctx.settings)));
    });
    server.Post("/demo/sandbox/state", [&ctx](const http::Request& req, http::Response& res) {
        if (!require_sandbox(req, res)) return;
        auto body = parse_json_object(req.body, 64 * 1024);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        send_reply(res, state_answer(store_sandbox_state(ctx.db, ctx.settings, *body)));
    });
    server.Post("/demo/sandbox/reset", [&ctx](const http::Request& req, http::Response& res) {
        if (!require_sandbox(req, res)) return;
        auto body = parse_json_object(req.body.empty() ? std::string_view("{}") : std::string_view(req.body));
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        std::string word = "showcase_baseline";
        if (body->contains("preset") && !(*body)["preset"].is_null()) {
            if (!(*body)["preset"].is_string()) return send_reply(res, reply_error(400, "preset must be text."));
            word = (*body)["preset"].get<std::string>();
        }
        auto preset = parse_sandbox_preset(word);
        if (!preset) return send_reply(res, reply_error(400, "preset must be showcase_baseline or empty."));
        send_reply(res, state_answer(reset_sandbox(ctx.db, ctx.settings, *preset)));
    });
}

}  // namespace vexa::service
