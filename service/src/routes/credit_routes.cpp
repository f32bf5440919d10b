// POST /credits/{provider} (the provider's prepaid plan, read by the runway),
// GET /credit-grants?provider=, POST /credit-grants and DELETE
// /credit-grants/{id} (one-off credits a provider granted), per app mode.
// Showcase is read-only: its writes are refused before anything is stored.

#include "clock/clock.hpp"
#include "core/http_reply.hpp"
#include "core/service_context.hpp"
#include "credits/credit_records.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

namespace {

// The mode of a write request, or nothing once the refusal is sent.
std::optional<AppMode> writable_mode(const http::Request& req, http::Response& res) {
    auto mode = request_mode(req);
    if (!mode) {
        send_reply(res, reply_error(400, mode.error().message));
        // The response is already filled in, so a caller that gets nothing must return without
        // sending again.
        return std::nullopt;
    }
    // Only Showcase is refused. Sandbox writes go through and are stored under their own mode.
    if (*mode == AppMode::Showcase) {
        send_reply(res, reply_error(403, "Showcase plans and credits are read-only."));
        return std::nullopt;
    }
    return *mode;
}

}  // namespace

// The handlers hold ctx by reference, not through a shared pointer, so the context must outlive
// the server's use of these routes.
void register_credit_routes(HttpServer& server, ServiceContext& ctx) {
    server.Post("/credits/([^/]+)", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = writable_mode(req, res);
        if (!mode) return;
        const std::string provider = req.matches[1];
        // The path text is tested as it stands, with no trimming or lower-casing here, and before
        // the body is parsed.
        if (!is_provider_key(provider)) return send_reply(res, reply_error(400, "Unknown provider key."));
        auto body = parse_json_object(req.body);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        // The store call below receives only a plan that passed this check. A refused plan is the
        // client's error and answers 400, while a failed write goes through reply_storage_failure.
        auto plan = checked_credit_plan(*body);
        if (!plan) return send_reply(res, reply_error(400, plan.error().message));
        auto stored = store_credit_plan(ctx.db, *mode, provider, std::move(*plan));
        send_reply(res, stored ? reply_ok(std::move(*stored)) : reply_storage_failure(stored.error()));
    });
    server.Get("/credit-grants", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        std::optional<std::string> provider;
        // An empty value, as in ?provider=, counts as no filter instead of an unknown key; the
        // optional then stays unset. Any other value must be a known key.
        if (req.has_param("provider") && !req.param("provider").empty()) {
            provider = req.param("provider");
            if (!is_provider_key(*provider)) return send_reply(res, reply_error(400, "Unknown provider key."));
        }
        // The day comes from the service's clock and is the local date, so the list is judged by
        // the service's day and not the client's.
        const std::string today = local_date_of(ctx.clock.wall_ms());
        auto grants = credit_grants_list(ctx.db, *mode, provider, today);
        send_reply(res,
                   grants ? reply_ok(Json{{"grants", std::move(*grants)}}) : reply_storage_failure(grants.error()));
    });
    server.Post("/credit-grants", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = writable_mode(req, res);
        if (!mode) return;
        auto body = parse_json_object(req.body);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        auto grant = checked_credit_grant(*body);
        if (!grant) return send_reply(res, reply_error(400, grant.error().message));
        // One reading supplies both the timestamp and the date. Two readings around midnight could
        // store a grant with a moment on one day and a date on the next.
        const std::int64_t now = ctx.clock.wall_ms();
        auto stored = credit_grant_add(ctx.db, *mode, std::move(*grant), now, local_date_of(now));
        send_reply(res, stored ? reply_ok(std::move(*stored)) : reply_storage_failure(stored.error()));
    });
    server.Delete("/credit-grants/([^/]+)", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = writable_mode(req, res);
        if (!mode) return;
        const std::string id = req.matches[1];
        auto removed = credit_grant_remove(ctx.db, *mode, id);
        // A failed Result means the storage could not do the removal; a false value inside a good
        // one means no record was removed. Deleting the same id twice therefore answers 204 and
        // then 404.
        if (!removed) return send_reply(res, reply_storage_failure(removed.error()));
        if (!*removed) return send_reply(res, reply_error(404, "No credit record with that id."));
        // A 204 carries no body, so the status is set directly instead of going through
        // send_reply.
        res.status = 204;  // nothing to answer
    });
}

}  // namespace vexa::service
