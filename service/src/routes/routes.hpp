// One registration function per endpoint family; register_all_routes calls
// each. A new family adds its own file and one line in register_all.cpp.
#pragma once

namespace vexa::service {

class HttpServer;
struct ServiceContext;

void register_health_routes(HttpServer& server, ServiceContext& ctx);
void register_settings_routes(HttpServer& server, ServiceContext& ctx);
void register_security_routes(HttpServer& server, ServiceContext& ctx);
void register_sandbox_routes(HttpServer& server, ServiceContext& ctx);
void register_limits_routes(HttpServer& server, ServiceContext& ctx);
void register_credit_routes(HttpServer& server, ServiceContext& ctx);
// The provider credential stores and the confirmed key reveal (vault/).
void register_vault_routes(HttpServer& server, ServiceContext& ctx);
// The capture proxy, statistics, activity feed and agent usage (metering/).
void register_metering_routes(HttpServer& server, ServiceContext& ctx);

// Coding agents' reported activity and their connection to projects.
void register_agent_activity_routes(HttpServer& server, ServiceContext& ctx);

// Alert delivery: status, sender secrets, tests, receipts, dispatch (notifications/).
void register_notification_routes(HttpServer& server, ServiceContext& ctx);

void register_all_routes(HttpServer& server, ServiceContext& ctx);

}  // namespace vexa::service
