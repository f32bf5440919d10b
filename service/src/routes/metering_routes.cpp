// Builds the metering runtime once and registers every endpoint family that
// shares it: the capture proxy, statistics, activity, agent usage and the
// browser extension's reports.
#include <httplib.h>

#include "config.hpp"
#include "log.hpp"
#include "metering/metering_runtime.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

void register_metering_routes(HttpServer& server, ServiceContext& ctx) {
    std::string home = process_env("HOME").value_or("");
    const outbound::OwnListener own{ctx.config.bind_host, ctx.config.bind_port};
    auto sources = load_local_sources(ctx.config.data_dir, home, own);
    LocalSources chosen;
    if (sources) {
        chosen = std::move(*sources);
    } else {
        // A file we cannot read must not send traffic to the defaults: no
        // upstream is configured until it is fixed.
        log_line("local-sources.json refused: " + sources.error().message);
        chosen = default_local_sources(home);
        chosen.upstreams.clear();
        chosen.collectors.bases.clear();
    }
    auto rt = std::make_shared<MeteringRuntime>(ctx, std::move(chosen), PriceTable::embedded());
    register_proxy_routes(server, rt);
    register_stats_routes(server, rt);
    register_activity_routes(server, rt);
    register_agent_routes(server, rt);
    register_frontier_routes(server, rt);
    register_collector_routes(server, rt);
    register_assistant_routes(server, rt);
    rt->collectors->start_polling();
}

}  // namespace vexa::service
