// GET /health: the shell's health wait reads instance.owner_pid (the pid it
// gave us) and instance.pid (the listening process) to prove the port is
// served by its own child. No token is needed; nothing secret is in it.
#include <unistd.h>

#include "clock/clock.hpp"
#include "core/http_reply.hpp"
#include "core/service_context.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

namespace {

std::string iso_utc(std::chrono::system_clock::time_point t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

void fill_health(const ServiceContext& ctx, http::Response& res) {
    auto uptime = std::chrono::duration_cast<std::chrono::milliseconds>(ctx.clock.monotonic() - ctx.started_at);
    Json instance = {
        {"pid", static_cast<std::uint32_t>(::getpid())},
        {"owner_pid", ctx.config.owner_pid ? Json(*ctx.config.owner_pid) : Json(nullptr)},
        {"bind_host", ctx.config.bind_host},
        {"bind_port", ctx.config.bind_port},
        {"started_at", iso_utc(ctx.started_wall)},
        {"desktop_mode", ctx.config.desktop_mode},
        {"isolated_test_identity", ctx.config.isolated_test_identity},
    };
    send_reply(res, reply_ok({{"status", "ok"},
                              {"service", "vexa-backend"},
                              {"version", VEXA_SERVICE_VERSION},
                              {"uptime_ms", uptime.count()},
                              {"instance", std::move(instance)}}));
}

}  // namespace

void register_health_routes(HttpServer& server, ServiceContext& ctx) {
    // Built from memory alone, so always answered on the I/O thread.
    server.GetQuick(
        "/health",
        [&ctx](const http::Request&, http::Response& res) {
            fill_health(ctx, res);
            return true;
        },
        [&ctx](const http::Request&, http::Response& res) { fill_health(ctx, res); });
}

}  // namespace vexa::service
