// Ending the backend's job and confirming that it ended: the main process,
// every process that was in the session when the snapshot was taken, and
// any process of the session found afterwards. The snapshot comes before
// the kill, and a failed snapshot never prevents the kill: the tree still
// ends, its end is just not confirmed.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <vector>

#include "support/result.hpp"
#include "support/unique_fd.hpp"
#include "windows_runtime/backend_process.hpp"

namespace vexa::windows_runtime {

// Success only when everything ended before the deadline; otherwise timed
// out "backend job did not finish terminating", or the operating-system
// error of the inspection or the kill. At least one check always runs.
Result<void> terminate_backend_job(BackendProcess& process, std::chrono::nanoseconds deadline);

// Non-blocking: has the main backend process exited, and with what code.
Result<ExitCheck> try_wait_backend(const BackendProcess& process);

// True only when the process is alive and in the record's session.
bool process_is_in_backend_job(const BackendProcess& process, pid_t pid);

// The live members of a session, each pinned with a pidfd (an id cannot be
// reused while its pidfd is open) and re-checked after pinning.
struct PinnedProcess {
    pid_t pid;
    UniqueFd pidfd;
};
Result<std::vector<PinnedProcess>> snapshot_session(pid_t session_id);

}  // namespace vexa::windows_runtime
