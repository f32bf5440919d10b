// One registration function per endpoint family; register_all_routes calls
// each. A new family adds its own file and one line in register_all.cpp.
#pragma once

namespace httplib {
class Server;
}

namespace vexa::service {

struct ServiceContext;

void register_health_routes(httplib::Server& server, ServiceContext& ctx);
void register_settings_routes(httplib::Server& server, ServiceContext& ctx);
void register_security_routes(httplib::Server& server, ServiceContext& ctx);
void register_sandbox_routes(httplib::Server& server, ServiceContext& ctx);
void register_limits_routes(httplib::Server& server, ServiceContext& ctx);
// The capture proxy, statistics, activity feed and agent usage (metering/).
void register_metering_routes(httplib::Server& server, ServiceContext& ctx);

void register_all_routes(httplib::Server& server, ServiceContext& ctx);

}  // namespace vexa::service
