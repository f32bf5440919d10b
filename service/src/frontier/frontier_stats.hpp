// The browser-page ("frontier") statistics and web limits answered from the
// tabs the extension reports, so the dashboard's browser figures rest on the
// same reports as the monitored page, its checklist and the Ghost. A report
// names the thread's observed messages and estimated tokens, never a usage
// limit notice: a provider with a reported tab is watched and shows no
// notice; one without stays unobserved. Pure functions of the tabs.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontier/tab_registry.hpp"

namespace vexa::service {

// The stats record of /stats?source=frontier; with no tab, nothing observed.
nlohmann::json frontier_stats_from_tabs(const std::vector<TabRecord>& tabs);

// The record of /stats/web_limits for claude, chatgpt and gemini.
nlohmann::json web_limits_from_tabs(const std::vector<TabRecord>& tabs);

}  // namespace vexa::service
