// The coding agent's process, from /proc: the hook finds it as its nearest
// ancestor that is not a shell, and the service later asks whether that
// same process (same pid and start time, so a reused pid does not count)
// is still there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexa::agent_activity {

struct ProcessStat {
    std::string comm;
    std::int64_t ppid = 0;
    std::int64_t start_ticks = 0;
    char state = '?';
};

std::optional<ProcessStat> read_process_stat(std::int64_t pid);

struct AgentProcess {
    std::int64_t pid = 0;
    std::int64_t start_ticks = 0;
};

// Starting at the hook's parent, skipping the shells between.
AgentProcess find_agent_process();

enum class ProcessState { Open, NotRunning, Unknown };
ProcessState agent_process_state(std::int64_t pid, std::int64_t start_ticks);
const char* process_state_word(ProcessState state);

}  // namespace vexa::agent_activity
