// POST /background/providers/{provider}/validate and .../sync: run the
// provider's admin polling collector now and answer {ok, detail, delta}.
// Live only; a provider without a collector answers ok false with a detail.

#include "collectors/org_collectors.hpp"
#include "core/http_reply.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "metering/metering_runtime.hpp"
#include "routes/routes.hpp"
#include "support/ascii.hpp"

namespace vexa::service {

void register_collector_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    // The pattern admits only these two actions, which is why the choice further down can treat
    // anything other than "sync" as validate.
    server.Post("/background/providers/([^/]+)/(validate|sync)", [rt](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        // Normalised once, so the collector lookup and the echoed provider field use the same
        // spelling: "AbC" becomes "abc" in both.
        const std::string provider = ascii_lowercase(trim_ascii_whitespace(std::string(req.matches[1])));
        const std::string action = req.matches[2];
        // Returns before the collectors are touched, with the same five fields as a real run, so
        // clients read one shape in every mode.
        if (is_demo_mode(*mode))
            return send_reply(res, reply_ok({{"ok", false},
                                             {"provider", provider},
                                             {"action", action},
                                             {"detail", "Demo modes never run real API collectors."},
                                             {"delta", nullptr}}));
        // Runs inside the request, so the client waits for the result. A failed run also goes out
        // through reply_ok; ok and detail tell it apart from a success.
        CollectorAnswer a =
            rt->collectors->run(provider, action == "sync" ? CollectorAction::Sync : CollectorAction::Validate);
        send_reply(res, reply_ok({{"ok", a.ok},
                                  {"provider", provider},
                                  {"action", action},
                                  {"detail", a.detail},
                                  {"delta", std::move(a.delta)}}));
    });
}

}  // namespace vexa::service
