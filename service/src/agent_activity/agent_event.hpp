// One thing a coding agent's hook told us, as it travels through the inbox
// and into the store. Only what the monitor needs survives the hook: the
// event name, the session, the folder, times, the model and the agent's
// process; never prompt text, tool input or output, or a transcript path.
// An agent's note (its own short account, from `vexa-agent-hook note`) is
// the one free text, and it is scrubbed of secret-looking text and cut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::agent_activity {

using Json = nlohmann::json;

// session_start, turn_start, turn_end, needs_input, session_end: from the
// agent's hooks; note: the agent's own account; test: the pipeline check.
bool is_event_kind(const std::string& kind);

struct AgentNote {
    std::string status;  // working, waiting, blocked, done (or empty)
    std::string done, left, why, next, model, effort, pr, checks, task;
};

struct AgentEvent {
    std::string event_id;  // 32 hex, unique: a file ingested twice is stored once
    std::string kind;
    std::string provider;  // claude_code
    std::string session_id;
    std::string cwd;  // absolute folder the agent runs in
    std::int64_t at_ms = 0;
    std::string model;
    std::string effort;            // the reasoning effort the agent reported (Stop carries it)
    std::int64_t agent_pid = 0;    // 0: unknown
    std::int64_t agent_start = 0;  // the process's start time in clock ticks (guards pid reuse)
    std::string source;            // hook, agent, check
    std::optional<AgentNote> note;
};

// The inbox file's JSON ({"v": 1, ...}).
Json event_to_json(const AgentEvent& event);
// Validates a file's JSON: known kind, bounded ids and folders, times; note
// texts are scrubbed and cut. Fails with a fixed message.
Result<AgentEvent> event_from_json(const Json& file);

// The kind of a Claude Code hook event name ("SessionStart" ...); empty when
// the monitor does not record it.
std::string kind_of_hook_event(const std::string& hook_event_name);

// What the hook keeps of a hook's stdin payload. Unknown fields are dropped.
AgentEvent event_from_hook_payload(const Json& payload, const std::string& kind, std::int64_t now);

// A note's fields as given on the command line, checked like a file's.
AgentNote clean_note(AgentNote note);

}  // namespace vexa::agent_activity
