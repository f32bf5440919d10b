#include "routes/routes.hpp"

namespace vexa::service {

void register_all_routes(HttpServer& server, ServiceContext& ctx) {
    register_health_routes(server, ctx);
    register_settings_routes(server, ctx);
    register_security_routes(server, ctx);
    register_sandbox_routes(server, ctx);
    register_limits_routes(server, ctx);
    register_credit_routes(server, ctx);
    register_vault_routes(server, ctx);
    register_metering_routes(server, ctx);
    register_agent_activity_routes(server, ctx);
    register_notification_routes(server, ctx);
}

}  // namespace vexa::service
