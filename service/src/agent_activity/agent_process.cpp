/*
 * Both the search and the later check go through read_process_stat, which parses one stat line.
 * find_agent_process climbs the parent links and returns a pid with its start ticks;
 * agent_process_state takes that pair back and compares it with what runs now. A default pair,
 * with pid 0, comes out as Unknown.
 */
#include "agent_activity/agent_process.hpp"

#include <unistd.h>
#include <array>
#include <cstdlib>
#include <sstream>

#include "support/atomic_file.hpp"

namespace vexa::agent_activity {

std::optional<ProcessStat> read_process_stat(std::int64_t pid) {
    if (pid <= 0) return std::nullopt;
    auto text = read_file("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!text) return std::nullopt;
    auto open = text->find('(');
    // The name may itself contain parentheses, as in "12 (a) b) S 1", so it ends at the last one.
    auto close = text->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    ProcessStat st;
    st.comm = text->substr(open + 1, close - open - 1);
    std::istringstream rest(text->substr(close + 1));
    std::string field;
    // Fields after the name: state (3), ppid (4), ..., starttime (22).
    for (int n = 3; n <= 22 && rest >> field; ++n) {
        if (n == 3) st.state = field.empty() ? '?' : field[0];
        if (n == 4) st.ppid = std::atoll(field.c_str());
        if (n == 22) st.start_ticks = std::atoll(field.c_str());
    }
    return st;
}

AgentProcess find_agent_process() {
    static const std::array<const char*, 6> shells = {"sh", "bash", "dash", "zsh", "fish", "timeout"};
    std::int64_t pid = ::getppid();
    // At most four ancestors are looked at, stopping before pid 1. With sh 900 under node 880, 900
    // is skipped and 880 returned.
    for (int hops = 0; hops < 4 && pid > 1; ++hops) {
        auto st = read_process_stat(pid);
        if (!st) break;
        bool shell = false;
        for (const char* s : shells) shell = shell || st->comm == s;
        if (!shell) return AgentProcess{pid, st->start_ticks};
        pid = st->ppid;
    }
    return {};
}

ProcessState agent_process_state(std::int64_t pid, std::int64_t start_ticks) {
    if (pid <= 0) return ProcessState::Unknown;
    auto st = read_process_stat(pid);
    // A zombie keeps its stat entry, so the state letter is checked too.
    if (!st || st->state == 'Z' || st->state == 'X') return ProcessState::NotRunning;
    // A start_ticks of 0 skips this comparison.
    if (start_ticks != 0 && st->start_ticks != start_ticks) return ProcessState::NotRunning;
    return ProcessState::Open;
}

const char* process_state_word(ProcessState state) {
    switch (state) {
        case ProcessState::Open: return "open";
        case ProcessState::NotRunning: return "not_running";
        case ProcessState::Unknown: break;
    }
    return "unknown";
}

}  // namespace vexa::agent_activity
