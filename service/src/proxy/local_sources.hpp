// Where the service reaches things outside itself, read once at start from
// "local-sources.json" in the data folder (absent file: the defaults):
//   {"proxy_upstreams": {"openai": "https://api.openai.com/v1", ...},
//    "agent_usage": {"codex_sessions_dir": "...", "claude_code_usage_file": "..."},
//    "stream_heartbeat_ms": 15000, "proxy_body_limit_bytes": 33554432,
//    "frontier": {"stale_after_ms": 20000, "gone_after_ms": 180000, "selection_window_ms": 120000,
//                 "ambiguity_window_ms": 5000, "max_tabs": 64},
//    "admin_api_bases": {"openai": "https://api.openai.com", "anthropic": "https://api.anthropic.com"},
//    "collector_poll_ms": 900000, "collector_first_poll_ms": 60000, "collector_lookback_days": 7,
//    "assistant": {...}}  (proxy/assistant_sources.hpp)
// Tests point the upstreams at local fakes on loopback. Each upstream is the
// base the client's path below the provider's proxy base path is appended to.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "collectors/collector_config.hpp"
#include "frontier/frontier_windows.hpp"
#include "outbound/own_listener.hpp"
#include "proxy/assistant_sources.hpp"
#include "support/result.hpp"

namespace vexa::service {

struct LocalSources {
    std::map<std::string, std::string> upstreams;  // provider -> base URL, no trailing slash
    std::string codex_sessions_dir;                // rollout files of the Codex CLI
    std::string claude_code_usage_file;            // usage lines pushed by Claude Code's status line
    int stream_heartbeat_ms = 15000;
    FrontierWindows frontier;  // how the browser extension's tab reports age
    // The largest request body the capture proxy forwards (providers take
    // bodies of tens of MB: images as base64, long contexts).
    std::size_t proxy_body_limit_bytes = 32 * 1024 * 1024;
    CollectorConfig collectors;  // the admin usage-report collectors
    AssistantSources assistant;  // the assistant's cloud providers and time-outs
};

LocalSources default_local_sources(const std::string& home);

// The defaults with the file's values over them. A malformed file is an
// error (the service refuses to start rather than proxy somewhere unexpected),
// and so is an address that is the service's own listener: a proxy upstream
// so aimed would forward every call back into the proxy without end.
Result<LocalSources> load_local_sources(const std::string& data_dir, const std::string& home,
                                        const outbound::OwnListener& own);

}  // namespace vexa::service
