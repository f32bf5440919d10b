// What the /agent-activity routes share: the agents' store, the inbox
// watcher that fills it, the integration set-up and the git facts cache.
// The service's composition root builds it and starts the watcher; a part
// that could not be made stays empty and the routes say so.
#pragma once

#include <memory>
#include <string>

#include "agent_activity/activity_views.hpp"
#include "agent_activity/agent_store.hpp"
#include "agent_activity/ingest.hpp"
#include "agent_activity/integrations.hpp"

namespace vexa::agent_activity {

struct AgentActivityRuntime {
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentIngest> ingest;
    IntegrationSetup setup;
    GitFactsCache git;
    std::string data_dir;
};

}  // namespace vexa::agent_activity
