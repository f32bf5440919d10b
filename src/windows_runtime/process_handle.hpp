// The handle of one child process: a pidfd, so the process cannot be confused
// with a later process that reuses its id. The exit status is read without
// reaping (WNOWAIT), so asking twice gives the same answer; the zombie is
// reaped only when the handle is released.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::windows_runtime {

// What try_wait answers: still running, or exited with its code. A child
// ended by a signal reports 128 + the signal number, as a shell would.
struct ExitCheck {
    bool exited = false;
    std::uint32_t exit_code = 0;
};

class ProcessHandle {
public:
    ProcessHandle() = default;
    // Takes an open pidfd of a child of this process.
    ProcessHandle(UniqueFd pidfd, pid_t pid) : pidfd_(std::move(pidfd)), pid_(pid) {}
    ProcessHandle(ProcessHandle&&) noexcept = default;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ~ProcessHandle() { reset(); }

    bool valid() const { return pidfd_.valid(); }
    pid_t pid() const { return pid_; }
    int fd() const { return pidfd_.get(); }

    // Non-blocking exit check; never reaps.
    Result<ExitCheck> try_wait() const;
    // pidfd_send_signal; a process that already exited is not an error.
    Result<void> send_signal(int signal) const;
    // Kills the child if it still runs, reaps it (waiting at most a short
    // while for a killed child to die) and closes the pidfd.
    void reset();

private:
    UniqueFd pidfd_;
    pid_t pid_ = -1;
};

// pidfd_open for any process id; ESRCH means the process is gone.
Result<UniqueFd> open_pidfd(pid_t pid);
// True when the pidfd reports the process has ended (zombie or reaped).
bool pidfd_has_exited(int pidfd);

}  // namespace vexa::windows_runtime
