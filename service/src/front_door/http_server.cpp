#include "front_door/http_server.hpp"

#include <sys/resource.h>
#include <cerrno>
#include <string_view>

#include "core/http_reply.hpp"
#include "core/log.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "security/request_guard.hpp"

namespace vexa::service {

namespace {

constexpr const char* kAllowedHeaders =
    "Content-Type, X-Vexa-Mode, X-Vexa-Local-Token, X-Vexa-Client-Build, X-Vexa-Local-Runtime-Key, Cache-Control, "
    "Pragma";
constexpr const char* kAllowedMethods = "GET, POST, PATCH, PUT, DELETE, OPTIONS";

void set_header_once(http::Response& res, const char* name, const std::string& value) {
    if (!res.has_header(name)) res.set_header(name, value);
}

void apply_common_headers(const http::Request& req, http::Response& res) {
    set_header_once(res, "Cache-Control", "no-store");
    if (req.has_header("Origin")) {
        std::string origin = req.header("Origin");
        if (origin_is_allowed(origin)) {
            set_header_once(res, "Access-Control-Allow-Origin", origin);
            set_header_once(res, "Vary", "Origin");
        }
    }
}

// Refusals are written on the lane of callers without the token.
GuardDecision refuse(http::Response& res, int status, const char* detail) {
    send_reply(res, reply_error(status, detail));
    return {GuardVerdict::Answered, kOtherLane};
}

bool holds_local_token(const ServiceConfig& config, const http::Request& req) {
    std::string presented;
    if (req.has_header("X-Vexa-Local-Token")) presented = req.header("X-Vexa-Local-Token");
    else if (path_accepts_query_token(req.path) && req.has_param("vexa_token")) presented = req.param("vexa_token");
    return token_matches(presented, config.local_token);
}

// Token-free callers are told apart by what they may reach without it.
std::size_t token_free_lane(std::string_view path) {
    if (path.substr(0, 7) == "/proxy/") return kProxyLane;
    if (path.substr(0, 10) == "/frontier/") return kExtensionLane;
    return kOtherLane;
}

GuardDecision guard_request(const ServiceConfig& config, const http::Request& req, http::Response& res) {
    apply_common_headers(req, res);
    if (!req.has_header("Host") || !host_is_allowed(req.header("Host"), config.bind_port))
        return refuse(res, 403, "Host not allowed.");

    if (req.method == "OPTIONS") {
        bool allowed = req.has_header("Origin") && origin_is_allowed(req.header("Origin")) &&
                       req.has_header("Access-Control-Request-Method");
        if (!allowed) return refuse(res, 403, "CORS preflight refused.");
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", kAllowedMethods);
        res.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
        res.set_header("Access-Control-Max-Age", "600");
        return {GuardVerdict::Answered, kOtherLane};
    }

    if (holds_local_token(config, req)) return {GuardVerdict::Continue, kAppLane};
    if (path_skips_token(req.path)) return {GuardVerdict::Continue, token_free_lane(req.path)};
    return refuse(res, 401, "Missing or invalid local token.");
}

}  // namespace

namespace {

Result<void> raise_open_file_limit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return fail(os_error("getrlimit", errno));
    if (files.rlim_cur == files.rlim_max) return ok();
    files.rlim_cur = files.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &files) != 0) return fail(os_error("setrlimit", errno));
    return ok();
}

}  // namespace

HttpOptions service_http_options() {
    HttpOptions options;
    constexpr std::size_t kMiB = 1024 * 1024;
    options.lanes.assign(4, Lane{});
    // Refusals and answers at hand: no body is ever read there.
    options.lanes[kOtherLane] = Lane{16, 1 * kMiB, 256};
    // The pages' polls, saves and event streams, the assistant's calls.
    options.lanes[kAppLane] = Lane{512, 64 * kMiB, 1024};
    // A streamed call holds its worker for its whole length: room for
    // thousands at once, and for the bodies of the largest uploads.
    options.lanes[kProxyLane] = Lane{2048, 192 * kMiB, 1024};
    // Heartbeats, reports and hand-off long polls of a handful of tabs.
    options.lanes[kExtensionLane] = Lane{128, 16 * kMiB, 256};
    return options;
}

std::unique_ptr<HttpServer> make_server(const ServiceConfig& config, const HttpOptions& options) {
    auto server = std::make_unique<HttpServer>(options);
    server->set_guard(
        [&config](const http::Request& req, http::Response& res) { return guard_request(config, req, res); });
    // Only the server's own refusals get our JSON body; a route's answer
    // (a provider's error passed through the proxy) goes out as it is.
    server->set_own_answer([](const http::Request& req, http::Response& res, int status, const char* detail) {
        apply_common_headers(req, res);
        send_reply(res, reply_error(status, detail));
    });
    server->set_exception_log(
        [](const http::Request& req) { log_line("request failed with an exception: " + req.method + " " + req.path); });
    server->set_answer_log([](const http::Request& req, const http::Response& res) {
        // Only refusals and failures, and never the query string or headers.
        if (res.status < 400) return;
        if (req.method.empty()) log_line("malformed request -> " + std::to_string(res.status));
        else log_line(req.method + " " + req.path + " -> " + std::to_string(res.status));
    });
    return server;
}

Result<void> serve(HttpServer& server, const ServiceConfig& config) {
    if (auto raised = raise_open_file_limit(); !raised)
        log_line("open-file limit stays as it was: " + raised.error().message);
    VEXA_TRY(server.bind(config.bind_host, config.bind_port));
    log_line("listening on " + config.bind_host + ":" + std::to_string(config.bind_port));
    return server.run();
}

}  // namespace vexa::service
