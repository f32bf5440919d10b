// Killing every live process of a session, with system calls only (no
// allocation, no locks), so that the job keeper program and the shell share
// one implementation.
#pragma once

#include <sys/types.h>

namespace vexa::windows_runtime {

// Each member is pinned with a pidfd and re-checked before the signal; the
// calling process is never signalled. Answers the count signalled, or -errno.
int kill_session_raw(pid_t session_id);

}  // namespace vexa::windows_runtime
