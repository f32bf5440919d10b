// The sandbox demonstration's scenario state, kept only in sandbox rows:
// GET /demo/sandbox/state, POST /demo/sandbox/state (the state object) and
// POST /demo/sandbox/reset ({preset}); each answers {state, settings}.

#include "core/http_reply.hpp"
#include "core/service_context.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "routes/routes.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"
#include "storage/kv.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service {

namespace {

constexpr const char* kSpace = "sandbox";
constexpr const char* kName = "state";

Json preset_state(const std::string& preset) {
    if (preset == "empty") {
        return {{"preset", "empty"},
                {"preset_id", "empty_posture"},
                {"provider_selection_mode", "empty"},
                {"provider_group", "core"},
                {"selected_providers", Json::array()},
                {"model_selection_mode", "single"},
                {"model_mix", "balanced"},
                {"spend_profile", "zero"},
                {"spend_monthly", 0},
                {"total_tpm", 0},
                {"intensity", 0},
                {"burstiness", 0},
                {"defcon", 5},
                {"primary_api_provider", "anthropic"},
                {"primary_provider", "anthropic"},
                {"frontier_activity", "quiet"},
                {"frontier_provider", "anthropic"},
                {"limit_provider", "none"},
                {"limit_hours", 3}};
    }
    return {{"preset", "showcase_baseline"},
            {"preset_id", "showcase_baseline"},
            {"provider_selection_mode", "all"},
            {"provider_group", "core"},
            {"selected_providers", Json::array()},
            {"model_selection_mode", "representative"},
            {"model_mix", "balanced"},
            {"spend_profile", "medium"},
            {"spend_monthly", 181.3},
            {"total_tpm", 78500},
            {"intensity", 55},
            {"burstiness", 42},
            {"defcon", 3},
            {"primary_api_provider", "anthropic"},
            {"primary_provider", "anthropic"},
            {"frontier_activity", "active"},
            {"frontier_provider", "anthropic"},
            {"limit_provider", "claude"},
            {"limit_hours", 3}};
}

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

Reply state_answer(ServiceContext& ctx) {
    auto state = ctx.db.read([&](Tx& tx) { return mode_document_get(tx, AppMode::Sandbox, kSpace, kName); });
    auto settings = ctx.settings.record(AppMode::Sandbox);
    if (!state || !settings) return reply_storage_failure();
    Json value = nullptr;
    if (*state) {
        value = Json::parse(**state, nullptr, false);
        if (value.is_discarded()) value = nullptr;
    }
    return reply_ok({{"state", std::move(value)}, {"settings", std::move(*settings)}});
}

Result<void> store_state(ServiceContext& ctx, const Json& state) {
    return ctx.db.write([&](Tx& tx) { return mode_document_put(tx, AppMode::Sandbox, kSpace, kName, state.dump()); });
}

}  // namespace

void register_sandbox_routes(HttpServer& server, ServiceContext& ctx) {
    server.Get("/demo/sandbox/state", [&ctx](const http::Request& req, http::Response& res) {
        if (!require_sandbox(req, res)) return;
        send_reply(res, state_answer(ctx));
    });
    server.Post("/demo/sandbox/state", [&ctx](const http::Request& req, http::Response& res) {
        if (!require_sandbox(req, res)) return;
        auto body = parse_json_object(req.body, 64 * 1024);
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        if (!store_state(ctx, *body)) return send_reply(res, reply_storage_failure());
        send_reply(res, state_answer(ctx));
    });
    server.Post("/demo/sandbox/reset", [&ctx](const http::Request& req, http::Response& res) {
        if (!require_sandbox(req, res)) return;
        auto body = parse_json_object(req.body.empty() ? std::string_view("{}") : std::string_view(req.body));
        if (!body) return send_reply(res, reply_error(400, body.error().message));
        std::string preset = "showcase_baseline";
        if (body->contains("preset") && !(*body)["preset"].is_null()) {
            if (!(*body)["preset"].is_string()) return send_reply(res, reply_error(400, "preset must be text."));
            preset = (*body)["preset"].get<std::string>();
        }
        if (preset != "showcase_baseline" && preset != "empty")
            return send_reply(res, reply_error(400, "preset must be showcase_baseline or empty."));
        // A reset starts the demonstration over: its scenario, its settings
        // and its credential store.
        auto cleared = ctx.db.write([](Tx& tx) { return clear_credentials(tx, AppMode::Sandbox); });
        if (!cleared || !ctx.settings.reset(AppMode::Sandbox) || !store_state(ctx, preset_state(preset)))
            return send_reply(res, reply_storage_failure());
        send_reply(res, state_answer(ctx));
    });
}

}  // namespace vexa::service
