// The backend's first word on its error log, as the moment to ask for its
// health. The backend takes some tens of milliseconds from its start to its
// listener and says so in that log; a first poll sent right after the spawn
// finds the port closed and then spends the whole pause between polls
// waiting. Watching the log lets the first poll wait for that line instead,
// never longer than the pause it would have spent: a backend that writes
// nothing is asked when the second poll would have asked it, and one that
// writes something else first is only asked early and answered as before.
//
// The watch is on the log's folder, started before the spawn, so a line the
// child writes before the wait begins is not missed, and the log's rotation
// (the old file moved aside, a new one made) is no write.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::backend {

class FirstOutputWatch {
public:
    enum class Seen { Written, Quiet };

    static Result<FirstOutputWatch> start(const std::filesystem::path& folder, std::string file_name);

    // Written once the file has been written to since the watch started (at
    // once if it already was), Quiet when `bound` passes first.
    Seen wait(std::chrono::milliseconds bound);

private:
    FirstOutputWatch(UniqueFd fd, std::string file_name) : fd_(std::move(fd)), file_name_(std::move(file_name)) {}
    bool written_in_queued_events();

    UniqueFd fd_;
    std::string file_name_;
    bool written_ = false;
};

}  // namespace vexa::backend
