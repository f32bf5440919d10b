#include "core/lifecycle.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "core/log.hpp"

namespace vexa::service {

namespace {

sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

int pidfd_open_call(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool process_exists(std::uint32_t pid) {
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno == EPERM;
}

}  // namespace

Result<void> block_stop_signals() {
    sigset_t set = stop_signals();
    int rc = pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (rc != 0) return fail(os_error("pthread_sigmask", rc));
    // A client closing its socket mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    return ok();
}

Result<std::unique_ptr<LifecycleWatch>> LifecycleWatch::start(std::optional<std::uint32_t> owner_pid,
                                                              std::function<void(std::string)> on_stop) {
    std::unique_ptr<LifecycleWatch> w(new LifecycleWatch());
    w->owner_pid_ = owner_pid;
    w->on_stop_ = std::move(on_stop);
    sigset_t set = stop_signals();
    w->signal_fd_ = UniqueFd(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!w->signal_fd_) return fail(os_error("signalfd", errno));
    w->wake_fd_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!w->wake_fd_) return fail(os_error("eventfd", errno));
    if (owner_pid) {
        int fd = pidfd_open_call(static_cast<pid_t>(*owner_pid));
        // Without a pidfd (ESRCH: the owner is already gone; ENOSYS: an old
        // kernel) the thread falls back to checking the pid itself.
        if (fd >= 0) w->owner_fd_ = UniqueFd(fd);
    }
    w->thread_ = std::thread([raw = w.get()] { raw->run(); });
    return w;
}

LifecycleWatch::~LifecycleWatch() {
    std::uint64_t one = 1;
    if (wake_fd_) (void)!::write(wake_fd_.get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

void LifecycleWatch::stop_and_watch(const char* reason) {
    on_stop_(reason);
    // A request that never ends (a stream whose upstream went silent) keeps
    // the server from finishing its stop; the process must still end. The
    // destructor's wake-up means the stop finished in time. Every committed
    // write is already on disk, so ending without unwinding loses nothing.
    pollfd wake{wake_fd_.get(), POLLIN, 0};
    int rc;
    do rc = ::poll(&wake, 1, kStopGraceMs);
    while (rc < 0 && errno == EINTR);
    if (rc > 0) return;
    log_line("stop did not finish within 10 s; exiting now");
    std::_Exit(1);
}

void LifecycleWatch::run() {
    while (true) {
        if (owner_pid_ && !owner_fd_ && !process_exists(*owner_pid_)) {
            stop_and_watch("owner process is gone");
            return;
        }
        pollfd fds[3] = {{signal_fd_.get(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}, {owner_fd_.get(), POLLIN, 0}};
        nfds_t count = owner_fd_ ? 3 : 2;
        // Without a pidfd the owner is checked once a second.
        int timeout_ms = (owner_pid_ && !owner_fd_) ? 1000 : -1;
        int rc = ::poll(fds, count, timeout_ms);
        if (rc < 0) {
            if (errno == EINTR) continue;
            stop_and_watch("lifecycle poll failed");
            return;
        }
        if (fds[1].revents) return;  // destructor: the service is ending anyway
        if (fds[0].revents) {
            signalfd_siginfo info{};
            (void)!::read(signal_fd_.get(), &info, sizeof info);
            stop_and_watch("stop signal received");
            return;
        }
        if (count == 3 && fds[2].revents) {
            stop_and_watch("owner process is gone");
            return;
        }
    }
}

}  // namespace vexa::service
