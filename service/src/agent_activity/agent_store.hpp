// The agent-activity store: its own SQLite file (VEXA_AGENT_DB, else
// agent_activity.db in the data folder), apart from vexa.db, holding what
// coding agents' hooks reported (one row per event, with the receipt the
// service gave it) and the projects the monitor connected.
//
// Use:
//   auto store = AgentStore::open(path);            // creates, migrates
//   auto r = (*store)->record(event, root, head);   // idempotent on event_id
//   auto events = (*store)->session_events("claude_code", id, 200);
//
// Events are stored as the ingest cleaned them (event_from_json): never a
// prompt, tool data or transcript; note texts already scrubbed. Readers get
// plain records; every call is one transaction and safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent_activity/agent_event.hpp"
#include "support/result.hpp"

namespace vexa::service {
class Database;
}

namespace vexa::agent_activity {

struct Receipt {
    std::string receipt_id;  // "r-" + 16 hex
    std::int64_t received_ms = 0;
    bool first_time = true;  // false: this event_id was stored before (same receipt)
};

struct StoredEvent {
    AgentEvent event;
    std::string receipt_id;
    std::int64_t received_ms = 0;
    std::string project_root;  // the git top folder of the event's folder, else the folder
    std::string git_head;      // HEAD when the event arrived; empty when unknown
};

struct SessionKey {
    std::string provider;
    std::string session_id;
    std::int64_t last_at_ms = 0;
};

struct Integration {
    std::string provider;      // claude_code
    std::string project_root;  // real path
    std::string preset;        // recommended, minimal, detailed
    std::int64_t installed_ms = 0;
    // What connecting made (kept across reconnects): the settings file, and
    // the .claude folder it sits in; disconnecting removes them again when
    // nothing else is left in them.
    bool created_settings = false;
    bool created_folder = false;
};

class AgentStore {
public:
    static Result<std::unique_ptr<AgentStore>> open(const std::string& path);
    ~AgentStore();
    AgentStore(const AgentStore&) = delete;
    AgentStore& operator=(const AgentStore&) = delete;

    Result<Receipt> record(const AgentEvent& event, const std::string& project_root, const std::string& git_head);
    Result<std::optional<StoredEvent>> by_event_id(const std::string& event_id);
    // The earliest agent event (tests excluded) at or after since_ms in the
    // folder or below it.
    Result<std::optional<StoredEvent>> first_event_since(const std::string& provider, const std::string& root,
                                                         std::int64_t since_ms);
    // Oldest first, at most limit (the newest ones when there are more).
    Result<std::vector<StoredEvent>> session_events(const std::string& provider, const std::string& session_id,
                                                    std::size_t limit);
    // Sessions by their latest event, newest first.
    Result<std::vector<SessionKey>> recent_sessions(std::size_t limit);
    Result<std::vector<SessionKey>> sessions_in_root(const std::string& root, std::size_t limit);

    Result<std::vector<Integration>> integrations();
    Result<std::optional<Integration>> integration(const std::string& provider, const std::string& root);
    Result<void> save_integration(const Integration& integration);
    Result<void> remove_integration(const std::string& provider, const std::string& root);

private:
    explicit AgentStore(std::unique_ptr<service::Database> db);
    std::unique_ptr<service::Database> db_;
};

}  // namespace vexa::agent_activity
