// GET /agents/usage: the Codex and Claude Code usage windows from their local
// files. Live only: demonstration modes show their own synthetic usage.

#include "core/http_reply.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "metering/metering_runtime.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

void register_agent_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    server.Get("/agents/usage", [rt](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        if (is_demo_mode(*mode)) return send_reply(res, reply_error(400, "Agent usage is read in live mode only."));
        send_reply(res, reply_ok(rt->agents.snapshot()));
    });
}

}  // namespace vexa::service
