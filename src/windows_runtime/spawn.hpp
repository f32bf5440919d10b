// Starting the backend inside its job. The child leads its own session and
// gets a parent-death signal of SIGKILL. The death signal follows the thread
// that forked, not the process, so the fork happens on a supervisor thread
// that lives as long as the process: forking from the short-lived start-up
// worker would kill a healthy backend when that worker ends.
//
// The child starts "suspended": it waits on a pipe until the shell has
// recorded it, set up its job keeper and seen it in its own session; the exec
// result comes back through a close-on-exec pipe, so an exec failure is an
// error with its errno text, never a running child. It inherits exactly
// three descriptors: standard input on /dev/null and the two log files.
// The job keeper is the program installed beside the running executable
// (job_keeper_program.hpp); without it no backend starts.
#pragma once

#include "support/result.hpp"
#include "windows_runtime/backend_process.hpp"
#include "windows_runtime/launch_description.hpp"

namespace vexa::windows_runtime {

// The caller keeps its two log descriptors; the child gets duplicates. The
// error kind is timed out only when the clean-up after a failure could not
// be confirmed.
Result<BackendProcess> spawn_backend_in_job(const LaunchDescription& launch, int stdout_fd, int stderr_fd);

}  // namespace vexa::windows_runtime
