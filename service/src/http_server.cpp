#include "http_server.hpp"

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include "http_reply.hpp"
#include "log.hpp"
#include "security/request_guard.hpp"

namespace vexa::service {

namespace {

constexpr const char* kAllowedHeaders =
    "Content-Type, X-Vexa-Mode, X-Vexa-Local-Token, X-Vexa-Client-Build, Cache-Control, Pragma";
constexpr const char* kAllowedMethods = "GET, POST, PATCH, PUT, DELETE, OPTIONS";

void set_header_once(httplib::Response& res, const char* name, const std::string& value) {
    if (!res.has_header(name)) res.set_header(name, value);
}

void apply_common_headers(const httplib::Request& req, httplib::Response& res) {
    set_header_once(res, "Cache-Control", "no-store");
    if (req.has_header("Origin")) {
        std::string origin = req.get_header_value("Origin");
        if (origin_is_allowed(origin)) {
            set_header_once(res, "Access-Control-Allow-Origin", origin);
            set_header_once(res, "Vary", "Origin");
        }
    }
}

httplib::Server::HandlerResponse refuse(httplib::Response& res, int status, const char* detail) {
    send_reply(res, reply_error(status, detail));
    return httplib::Server::HandlerResponse::Handled;
}

httplib::Server::HandlerResponse guard_request(const ServiceConfig& config, const httplib::Request& req,
                                              httplib::Response& res) {
    apply_common_headers(req, res);
    if (!req.has_header("Host") || !host_is_allowed(req.get_header_value("Host"), config.bind_port))
        return refuse(res, 403, "Host not allowed.");

    if (req.method == "OPTIONS") {
        bool allowed = req.has_header("Origin") && origin_is_allowed(req.get_header_value("Origin")) &&
                       req.has_header("Access-Control-Request-Method");
        if (!allowed) return refuse(res, 403, "CORS preflight refused.");
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", kAllowedMethods);
        res.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
        res.set_header("Access-Control-Max-Age", "600");
        return httplib::Server::HandlerResponse::Handled;
    }

    if (path_skips_token(req.path)) return httplib::Server::HandlerResponse::Unhandled;
    std::string presented;
    if (req.has_header("X-Vexa-Local-Token")) presented = req.get_header_value("X-Vexa-Local-Token");
    else if (path_accepts_query_token(req.path) && req.has_param("vexa_token")) presented = req.get_param_value("vexa_token");
    if (!token_matches(presented, config.local_token)) return refuse(res, 401, "Missing or invalid local token.");
    return httplib::Server::HandlerResponse::Unhandled;
}

const char* status_detail(int status) {
    switch (status) {
        case 400: return "Bad request.";
        case 404: return "Not found.";
        case 405: return "Method not allowed.";
        case 413: return "Request body is too large.";
        case 414: return "Request target is too long.";
        default: return status >= 500 ? "Internal error." : "Request refused.";
    }
}

}  // namespace

std::unique_ptr<httplib::Server> make_server(const ServiceConfig& config, const ServerOptions& options) {
    auto server = std::make_unique<httplib::Server>();
    std::size_t threads = options.worker_threads;
    server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server->set_keep_alive_timeout(options.keep_alive_seconds);
    server->set_read_timeout(options.io_timeout_seconds, 0);
    server->set_write_timeout(options.io_timeout_seconds, 0);
    server->set_payload_max_length(options.max_body_bytes);
    // Answers go out as a head and then a body (or chunks); without this a
    // client's delayed acknowledgement holds each body back by up to 40 ms.
    server->set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which would let a second
    // process listen on our port; the shell proves the listener is ours alone.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->set_pre_routing_handler([&config](const httplib::Request& req, httplib::Response& res) {
        return guard_request(config, req, res);
    });
    server->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        apply_common_headers(req, res);
        // An answer that carries its own body (a text, or a provider that
        // streams one, as the capture proxy passes on a provider's error)
        // goes out as it is; only bodiless refusals get our detail.
        if (!res.body.empty() || res.content_provider_) return httplib::Server::HandlerResponse::Unhandled;
        // An oversize body is a bad request like any other malformed input.
        int original = res.status;
        send_reply(res, reply_error(original == 413 ? 400 : original, status_detail(original)));
        return httplib::Server::HandlerResponse::Handled;
    }));
    server->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        log_line("request failed with an exception: " + req.method + " " + req.path);
        apply_common_headers(req, res);
        send_reply(res, reply_error(500, "Internal error."));
    });
    server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        // Only refusals and failures, and never the query string or headers.
        if (res.status >= 400) log_line(req.method + " " + req.path + " -> " + std::to_string(res.status));
    });
    return server;
}

Result<void> serve(httplib::Server& server, const ServiceConfig& config) {
    if (!server.bind_to_port(config.bind_host, config.bind_port)) return fail(ErrorKind::Os, "could not listen on the bind address");
    log_line("listening on " + config.bind_host + ":" + std::to_string(config.bind_port));
    if (!server.listen_after_bind()) return fail(ErrorKind::Os, "server loop ended with an error");
    return ok();
}

}  // namespace vexa::service
