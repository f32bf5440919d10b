// GET /replay/recent (the newest request rows, newest first), GET
// /terminal/recent (the service's own events, oldest first), the event
// stream GET /stream/terminal (token in the query; a comment line as
// heartbeat while nothing happens; Last-Event-ID resumes a reconnect) and GET /background/status, whose
// context_gauge and frontier parts come from the browser extension's tab
// reports (frontier/).
#include <httplib.h>

#include "assistant/assistant_runtime.hpp"
#include "clock/clock.hpp"
#include "collectors/org_collectors.hpp"
#include "core/http_reply.hpp"
#include "frontier/frontier_status.hpp"
#include "http/server.hpp"
#include "metering/metering_runtime.hpp"
#include "routes/routes.hpp"
#include "settings/settings_service.hpp"
#include "stats/row_sums.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service {

namespace {

std::size_t count_param(const httplib::Request& req, std::size_t fallback, std::size_t most) {
    if (!req.has_param("count")) return fallback;
    const std::string v = req.get_param_value("count");
    std::size_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9' || n > most) return fallback;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return v.empty() ? fallback : std::min(std::max<std::size_t>(n, 1), most);
}

// The stream and the terminal list name their mode in the query.
Result<AppMode> query_or_header_mode(const httplib::Request& req) {
    if (req.has_param("mode")) {
        auto m = parse_app_mode(req.get_param_value("mode"));
        if (!m) return fail(ErrorKind::InvalidInput, "mode must be live, showcase or sandbox.");
        return *m;
    }
    return request_mode(req);
}

Result<Json> replay_entries(Tx& tx, AppMode mode, std::size_t count) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT id, ts_ms, provider, model, latency_ms, input_tokens, "
                                                      "output_tokens, cached_tokens, cost_micros, project,"
                                                      " capture_method, status, endpoint, outcome FROM requests WHERE "
                                                      "mode = ?1 ORDER BY ts_ms DESC, id DESC LIMIT ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, static_cast<std::int64_t>(count));
    Json entries = Json::array();
    auto opt = [&](int col) { return st.is_null(col) ? Json(nullptr) : Json(st.integer(col)); };
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        std::optional<std::int64_t> cost;
        if (!st.is_null(8)) cost = st.integer(8);
        entries.push_back({{"id", "req-" + std::to_string(st.integer(0))},
                           {"timestamp", st.integer(1)},
                           {"provider", st.text(2)},
                           {"model", st.text(3)},
                           {"latency_ms", st.integer(4)},
                           {"tokens_in", opt(5)},
                           {"tokens_out", opt(6)},
                           {"cached_tokens", opt(7)},
                           {"cost", dollars_json(cost)},
                           {"project_name", st.text(9).empty() ? Json(nullptr) : Json(st.text(9))},
                           {"capture_method", st.text(10)},
                           {"status", st.integer(11)},
                           {"endpoint", st.text(12)},
                           {"outcome", st.text(13)},
                           // An incomplete request is priced from the usage seen before it ended.
                           {"cost_partial", st.text(13) != "complete"}});
    }
    return entries;
}

enum class KeptStatus { Only, OrBuilt };

// What GET /background/status reads from the store: its text and the
// store's part of its assistant member, kept while the store is unchanged,
// and the recording switches it is shown under.
struct StatusStored {
    std::shared_ptr<const std::string> text;       // null when not kept and only the kept one was asked for
    std::shared_ptr<const std::string> assistant;  // its record, completed with the ADC file when sent
    bool recording = true;
    bool live_recording = true;
};

Result<Json> status_record(ServiceContext& ctx, MeteringRuntime& rt, Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto live, ctx.settings.stored(tx, AppMode::Live));
    VEXA_ASSIGN_OR_RETURN(auto settings, ctx.settings.stored(tx, mode));
    VEXA_ASSIGN_OR_RETURN(auto keys, active_masked(tx, mode));
    // The count from the all-time summary rows rather than from every request row.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT (SELECT COALESCE(SUM(requests), 0) FROM "
                                                      "request_rollup WHERE mode = ?1 AND span_ms = 0),"
                                                      " (SELECT MAX(ts_ms) FROM requests WHERE mode = ?1)"));
    st.bind(1, app_mode_word(mode));
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    std::int64_t captured = row ? st.integer(0) : 0;
    std::int64_t last = row && !st.is_null(1) ? st.integer(1) : 0;
    Json auth = Json::object(), providers = Json::object(), paths = Json::object(), proxied = Json::object();
    const bool api_recording = api_recording_enabled(*live);
    for (const auto& p : rt.prices.proxy_providers()) {
        paths[p.provider] = p.base_path;
        bool configured = keys.count(p.provider) != 0;
        auth[p.provider] = {{"mode", "api_key"},
                            {"status", configured ? "configured" : "missing"},
                            {"configured", configured},
                            {"missing_config", configured ? Json::array() : Json::array({"api_key"})},
                            {"key_source", configured ? Json("vexa_vault") : Json(nullptr)}};
        VEXA_ASSIGN_OR_RETURN(Json collector, rt.collectors->status_record(tx, p.provider, mode, api_recording));
        collector["configured"] = configured || !collector["key_source"].is_null();
        const Json& proxy_rows = collector["capture_breakdown"]["proxy_request"];
        const bool partial = p.provider == "alibaba" || p.provider == "together";
        proxied[p.provider] = {
            {"supported", true},
            {"support_tier", partial ? "PARTIAL" : "SUPPORTED"},
            {"base_path", p.base_path},
            {"observed_rows", proxy_rows["stored_rows"]},
            {"last_proxy_at", proxy_rows["last_ingest_at"]},
            {"detail", partial
                           ? "Request-side capture with partial usage metadata from this provider."
                           : "Per-request capture while your client points at " + p.base_path + " on this service."}};
        providers[p.provider] = std::move(collector);
    }
    return Json{{"mode", app_mode_word(mode)},
                {"api", {{"provider_auth", auth}, {"providers", providers}}},
                {"background_recording", settings->value("background_recording", Json::object())},
                {"proxy",
                 {{"base_paths", paths},
                  {"providers", proxied},
                  {"captured_requests", captured},
                  {"last_capture_at", last ? Json(iso_utc_ms(last)) : Json(nullptr)}}}};
}

Result<StatusStored> status_stored(ServiceContext& ctx, MeteringRuntime& rt, Tx& tx, AppMode mode, KeptStatus kept) {
    StatusStored out;
    // The reports are live data, shown only while live recording allows it.
    VEXA_ASSIGN_OR_RETURN(auto own, ctx.settings.stored(tx, mode));
    VEXA_ASSIGN_OR_RETURN(auto live, ctx.settings.stored(tx, AppMode::Live));
    out.recording = frontier_recording_enabled(*own);
    out.live_recording = frontier_recording_enabled(*live);
    if (kept == KeptStatus::Only) {
        VEXA_ASSIGN_OR_RETURN(out.text, rt.background_status.kept(tx, mode));
        VEXA_ASSIGN_OR_RETURN(out.assistant, rt.background_assistant.kept(tx, mode));
        if (!out.assistant) out.text = nullptr;
        return out;
    }
    VEXA_ASSIGN_OR_RETURN(out.text,
                          rt.background_status.text(tx, mode, [&] { return status_record(ctx, rt, tx, mode); }));
    VEXA_ASSIGN_OR_RETURN(out.assistant, rt.background_assistant.text(
                                             tx, mode, [&] { return assistant::assistant_auth_stored(tx, mode); }));
    return out;
}

void send_status(MeteringRuntime& rt, AppMode mode, const StatusStored& stored, httplib::Response& res) {
    // Built outside the database lock: the reports live in memory, and the
    // device's credentials file is read as it is now.
    std::int64_t now = rt.ctx.clock.wall_ms();
    if (!stored.live_recording) rt.frontier.clear();
    FrontierGate gate = is_demo_mode(mode)       ? FrontierGate::DemoMode
                        : !stored.live_recording ? FrontierGate::RecordingOff
                                                 : FrontierGate::Shown;
    auto parts = rt.frontier.status(mode, gate, stored.recording, now);
    Json assistant = assistant::assistant_auth_member(mode, Json::parse(*stored.assistant, nullptr, false),
                                                      rt.sources.assistant, process_env);
    Json members = {{"context_gauge", std::move(parts.context_gauge)},
                    {"frontier", std::move(parts.frontier)},
                    {"assistant", std::move(assistant)}};
    send_reply(res, reply_ok_text(std::make_shared<const std::string>(with_members(*stored.text, members))));
}

}  // namespace

void register_activity_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    ServiceContext& ctx = rt->ctx;
    server.Get("/replay/recent", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto mode = request_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        std::size_t count = count_param(req, 80, 500);
        auto entries = ctx.db.read([&](Tx& tx) { return replay_entries(tx, *mode, count); });
        if (!entries) return send_reply(res, reply_storage_failure(entries.error()));
        send_reply(res, reply_ok({{"mode", app_mode_word(*mode)}, {"entries", std::move(*entries)}}));
    });

    server.Get("/terminal/recent", [rt](const httplib::Request& req, httplib::Response& res) {
        auto mode = query_or_header_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        auto events = rt->feed.recent(*mode, count_param(req, 80, TerminalFeed::kKept));
        send_reply(res, reply_ok(Json(std::move(events))));
    });

    // Event streams end at the stop rather than hold it until their next heartbeat.
    server.on_stop([rt] { rt->feed.close(); });
    server.Get("/stream/terminal", [rt, &server](const httplib::Request& req, httplib::Response& res) {
        auto mode = query_or_header_mode(req);
        if (!mode) return send_reply(res, reply_error(400, mode.error().message));
        AppMode m = *mode;
        // The browser's own reconnect names the last event it received, so
        // what was published while it was away is sent first.
        std::string last_id = req.get_header_value("Last-Event-ID");
        auto after =
            std::make_shared<std::uint64_t>(last_id.empty() ? rt->feed.last_seq() : rt->feed.resume_after(m, last_id));
        int heartbeat_ms = rt->sources.stream_heartbeat_ms;
        res.set_header("X-Accel-Buffering", "no");
        res.set_chunked_content_provider(
            "text/event-stream", [rt, &server, m, after, heartbeat_ms](std::size_t, httplib::DataSink& sink) {
                std::string hello = "retry: 3000\n: connected\n\n";
                if (!sink.write(hello.data(), hello.size())) return false;
                while (server.is_running() && !rt->feed.closed()) {
                    auto events = rt->feed.wait_after(m, *after, heartbeat_ms);
                    if (events.empty() && rt->feed.closed()) break;
                    std::string out;
                    for (const auto& e : events)
                        out += "id: " + e.value("id", "") +
                               "\ndata: " + e.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n";
                    if (events.empty()) out = ": heartbeat " + iso_utc_ms(wall_ms()) + "\n\n";
                    if (!sink.write(out.data(), out.size())) return false;
                }
                sink.done();
                return true;
            });
    });

    server.GetQuick(
        "/background/status",
        [&ctx, rt](const httplib::Request& req, httplib::Response& res) {
            auto mode = query_or_header_mode(req);
            if (!mode) return false;
            auto stored = ctx.db.read_now([&](Tx& tx) { return status_stored(ctx, *rt, tx, *mode, KeptStatus::Only); });
            if (!stored || !stored->text) return false;
            send_status(*rt, *mode, *stored, res);
            return true;
        },
        [&ctx, rt](const httplib::Request& req, httplib::Response& res) {
            auto mode = query_or_header_mode(req);
            if (!mode) return send_reply(res, reply_error(400, mode.error().message));
            auto stored = ctx.db.read([&](Tx& tx) { return status_stored(ctx, *rt, tx, *mode, KeptStatus::OrBuilt); });
            if (!stored) return send_reply(res, reply_storage_failure(stored.error()));
            send_status(*rt, *mode, *stored, res);
        });
}

}  // namespace vexa::service
