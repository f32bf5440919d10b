#include "platform/url_opener.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include "platform/engine_environment.hpp"

namespace platform {
namespace {

// posix_spawn's attribute and file-action records need explicit destruction.
struct SpawnSetup {
    posix_spawnattr_t attr{};
    posix_spawn_file_actions_t actions{};
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

OpenerEnd end_of(int status) {
    if (WIFSIGNALED(status)) return {OpenerEndKind::Signalled, WTERMSIG(status)};
    return {OpenerEndKind::Exited, WEXITSTATUS(status)};
}

}  // namespace

Result<OpenerEnd> open_url(std::string_view url, const UrlOpener& opener) {
    SpawnSetup setup;
    // The child starts with default signal handling and no blocked signals,
    // whatever the UI thread has set up, and sees none of our descriptors.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    std::string program = opener.program;
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    // The user's programs do not inherit what the app set for its own engine.
    std::vector<char*> environment = environment_for_user_programs();
    if (const int rc = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv, environment.data());
        rc != 0)
        return vexa::fail(vexa::os_error("posix_spawnp", rc));

    const auto deadline = std::chrono::steady_clock::now() + opener.timeout;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return end_of(status);
        if (done < 0 && errno != EINTR) return vexa::fail(vexa::os_error("waitpid", errno));
        if (std::chrono::steady_clock::now() >= deadline) {
            if (opener.at_timeout == AtTimeout::LeaveRunning) {
                // A desktop opener may stay alive as long as the browser it became.
                std::thread([pid] {
                    int ignored = 0;
                    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {}
                }).detach();
                return OpenerEnd{OpenerEndKind::TimedOut, 0};
            }
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            return OpenerEnd{OpenerEndKind::TimedOut, 0};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace platform
