// GET /replay/recent (the newest request rows, newest first), GET
// /terminal/recent (the service's own events, oldest first), the event
// stream GET /stream/terminal (token in the query; a comment line as
// heartbeat while nothing happens; Last-Event-ID resumes a reconnect) and GET /background/status, whose
// context_gauge and frontier parts come from the browser extension's tab
// reports (frontier/).
#include "activity/replay_rows.hpp"
#include "background/background_status.hpp"
#include "core/http_reply.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "metering/metering_runtime.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

namespace {

std::size_t count_param(const http::Request& req, std::size_t fallback, std::size_t most) {
    if (!req.has_param("count")) return fallback;
    const std::string v = req.param("count");
    std::size_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9' || n > most) return fallback;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return v.empty() ? fallback : std::min(std::max<std::size_t>(n, 1), most);
}

// The stream and the terminal list name their mode in the query.
Result<AppMode> query_or_header_mode(const http::Request& req) {
    if (req.has_param("mode")) {
        auto m = parse_app_mode(req.param("mode"));
        if (!m) return fail(ErrorKind::InvalidInput, "mode must be live, showcase or sandbox.");
        return *m;
    }
    return request_mode(req);
}

}  // namespace

void register_activity_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    ServiceContext& ctx = rt->ctx;
    server.Get("/replay/recent", [&ctx](const http::Request& req, http::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        std::size_t count = count_param(req, 80, 500);
        auto entries = replay_entries(ctx.db, *mode, count);
        if (!entries) return send_reply(res, reply_storage_failure(entries.error()));
        send_reply(res, reply_ok({{"mode", app_mode_word(*mode)}, {"entries", std::move(*entries)}}));
    });

    server.Get("/terminal/recent", [rt](const http::Request& req, http::Response& res) {
        auto mode = query_or_header_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        auto events = rt->feed.recent(*mode, count_param(req, 80, TerminalFeed::kKept));
        send_reply(res, reply_ok(Json(std::move(events))));
    });

    // Event streams end at the stop rather than hold it until their next heartbeat.
    server.on_stop([rt] { rt->feed.close(); });
    server.Get("/stream/terminal", [rt, &server](const http::Request& req, http::Response& res) {
        auto mode = query_or_header_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        AppMode m = *mode;
        // The browser's own reconnect names the last event it received, so
        // what was published while it was away is sent first.
        std::string last_id = req.header("Last-Event-ID");
        std::uint64_t after = last_id.empty() ? rt->feed.last_seq() : rt->feed.resume_after(m, last_id);
        int heartbeat_ms = rt->sources.stream_heartbeat_ms;
        res.set_header("X-Accel-Buffering", "no");
        res.set_chunked_stream(
            "text/event-stream", [rt, &server, m, after, heartbeat_ms](std::size_t, http::StreamSink& sink) {
                bool ended = stream_events(
                    rt->feed, m, after, heartbeat_ms, rt->ctx.clock, [&server] { return server.is_running(); },
                    [&sink](const std::string& text) { return sink.write(text.data(), text.size()); });
                if (ended) sink.done();
                return ended;
            });
    });

    server.GetQuick(
        "/background/status",
        [rt](const http::Request& req, http::Response& res) {
            auto mode = query_or_header_mode(req);
            if (!mode) return false;
            auto text = kept_background_status(*rt, *mode);
            if (!text) return false;
            send_reply(res, reply_ok_text(std::move(text)));
            return true;
        },
        [rt](const http::Request& req, http::Response& res) {
            auto mode = query_or_header_mode(req);
            if (!mode) return send_reply(res, reply_error(400, mode.error().message));
            auto text = background_status(*rt, *mode);
            if (!text) return send_reply(res, reply_storage_failure(text.error()));
            send_reply(res, reply_ok_text(std::move(*text)));
        });
}

}  // namespace vexa::service
