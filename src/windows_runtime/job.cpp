#include "windows_runtime/job.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>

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
    ::close(fd);  // raw: also runs in the keeper, where no owner object may be used
    return true;
}

// Answers the count signalled, or -errno.
int kill_session_raw(pid_t session_id) {
    KillPass pass{session_id, static_cast<pid_t>(::syscall(SYS_getpid))};
    if (!for_each_proc_pid(&kill_if_member, &pass)) return -EIO;
    if (pass.error != 0) return -pass.error;
    return pass.signalled;
}

void sleep_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

[[noreturn]] void run_keeper(pid_t session_id, int watch_fd) {
    (void)::setsid();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int s : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE}) (void)::sigaction(s, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Hold nothing of the shell's: an inherited output pipe would keep a
    // reader waiting for as long as the keeper lives.
    if (watch_fd > 0) (void)::syscall(SYS_close_range, 0u, static_cast<unsigned>(watch_fd - 1), 0u);
    (void)::syscall(SYS_close_range, static_cast<unsigned>(watch_fd + 1), ~0u, 0u);
    char byte;
    for (;;) {
        ssize_t n = ::read(watch_fd, &byte, 1);
        if (n == 0) break;
        if (n < 0 && errno != EINTR) break;
    }
    // The owner let go (or died): end the session, bounded so a process we
    // may not signal cannot keep the keeper alive for ever.
    for (int round = 0; round < 1000; ++round) {
        if (kill_session_raw(session_id) <= 0) break;
        sleep_ms(10);
    }
    ::_exit(0);
}

}  // namespace

Result<int> kill_session_members(pid_t session_id) {
    if (session_id <= 0 || session_id == ::getsid(0))
        return fail(ErrorKind::InvalidInput, "invalid backend job session");
    int n = kill_session_raw(session_id);
    if (n < 0) return fail(os_error("kill", -n));
    return n;
}

Result<JobHandle> start_job_keeper(pid_t session_id) {
    // Never aim a keeper at the shell's own session.
    if (session_id <= 0 || session_id == ::getsid(0))
        return fail(ErrorKind::InvalidInput, "invalid backend job session");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error("pipe2", errno));
    UniqueFd read_end(fds[0]);
    UniqueFd write_end(fds[1]);
    pid_t middle = ::fork();
    if (middle < 0) return fail(os_error("fork", errno));
    if (middle == 0) {
        pid_t keeper = ::fork();
        if (keeper == 0) {
            ::close(fds[1]);
            run_keeper(session_id, fds[0]);
        }
        ::_exit(keeper < 0 ? 1 : 0);
    }
    read_end.reset();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR) return fail(os_error("waitpid", errno));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(os_error("fork", EAGAIN));
    return JobHandle(session_id, std::move(write_end));
}

}  // namespace vexa::windows_runtime
