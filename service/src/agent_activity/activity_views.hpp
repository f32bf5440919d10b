// The answers of the where-you-left-off requests, built from the stored
// events: one item per session (or per project, as a task), its details
// with a handoff text and a timeline. Git facts are read live with the git
// program and kept for a few seconds per folder, since the pages poll.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "agent_activity/agent_store.hpp"
#include "agent_activity/git_probe.hpp"
#include "support/result.hpp"

namespace vexa::agent_activity {

class GitFactsCache {
public:
    GitFacts facts(const std::string& root);

private:
    struct Kept {
        GitFacts facts;
        std::chrono::steady_clock::time_point at;
    };
    std::mutex mu_;
    std::map<std::string, Kept> kept_;
};

// "project-" + 16 hex of the root's digest.
std::string task_id_of_root(const std::string& root);

Result<Json> activity_overview(AgentStore& store, GitFactsCache& git);
// Nothing when no such session or task is stored.
Result<std::optional<Json>> session_details(AgentStore& store, GitFactsCache& git, const std::string& provider,
                                            const std::string& session_id);
Result<std::optional<Json>> task_details(AgentStore& store, GitFactsCache& git, const std::string& task_id);

}  // namespace vexa::agent_activity
