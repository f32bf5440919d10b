// vexa-job-keeper: holds the backend's job for the shell (see
// job_keeper_program.hpp for its command line and descriptors). It waits for
// end-of-file on the owner's pipe and then kills every process of the
// backend's session. Small on purpose: it links only the C library and runs
// for as long as the shell does.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "windows_runtime/child_report.hpp"
#include "windows_runtime/job_keeper_program.hpp"
#include "windows_runtime/session_kill.hpp"

namespace {

using namespace vexa::windows_runtime;

// A decimal process id above zero, or 0.
pid_t parse_session(const char* text) {
    long value = 0;
    if (*text == '\0') return 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return 0;
        value = value * 10 + (*text - '0');
        if (value > 0x3fffffff) return 0;
    }
    return static_cast<pid_t>(value);
}

void sleep_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

}  // namespace

int main(int argc, char** argv) {
    const pid_t session_id = argc == 2 ? parse_session(argv[1]) : 0;
    if (session_id <= 0 || session_id == ::getsid(0)) return 2;
    // Terminal and hang-up signals aimed at the shell's group must not end
    // the keeper before the shell's job.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int s : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE}) (void)::sigaction(s, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Hold nothing of the shell's: not its folder, not a descriptor it left
    // open (an inherited output pipe would keep a reader waiting for as long
    // as the keeper lives).
    (void)!::chdir("/");
    (void)::syscall(SYS_close_range, 3u, ~0u, 0u);
    const char ready = kChildReady;
    (void)!::write(kKeeperReportFd, &ready, 1);  // a starter that died meanwhile leaves the pipe closed: fine
    (void)::dup2(kKeeperNullFd, kKeeperReportFd);
    char byte;
    for (;;) {
        ssize_t n = ::read(kKeeperWatchFd, &byte, 1);
        if (n == 0) break;
        if (n < 0 && errno != EINTR) break;
    }
    // The owner let go (or died): end the session, bounded so a process we
    // may not signal cannot keep the keeper alive for ever.
    for (int round = 0; round < 1000; ++round) {
        if (kill_session_raw(session_id) <= 0) break;
        sleep_ms(10);
    }
    return 0;
}
