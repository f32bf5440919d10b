#include "shell/quit_signals.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>

#include "shell/threads.hpp"
#include "support/unique_fd.hpp"

namespace vexa::shell {

namespace {

// The write end, read by the handler; a signal handler can reach nothing but
// a process-wide value.
std::atomic<int> g_signal_pipe_write{-1};

void on_quit_signal(int) {
    const int saved = errno;
    const int fd = g_signal_pipe_write.load();
    const char byte = 1;
    if (fd >= 0) (void)!::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

Result<void> install_quit_signals(std::function<void()> on_signal) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error("pipe2", errno));
    UniqueFd read_end(fds[0]);
    UniqueFd write_end(fds[1]);
    // A full pipe must never block the handler; one pending byte is enough.
    (void)::fcntl(write_end.get(), F_SETFL, O_NONBLOCK);

    auto watcher = [read_owner = std::make_shared<UniqueFd>(std::move(read_end)), on_signal = std::move(on_signal)] {
        for (;;) {
            char byte;
            const ssize_t n = ::read(read_owner->get(), &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            on_signal();
        }
    };
    VEXA_TRY(spawn_detached_thread("vexa-signals", 0, std::move(watcher)));
    g_signal_pipe_write.store(write_end.release());

    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        if (::sigaction(sig, &action, nullptr) != 0) return fail(os_error("sigaction", errno));
    return ok();
}

}  // namespace vexa::shell
