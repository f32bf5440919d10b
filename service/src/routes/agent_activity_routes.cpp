// /agent-activity: what coding agents' hooks reported (where you left off)
// and the connection of Claude Code to a project. Reports arrive through the
// inbox folder only (agent_activity/inbox.hpp), never through HTTP, so the
// agents need no token and the service need not be up. Live mode only:
// every route answers {"available": false} in the demonstration modes.

#include "agent_activity/activity_answers.hpp"
#include "agent_activity/activity_runtime.hpp"
#include "agent_activity/text_rules.hpp"
#include "core/http_reply.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

namespace {

namespace aa = vexa::agent_activity;

using aa::AgentActivityRuntime;

// Takes the body whole, so each refusal below pairs its status with an ok flag, an available flag
// and a short code instead of a plain message.
Reply answer(int status, Json body) { return Reply{status, std::move(body), 0, nullptr}; }

// For InvalidInput the error's message is itself the code sent to the client, so functions called
// from these routes must put a code there, not a sentence. The message of any other kind is
// dropped and "write_failed" goes out instead.
Reply refusal(const Error& e) {
    const std::string code = e.kind == ErrorKind::InvalidInput ? e.message : "write_failed";
    // The conflict is recognised by its exact text: InvalidInput with "concurrent_modification"
    // gives 409, any other InvalidInput 400, and every other kind 500. Rewording that message
    // where it is raised would turn the 409 into a 400.
    int status = code == "concurrent_modification" ? 409 : e.kind == ErrorKind::InvalidInput ? 400 : 500;
    return answer(status, Json{{"ok", false}, {"available", true}, {"error", code}});
}

// Goes out with status 200, so a client has to read the available field; the status alone does not
// show that nothing was done.
Reply unavailable(const char* reason) {
    return answer(200, Json{{"ok", false}, {"available", false}, {"reason", reason}});
}

// An absent key and a value of another type both become the empty string, so {"preset": 5} reads
// the same as no preset. The contains test comes first because indexing a const JSON object with
// an absent key is undefined.
std::string text_of(const Json& body, const char* key) {
    return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

// Connecting offers the status line unless the body says "status_line": false.
aa::StatusLineChoice status_line_of(const Json& body) {
    // Only the JSON boolean false declines. Null, 0 or the text "false" compares unequal to it and
    // still gives Offer.
    return body.contains("status_line") && body["status_line"] == false ? aa::StatusLineChoice::Leave
                                                                        : aa::StatusLineChoice::Offer;
}

using Body = std::function<Reply(AgentActivityRuntime&, const http::Request&, const Json&)>;

// The common gate: live mode, a working store, a JSON object body.
Handler gated(std::shared_ptr<AgentActivityRuntime> rt, bool with_body, Body body) {
    // The handler holds its own copies of the shared pointer and of body, since it runs long after
    // gated has returned.
    return [rt, with_body, body](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        if (*mode != AppMode::Live) return send_reply(res, unavailable("live_only"));
        // The handlers below dereference r.store without a test of their own, so this check has to
        // stay ahead of the call to body.
        if (!rt->store) return send_reply(res, unavailable("agent_store_unavailable"));
        Json parsed = Json::object();
        // An empty request body counts as {}, so a POST without content passes the gate and its
        // fields read as absent. Routes registered with with_body false ignore whatever was sent.
        if (with_body && !req.body.empty()) {
            auto b = parse_json_object(req.body, 64 * 1024);
            // Whatever the parser refuses, given the limit of 65536, ends as the one code
            // invalid_body; its own message is not passed on.
            if (!b)
                return send_reply(res,
                                  answer(400, Json{{"ok", false}, {"available", true}, {"error", "invalid_body"}}));
            parsed = std::move(*b);
        }
        send_reply(res, body(*rt, req, parsed));
    };
}

// The function's JSON goes out as it is: ok and available are not added here, so a result that
// needs them must already carry them.
Reply from(Result<Json> r) { return r ? reply_ok(std::move(*r)) : refusal(r.error()); }

// Keeps two failures apart: an error in the Result becomes a refusal, while a lookup that worked
// but found nothing becomes a 404 with the given detail.
Reply details(Result<std::optional<Json>> r, const char* not_found_detail) {
    if (!r) return refusal(r.error());
    if (!*r)
        return answer(404,
                      Json{{"ok", false}, {"available", true}, {"error", "not_found"}, {"detail", not_found_detail}});
    // The first star opens the Result and the second the optional; both were tested above.
    return reply_ok(std::move(**r));
}

// GET /agent-activity/integrations/first-report: the first hook event a project sent since a moment.
Reply first_report(AgentActivityRuntime& r, const http::Request& req, const Json&) {
    const std::string provider = req.param("provider");
    const std::string root = req.param("project_root");
    // An empty root gets the same code as a relative one such as "app". Only the leading slash is
    // checked here, not whether the folder exists.
    if (root.empty() || root[0] != '/')
        return answer(400, Json{{"ok", false}, {"available", true}, {"error", "not_absolute"}});
    std::int64_t since = 0;
    // Without a moment the search starts from 0. Text that does not parse is refused, because
    // falling back to 0 would silently widen the search.
    if (!req.param("since").empty()) {
        auto t = aa::parse_iso_ms(req.param("since"));
        if (!t) return answer(400, Json{{"ok", false}, {"available", true}, {"error", "invalid_since"}});
        since = *t;
    }
    // An empty provider falls back to the default named here, while the project root has no
    // default.
    auto report = aa::first_report_since(r, provider.empty() ? "claude_code" : provider, root, since);
    if (!report) return refusal(report.error());
    return reply_ok(Json{{"ok", true}, {"available", true}, {"report", std::move(*report)}});
}

// POST /agent-activity/test-event: a made-up event through the inbox and the store, end to end.
Reply test_event(AgentActivityRuntime& r, const http::Request&, const Json&) {
    auto failed = [](int status, const char* error) {
        return answer(status, Json{{"ok", false}, {"available", true}, {"error", error}});
    };
    aa::PipelineCheck check = aa::run_pipeline_check(r);
    switch (check.outcome) {
        // Intake that is switched off answers 503; a step that was tried and failed answers 500.
        case aa::PipelineOutcome::IngestDisabled: return failed(503, "ingest_disabled");
        case aa::PipelineOutcome::InboxWriteFailed: return failed(500, "inbox_write_failed");
        case aa::PipelineOutcome::NotStored: return failed(500, "pipeline_check_failed");
        // Only this case leaves the switch, so the receipt fields are read after a pass alone. A
        // new outcome needs a case of its own: with no default it would reach the success answer.
        case aa::PipelineOutcome::Passed: break;
    }
    return reply_ok(Json{{"ok", true},
                         {"available", true},
                         {"receipt_id", check.receipt_id},
                         {"received_at", aa::iso_utc(check.received_ms)}});
}

}  // namespace

// Every route goes through gated, so a handler added here gets the mode, store and body checks
// only if it is wrapped the same way. The flag tells whether the request body is parsed.
void register_agent_activity_routes(HttpServer& server, std::shared_ptr<AgentActivityRuntime> rt) {
    server.Get("/agent-activity/integrations",
               gated(rt, false, [](AgentActivityRuntime& r, const http::Request&, const Json&) {
                   return from(aa::list_integrations(r.setup, *r.store));
               }));
    server.Post("/agent-activity/integrations/preview",
                gated(rt, true, [](AgentActivityRuntime& r, const http::Request&, const Json& b) {
                    // Reads the same four fields as the installation below, but is handed neither
                    // the store nor a digest.
                    return from(aa::preview_integration(r.setup, text_of(b, "provider"), text_of(b, "project_path"),
                                                        text_of(b, "preset"), status_line_of(b)));
                }));
    server.Post("/agent-activity/integrations/session-only",
                gated(rt, true, [](AgentActivityRuntime& r, const http::Request&, const Json& b) {
                    return from(aa::session_only_command(r.setup, text_of(b, "preset")));
                }));
    server.Post(
        "/agent-activity/integrations",
        gated(rt, true, [](AgentActivityRuntime& r, const http::Request&, const Json& b) {
            // Stays unset when the digest is absent or not a string, so the installer can tell
            // that from an empty digest; text_of would merge the two.
            std::optional<std::string> digest;
            if (b.contains("digest") && b["digest"].is_string()) digest = b["digest"].get<std::string>();
            return from(aa::install_integration(r.setup, *r.store, text_of(b, "provider"), text_of(b, "project_path"),
                                                text_of(b, "preset"), status_line_of(b), digest));
        }));
    // The target is named in the JSON body, not in the path. With no body, both fields arrive as
    // empty strings.
    server.Delete("/agent-activity/integrations",
                  gated(rt, true, [](AgentActivityRuntime& r, const http::Request&, const Json& b) {
                      return from(aa::remove_integration(*r.store, text_of(b, "provider"), text_of(b, "project_path")));
                  }));
    server.Get("/agent-activity/integrations/first-report", gated(rt, false, first_report));
    // test_event ignores the body, yet the gate still parses one that was sent, so malformed
    // content is refused before the check runs.
    server.Post("/agent-activity/test-event", gated(rt, true, test_event));
    server.Get("/agent-activity/overview",
               gated(rt, false, [](AgentActivityRuntime& r, const http::Request&, const Json&) {
                   return from(aa::current_overview(r));
               }));
    // The capture takes exactly one path segment, since [^/]+ stops at a slash; matches[1] is that
    // segment.
    server.Get(R"(/agent-activity/tasks/([^/]+))",
               gated(rt, false, [](AgentActivityRuntime& r, const http::Request& req, const Json&) {
                   return details(aa::current_task_details(r, req.matches[1]), "No such task is recorded.");
               }));
    // Needs two segments: /agent-activity/sessions/a/b passes "a" and "b" in that order, and a
    // path with only one does not match.
    server.Get(R"(/agent-activity/sessions/([^/]+)/([^/]+))",
               gated(rt, false, [](AgentActivityRuntime& r, const http::Request& req, const Json&) {
                   return details(aa::current_session_details(r, req.matches[1], req.matches[2]),
                                  "No such session is recorded.");
               }));
}

}  // namespace vexa::service
