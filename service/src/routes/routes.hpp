// Every endpoint family's registration. The composition root (service_root)
// builds the parts they share; register_all_routes hands each family its
// parts, one call per family. A new family adds its own file, a line here
// and a line in register_all.cpp.
#pragma once

#include <memory>

namespace vexa::agent_activity {
struct AgentActivityRuntime;
}

namespace vexa::service::notifications {
class NotificationService;
}

namespace vexa::service {

class HttpServer;
struct MeteringRuntime;
struct ServiceContext;

// What the families share, built by the composition root.
struct RouteParts {
    std::shared_ptr<MeteringRuntime> metering;
    std::shared_ptr<agent_activity::AgentActivityRuntime> agent_activity;
    std::shared_ptr<notifications::NotificationService> notifications;
};

void register_health_routes(HttpServer& server, ServiceContext& ctx);
void register_settings_routes(HttpServer& server, ServiceContext& ctx);
void register_security_routes(HttpServer& server, ServiceContext& ctx);
void register_sandbox_routes(HttpServer& server, ServiceContext& ctx);
void register_limits_routes(HttpServer& server, ServiceContext& ctx);
void register_credit_routes(HttpServer& server, ServiceContext& ctx);
// The provider credential stores and the confirmed key reveal (vault/).
void register_vault_routes(HttpServer& server, ServiceContext& ctx);

// The families of the metering runtime (metering/): the capture proxy,
// statistics, activity feed, agent usage, the browser extension's reports,
// hand-offs and page pin, the organisation collectors and the assistant.
void register_proxy_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt);
void register_stats_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt);
void register_activity_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt);
void register_agent_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt);
void register_frontier_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt);
void register_handoff_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt);
void register_page_pin_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt);
void register_collector_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt);
void register_assistant_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt);

// Coding agents' reported activity and their connection to projects.
void register_agent_activity_routes(HttpServer& server, std::shared_ptr<agent_activity::AgentActivityRuntime> rt);

// Alert delivery: status, sender secrets, tests, receipts, dispatch (notifications/).
void register_notification_routes(HttpServer& server, std::shared_ptr<notifications::NotificationService> svc);

void register_all_routes(HttpServer& server, ServiceContext& ctx, const RouteParts& parts);

}  // namespace vexa::service
