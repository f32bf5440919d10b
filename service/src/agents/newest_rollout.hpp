// The most recently written Codex rollout file ("rollout-*.jsonl" anywhere
// under the sessions folder, which Codex splits by year, month and day).
// The pages poll for it every few seconds while months of sessions pile up
// there, so the folder is walked once and then watched (inotify): a rollout
// file that changed is looked at alone, and only a change that can hand the
// title to an older file (the newest one removed, renamed or given an older
// time; a folder created, removed or moved; missed events) walks it again.
// Where watching is not possible (no inotify, no watch left, a rollout file
// that is a symbolic link, whose target's writes no watch sees) every call
// walks, as before.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "support/unique_fd.hpp"

namespace vexa::service {

struct RolloutFile {
    std::filesystem::path path;  // empty: none
    std::filesystem::file_time_type written{};
};

// One walk of the folder: the rollout file with the latest write time.
RolloutFile newest_rollout_by_walk(const std::filesystem::path& root);

// Not thread-safe: its owner serialises the calls.
class NewestRollout {
public:
    explicit NewestRollout(std::filesystem::path root) : root_(std::move(root)) {}

    RolloutFile newest();

private:
    enum class Walk { Needed, NotNeeded };
    void walk();
    bool watch_folder(const std::filesystem::path& folder);
    Walk read_events();
    Walk note_change(const std::filesystem::path& file);

    std::filesystem::path root_;
    UniqueFd events_;                               // valid while the walk's answer is watched
    std::map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
    RolloutFile newest_;
    bool watchable_ = true;  // false once a walk could not watch the folder
};

}  // namespace vexa::service
