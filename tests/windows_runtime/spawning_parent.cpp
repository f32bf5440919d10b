// A shell stand-in for the orphan test: launches the fake sidecar in its job
// (a tree that also listens) and then sleeps until it is killed. Arguments:
// the fake's path and the port.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "windows_runtime/spawn.hpp"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    vexa::windows_runtime::LaunchDescription d;
    d.program = argv[1];
    d.arguments = {"tree-healthy", "--bind-host", "127.0.0.1", "--bind-port", argv[2]};
    int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    auto child = vexa::windows_runtime::spawn_backend_in_job(d, null_fd, null_fd);
    if (!child) {
        std::fprintf(stderr, "spawn failed: %s\n", child.error().message.c_str());
        return 1;
    }
    std::printf("%u\n", child->pid);
    std::fflush(stdout);
    for (;;) ::pause();
}
