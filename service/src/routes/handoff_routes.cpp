// The hand-off between a page and the browser extension:
//   POST /ghost/ask-handoff            the page registers a request (token checked)
//   GET  /ghost/ask-handoff/{nonce}    the page polls its state
//   POST /frontier/handoff/claim       a tab long-polls for its request (extension guard)
//   POST /frontier/handoff/result      the tab reports the outcome once (extension guard)
// Every refusal is a 4xx with a fixed detail, so a page never mistakes a
// refusal for a registration it lost the answer to. A request's text is
// held in memory until it is claimed; it is never logged or written.

#include "clock/clock.hpp"
#include "core/http_reply.hpp"
#include "frontier/handoff_input.hpp"
#include "frontier/live_reports.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "metering/metering_runtime.hpp"
#include "routes/extension_caller.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

namespace {

constexpr std::size_t kMaxExtensionBodyBytes = 4 * 1024;

Reply refusal_reply(HandoffRefusal refusal) {
    switch (refusal) {
        case HandoffRefusal::NonceReused: return reply_error(409, "This hand-off nonce was already used.");
        case HandoffRefusal::TooMany: return reply_error(429, "Too many hand-off requests are waiting.");
        case HandoffRefusal::Unknown: return reply_error(404, "Unknown or expired hand-off request.");
        case HandoffRefusal::NotClaimed: return reply_error(409, "The hand-off request was not claimed.");
        case HandoffRefusal::AlreadyReported:
            return reply_error(409, "The hand-off request's outcome was already reported.");
    }
    return reply_error(409, "The hand-off request was refused.");
}

void send_claim(http::Response& res, std::optional<HandoffClaim> claim) {
    if (!claim) return send_reply(res, reply_ok({{"claimed", false}}));
    Json out = {{"claimed", true}, {"nonce", claim->nonce}, {"target", claim->paste ? "paste" : "active"}};
    if (claim->paste) {
        out["url"] = claim->url;
        out["payload_sha256"] = claim->payload_sha256.empty() ? Json(nullptr) : Json(claim->payload_sha256);
    } else {
        out["text"] = std::move(claim->text);
    }
    res.set_header("Cache-Control", "no-store");
    send_reply(res, reply_ok(std::move(out)));
}

}  // namespace

void register_handoff_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    server.Post("/ghost/ask-handoff", [rt](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        auto body = parse_json_object(req.body, kMaxHandoffBodyBytes);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        auto reg = read_handoff_registration(*body);
        if (!reg) return send_reply(res, reply_error(400, reg.error().message));
        if (*mode != AppMode::Live)
            return send_reply(res, reply_error(409, "Hand-off insertion runs on the Live page only."));
        std::string nonce = reg->nonce;
        HandoffAsked asked = ask_handoff(rt->handoffs, rt->frontier, std::move(*reg), rt->ctx.clock.wall_ms());
        if (asked.tab_not_live)
            return send_reply(res,
                              reply_error(409, "That page is not a tracked browser tab with a current heartbeat."));
        if (asked.refusal) return send_reply(res, refusal_reply(*asked.refusal));
        send_reply(res, reply_ok({{"nonce", nonce},
                                  {"state", "registered"},
                                  {"expires_in_seconds", rt->sources.frontier.handoff_expiry_ms / 1000}}));
    });

    server.Get("/ghost/ask-handoff/([0-9A-Fa-f]{32})", [rt](const http::Request& req, http::Response& res) {
        res.set_header("Cache-Control", "no-store");
        auto answer = rt->handoffs.answer(handoff_nonce(req.matches[1].str()), rt->ctx.clock.wall_ms());
        if (!answer) return send_reply(res, refusal_reply(HandoffRefusal::Unknown));
        send_reply(res, reply_ok({{"state", handoff_state_word(answer->state)}, {"detail", answer->detail}}));
    });

    // The long poll waits parked, holding no worker: a request added for
    // the tab, or the end of its wait, answers it.
    server.PostLater("/frontier/handoff/claim", [rt](const http::Request& req, http::Response& res, Parking& parking) {
        if (auto refused = refuse_extension_caller(req, kMaxExtensionBodyBytes)) return send_reply(res, *refused);
        auto body = parse_json_object(req.body, kMaxExtensionBodyBytes);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        auto in = read_handoff_claim(*body);
        if (!in) return send_reply(res, reply_error(400, in.error().message));
        if (in->wait.count() <= 0) return send_claim(res, rt->handoffs.claim_now(in->page_id, in->nonce));
        auto later = parking.park(in->wait, [](http::Response& r) { send_claim(r, std::nullopt); });
        auto give = [later](HandoffClaim claim) {
            later->give([claim = std::move(claim)](http::Response& r) mutable { send_claim(r, std::move(claim)); });
        };
        HandoffWaiter waiter{in->page_id, in->nonce, std::chrono::steady_clock::now() + in->wait,
                             [later] { return later->decide(); }, give};
        if (auto claim = rt->handoffs.claim_or_wait(std::move(waiter))) give(std::move(*claim));
    });

    server.Post("/frontier/handoff/result", [rt](const http::Request& req, http::Response& res) {
        if (auto refused = refuse_extension_caller(req, kMaxExtensionBodyBytes)) return send_reply(res, *refused);
        auto body = parse_json_object(req.body, kMaxExtensionBodyBytes);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        auto in = read_handoff_result(*body);
        if (!in) return send_reply(res, reply_error(400, in.error().message));
        if (auto refused = rt->handoffs.finish(in->nonce, in->pasted, std::move(in->detail), rt->ctx.clock.wall_ms()))
            return send_reply(res, refusal_reply(*refused));
        send_reply(res, reply_ok({{"accepted", true}}));
    });
}

}  // namespace vexa::service
