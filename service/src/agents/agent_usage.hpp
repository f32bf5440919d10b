// The coding agents' usage windows, read from their local files: the Codex
// CLI's rollout files (the newest one's last rate-limit report) and the
// line Claude Code's status line (vexa-agent-hook statusline) records in a
// usage file. Only the last usable line counts, so files are read from
// their end backwards, never whole, and a file's result is kept until its
// size or modification time changes; the newest rollout file is found
// without walking the sessions folder on every call (newest_rollout.hpp).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "agents/newest_rollout.hpp"

namespace vexa::service {

class AgentUsageReader {
public:
    AgentUsageReader(std::string codex_sessions_dir, std::string claude_usage_file)
        : codex_dir_(std::move(codex_sessions_dir)),
          claude_file_(std::move(claude_usage_file)),
          codex_newest_(codex_dir_) {}

    // {codex: entry, claude_code: entry}; an entry without a source says
    // status "unavailable" with the reason.
    nlohmann::json snapshot();

private:
    struct Cached {
        std::uintmax_t size = 0;
        std::int64_t mtime_ns = 0;
        nlohmann::json last;  // the last usable line's JSON, or null
    };
    nlohmann::json last_usable_line(const std::string& path, const char* needle, std::int64_t& mtime_ms);

    std::string codex_dir_;
    std::string claude_file_;
    std::mutex mu_;
    NewestRollout codex_newest_;  // under mu_
    std::map<std::string, Cached> cache_;
};

}  // namespace vexa::service
