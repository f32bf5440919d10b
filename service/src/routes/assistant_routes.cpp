// The assistant's endpoints: POST /assistant/query and /assistant/query/refine,
// GET /assistant/local/status, POST /assistant/runtime/test, GET
// /assistant/provider-status, GET and POST /assistant/custom-provider and
// POST /assistant/custom-provider/test. The local runtime's key travels in
// the X-Vexa-Local-Runtime-Key header, never in the query string.

#include "assistant/assistant_runtime.hpp"
#include "core/config.hpp"
#include "core/http_reply.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "metering/metering_runtime.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

// All routes share one AssistantRuntime. The two factories below turn its member functions into
// handlers that settle the mode first, so a new action needs only the matching signature and one
// line of registration.
void register_assistant_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    auto desk = std::make_shared<assistant::AssistantRuntime>(*rt, process_env);
    // Each handler keeps the metering runtime alive with the assistant's.
    auto with_body = [rt, desk](Reply (assistant::AssistantRuntime::*act)(AppMode, const Json&)) {
        // act is copied because it is a parameter of the factory, which has returned by the time a
        // request arrives.
        return [rt, desk, act](const http::Request& req, http::Response& res) {
            auto mode = request_mode(req);
            if (!mode) return send_reply(res, reply_error(400, mode.error().message));
            // An empty body also goes to the parser here; it is not replaced by an empty object
            // first.
            auto body = parse_json_object(req.body);
            if (!body) return send_reply(res, reply_error(400, body.error().message));
            // The outer parentheses are required: a call binds tighter than .*, so without them
            // this would not compile.
            send_reply(res, ((*desk).*act)(*mode, *body));
        };
    };
    // For actions that need the mode alone; a request body is not looked at.
    auto with_mode = [rt, desk](Reply (assistant::AssistantRuntime::*act)(AppMode)) {
        return [rt, desk, act](const http::Request& req, http::Response& res) {
            auto mode = request_mode(req);
            if (!mode) return send_reply(res, reply_error(400, mode.error().message));
            send_reply(res, ((*desk).*act)(*mode));
        };
    };
    server.Post("/assistant/query", with_body(&assistant::AssistantRuntime::query));
    server.Post("/assistant/query/refine", with_body(&assistant::AssistantRuntime::refine));
    server.Post("/assistant/runtime/test", with_body(&assistant::AssistantRuntime::runtime_test));
    server.Get("/assistant/provider-status", with_mode(&assistant::AssistantRuntime::provider_status));
    server.Get("/assistant/custom-provider", with_mode(&assistant::AssistantRuntime::custom_endpoint));
    server.Post("/assistant/custom-provider", with_body(&assistant::AssistantRuntime::save_custom_endpoint));
    // A POST bound without a body: an endpoint described in the request is ignored, and the action
    // receives only the mode.
    server.Post("/assistant/custom-provider/test", with_mode(&assistant::AssistantRuntime::test_custom_endpoint));
    // Does not read the mode, so a bad one is not refused here. local_status returns a body
    // instead of a Reply, so the answer goes through reply_ok whatever it found.
    server.Get("/assistant/local/status", [rt, desk](const http::Request& req, http::Response& res) {
        std::string type = req.param("runtime_type");
        std::string base = req.param("base_url");
        std::string key = req.header("X-Vexa-Local-Runtime-Key");
        send_reply(res, reply_ok(desk->local_status(type, base, key)));
    });
}

}  // namespace vexa::service
