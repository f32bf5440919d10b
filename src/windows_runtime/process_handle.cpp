/*
 * Watches, signals and finally reaps one child through its pidfd. try_wait and send_signal leave
 * the zombie in place, so they can be repeated in any order while the handle is held. reset, which
 * move assignment and the destructor also run, ends that: it kills if needed, waits, reaps and
 * closes.
 */
#include "windows_runtime/process_handle.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "windows_runtime/pidfd_calls.hpp"

namespace vexa::windows_runtime {

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    // Without this test a self-move would kill the child it should keep.
    if (this != &other) {
        reset();
        pidfd_ = std::move(other.pidfd_);
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

Result<ExitCheck> ProcessHandle::try_wait() const {
    siginfo_t info{};
    if (sys_waitid_pidfd(pidfd_.get(), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return fail(os_error("waitid", errno));
    // With WNOHANG a child that still runs gives success and si_pid 0.
    if (info.si_pid == 0) return ExitCheck{};
    ExitCheck answer{true, 0};
    if (info.si_code == CLD_EXITED) {
        answer.exit_code = static_cast<std::uint32_t>(info.si_status);
    } else {
        // si_status holds the signal number here, so SIGKILL (9) gives 137.
        answer.exit_code = 128u + static_cast<std::uint32_t>(info.si_status);
    }
    return answer;
}

Result<void> ProcessHandle::send_signal(int signal) const {
    if (sys_pidfd_send_signal(pidfd_.get(), signal) != 0 && errno != ESRCH)
        return fail(os_error("pidfd_send_signal", errno));
    return ok();
}

void ProcessHandle::reset() {
    if (!pidfd_.valid()) return;
    if (!pidfd_has_exited(pidfd_.get())) {
        (void)sys_pidfd_send_signal(pidfd_.get(), SIGKILL);
        pollfd p{pidfd_.get(), POLLIN, 0};
        // A killed process normally dies at once; a process stuck in the
        // kernel is left as a zombie rather than blocking the caller.
        while (::poll(&p, 1, 1000) < 0 && errno == EINTR) {}
    }
    // No WNOWAIT this time, so this call reaps; it needs the pidfd, which is therefore closed
    // afterwards.
    siginfo_t info{};
    (void)sys_waitid_pidfd(pidfd_.get(), &info, WEXITED | WNOHANG);
    pidfd_.reset();
    pid_ = -1;
}

Result<UniqueFd> open_pidfd(pid_t pid) {
    int fd = sys_pidfd_open(pid);
    if (fd < 0) return fail(os_error("pidfd_open", errno));
    return UniqueFd(fd);
}

bool pidfd_has_exited(int pidfd) {
    pollfd p{pidfd, POLLIN, 0};
    for (;;) {
        int n = ::poll(&p, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        // No event, or a poll error other than EINTR, counts as not exited.
        return n > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
    }
}

}  // namespace vexa::windows_runtime
