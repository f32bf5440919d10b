#include "windows_runtime/session_kill.hpp"

#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "windows_runtime/pidfd_calls.hpp"
#include "windows_runtime/proc_stat.hpp"

namespace vexa::windows_runtime {

namespace {

struct KillPass {
    pid_t session_id;
    pid_t self;
    int signalled = 0;
    int error = 0;
};

// Pins the process with a pidfd, re-reads its session through the pinned
// id (the id cannot be reused while the pidfd is open) and only then kills.
bool kill_if_member(pid_t pid, void* context) {
    auto* pass = static_cast<KillPass*>(context);
    if (pid == pass->self) return true;
    ProcStat stat;
    if (!read_proc_stat(pid, stat) || stat.session != pass->session_id || has_ended(stat)) return true;
    int fd = sys_pidfd_open(pid);
    if (fd < 0) return true;  // gone meanwhile
    if (read_proc_stat(pid, stat) && stat.session == pass->session_id && !has_ended(stat)) {
        if (sys_pidfd_send_signal(fd, SIGKILL) == 0) {
            ++pass->signalled;
        } else if (errno != ESRCH && pass->error == 0) {
            pass->error = errno;
        }
    }
    ::close(fd);  // raw: also runs in the keeper program, which uses no owner objects
    return true;
}

}  // namespace

int kill_session_raw(pid_t session_id) {
    KillPass pass{session_id, static_cast<pid_t>(::syscall(SYS_getpid))};
    if (!for_each_proc_pid(&kill_if_member, &pass)) return -EIO;
    if (pass.error != 0) return -pass.error;
    return pass.signalled;
}

}  // namespace vexa::windows_runtime
