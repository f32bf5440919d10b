// Moves complete inbox files into the store: woken by inotify when a file
// is renamed into the inbox, and by a periodic scan (the backstop for a
// missed notification and for files written while the service was down).
// Each stored event gets a receipt; a malformed file is set aside.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "agent_activity/agent_store.hpp"
#include "agent_activity/inbox.hpp"
#include "support/unique_fd.hpp"

namespace vexa::agent_activity {

class AgentIngest {
public:
    AgentIngest(std::string inbox, AgentStore& store);
    ~AgentIngest();  // stops and joins the worker
    AgentIngest(const AgentIngest&) = delete;
    AgentIngest& operator=(const AgentIngest&) = delete;

    // Starts the worker (creating the inbox 0700); false when it cannot run.
    bool start();
    // One pass now, from any thread (serialised with the worker's).
    InboxCounts scan_now();

private:
    void run();
    std::string inbox_;
    AgentStore& store_;
    std::mutex scan_mu_;
    UniqueFd stop_fd_;  // eventfd
    std::thread worker_;
};

}  // namespace vexa::agent_activity
