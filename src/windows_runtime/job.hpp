// The job that holds the backend's process tree. The backend leads its own
// session, and every process it starts stays in that session; a small keeper
// process outside the session holds the read end of a pipe whose write end
// lives here. When this handle is released, or this process dies however it
// dies, the keeper sees end-of-file and kills every process of the session:
// the POSIX form of a kill-on-close job.
#pragma once

#include <sys/types.h>

#include <string>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::windows_runtime {

class JobHandle {
public:
    JobHandle() = default;
    JobHandle(pid_t session_id, UniqueFd keeper_pipe) : session_id_(session_id), keeper_pipe_(std::move(keeper_pipe)) {}
    JobHandle(JobHandle&&) noexcept = default;
    JobHandle& operator=(JobHandle&&) noexcept = default;
    JobHandle(const JobHandle&) = delete;
    JobHandle& operator=(const JobHandle&) = delete;
    ~JobHandle() = default;

    bool valid() const { return session_id_ > 0; }
    pid_t session_id() const { return session_id_; }
    // Closes the keeper pipe: the keeper then ends whatever is left of the session.
    void reset() {
        keeper_pipe_.reset();
        session_id_ = -1;
    }

private:
    pid_t session_id_ = -1;
    UniqueFd keeper_pipe_;
};

// Starts the keeper program for a session and answers once it holds the job.
// It is detached (double fork) so this process never has to reap it, and
// leads a session of its own so that terminal signals aimed at the shell do
// not take it down first. Uses only system calls between the fork and the
// exec, so it is safe from a multi-threaded process. A keeper that cannot be
// run, or that ends before it holds the job, is an error.
Result<JobHandle> start_job_keeper(pid_t session_id, const std::string& keeper_program);

// The keeper program beside the running executable.
Result<std::string> job_keeper_beside_executable();

// Kills every live process of the session (each pinned with a pidfd and
// re-checked before the signal); answers how many were signalled.
Result<int> kill_session_members(pid_t session_id);

}  // namespace vexa::windows_runtime
