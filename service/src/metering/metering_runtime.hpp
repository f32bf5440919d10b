// What the proxy, statistics, activity, agent and frontier endpoints share:
// the sources configuration, the price table, admission control, the
// terminal feed and the browser tabs the extension reports. Built once by
// the composition root (service_root) and kept alive by it and by the route
// handlers that hold it.
#pragma once

#include <memory>

#include "activity/terminal_feed.hpp"
#include "agents/agent_usage.hpp"
#include "collectors/org_collectors.hpp"
#include "core/service_context.hpp"
#include "frontier/handoff_requests.hpp"
#include "frontier/tab_registry.hpp"
#include "metering/admission.hpp"
#include "metering/flight_counters.hpp"
#include "metering/kept_live_stats.hpp"
#include "pricing/price_table.hpp"
#include "proxy/key_projects.hpp"
#include "proxy/local_sources.hpp"
#include "proxy/proxy_input.hpp"
#include "proxy/resolved_targets.hpp"
#include "proxy/upstream_call.hpp"
#include "stats/row_sums.hpp"
#include "storage/kept_answer.hpp"
#include "storage/kept_file_text.hpp"

namespace vexa::service {

struct MeteringRuntime {
    MeteringRuntime(ServiceContext& c, LocalSources s, const PriceTable& p)
        : ctx(c),
          sources(std::move(s)),
          upstream_urls(read_upstreams(sources.upstreams)),
          prices(p),
          admission(c.clock, c.db, c.settings, p),
          feed(c.clock),
          agents(sources.codex_sessions_dir, sources.claude_code_usage_file),
          frontier(sources.frontier),
          handoffs(c.clock, HandoffLimits{sources.frontier.handoff_expiry_ms}),
          collectors(std::make_unique<OrgCollectors>(c.db, c.secrets, c.settings, p, sources.collectors,
                                                     outbound::OwnListener{c.config.bind_host, c.config.bind_port})) {}

    ServiceContext& ctx;
    LocalSources sources;
    const ConfiguredUpstreams upstream_urls;  // sources.upstreams, each read once
    ResolvedTargets upstream_targets;         // request targets checked against them before
    const PriceTable& prices;
    AdmissionControl admission;
    FlightCounters flight;
    TerminalFeed feed;
    AgentUsageReader agents;
    UpstreamPool upstreams;
    KeyProjects key_projects;
    KeptAnswer background_status;
    KeptAnswer background_assistant;           // the store's part of the status' assistant member
    KeptFileText background_assistant_member;  // that member whole, with the device's credentials file
    KeptAnswer stats;                          // the live stats record, kept while it reads the same
    KeptLiveStats stats_answer;                // that record with the flight rules' member
    SummaryMemo summaries;                     // the store part; the frontier parts are added per request
    FrontierTabs frontier;
    HandoffRequests handoffs;
    std::unique_ptr<OrgCollectors> collectors;  // last: its poller stops first
};

}  // namespace vexa::service
