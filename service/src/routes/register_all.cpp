#include "routes/routes.hpp"

namespace vexa::service {

// The order is the matching order of overlapping patterns; keep it.
void register_all_routes(HttpServer& server, ServiceContext& ctx, const RouteParts& parts) {
    register_health_routes(server, ctx);
    register_settings_routes(server, ctx);
    register_security_routes(server, ctx);
    register_sandbox_routes(server, ctx);
    register_limits_routes(server, ctx);
    register_credit_routes(server, ctx);
    register_vault_routes(server, ctx);
    register_proxy_routes(server, parts.metering);
    register_stats_routes(server, parts.metering);
    register_activity_routes(server, parts.metering);
    register_agent_routes(server, parts.metering);
    register_frontier_routes(server, parts.metering);
    register_handoff_routes(server, parts.metering);
    register_page_pin_routes(server, parts.metering);
    register_collector_routes(server, parts.metering);
    register_assistant_routes(server, parts.metering);
    register_agent_activity_routes(server, parts.agent_activity);
    register_notification_routes(server, parts.notifications);
}

}  // namespace vexa::service
