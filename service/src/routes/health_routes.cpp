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

// All but the uptime stays the same for the life of the process: written
// once, with the uptime and the version added to it per answer, where the
// object's key order puts them.
struct SteadyHealth {
    std::string text;
    std::string version;
};

SteadyHealth steady_health(const ServiceContext& ctx) {
    Json instance = {
        {"pid", static_cast<std::uint32_t>(::getpid())},
        {"owner_pid", ctx.config.owner_pid ? Json(*ctx.config.owner_pid) : Json(nullptr)},
        {"bind_host", ctx.config.bind_host},
        {"bind_port", ctx.config.bind_port},
        {"started_at", iso_utc(ctx.started_wall)},
        {"desktop_mode", ctx.config.desktop_mode},
        {"isolated_test_identity", ctx.config.isolated_test_identity},
    };
    return {reply_text({{"status", "ok"}, {"service", "vexa-backend"}, {"instance", std::move(instance)}}),
            reply_text(VEXA_SERVICE_VERSION)};
}

void fill_health(const ServiceContext& ctx, const SteadyHealth& steady, http::Response& res) {
    auto uptime = std::chrono::duration_cast<std::chrono::milliseconds>(ctx.clock.monotonic() - ctx.started_at);
    send_reply(res, reply_ok_text(std::make_shared<const std::string>(with_member_texts(
                        steady.text, {{"uptime_ms", reply_text(uptime.count())}, {"version", steady.version}}))));
}

}  // namespace

void register_health_routes(HttpServer& server, ServiceContext& ctx) {
    // Built from memory alone, so always answered on the I/O thread.
    auto steady = std::make_shared<const SteadyHealth>(steady_health(ctx));
    server.GetQuick(
        "/health",
        [&ctx, steady](const http::Request&, http::Response& res) {
            fill_health(ctx, *steady, res);
            return true;
        },
        [&ctx, steady](const http::Request&, http::Response& res) { fill_health(ctx, *steady, res); });
}

}  // namespace vexa::service
