/*
 * Picks a loopback port, makes temporary folders, and starts a backend whose database, log and
 * home all lie in one folder. Backend::start writes the sources file before it spawns the child,
 * then waits for the health answer on the port it passed. Port and token stay in the Backend, so
 * later requests use the values the child was given.
 */
#include "bench/backend_process.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/health_wait.hpp"
#include "support/unique_fd.hpp"

namespace bench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string arg(int argc, char** argv, const char* name, std::string fallback) {
    // Stops one short of the end so that argv[i + 1] exists; a name given last, without a value,
    // yields the fallback.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return fallback;
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket
// closes on return so that the child can bind the port; 0 means the bind failed.
std::uint16_t free_loopback_port() {
    vexa::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 0;
    socklen_t len = sizeof addr;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

TempDir::TempDir(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place. On failure `path` stays empty and the destructor removes
    // nothing.
    if (::mkdtemp(pattern.data())) path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

bool Backend::start(const std::string& binary, const std::string& dir, const nlohmann::json& sources) {
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the child starts.
    std::ofstream(dir + "/local-sources.json") << sources.dump();
    port = free_loopback_port();
    db_path = dir + "/vexa.db";
    ChildOptions o;
    o.argv = {binary, "--bind-host", "127.0.0.1", "--bind-port", std::to_string(port), "--db-path", db_path};
    o.extra_env = {"VEXA_LOCAL_TOKEN=" + token, "VEXA_OWNER_PID=" + std::to_string(::getpid()),
                   "VEXA_RUNTIME_DIR=" + dir, "VEXA_DESKTOP_MODE=1", "HOME=" + dir};
    o.output_file = dir + "/backend-output.log";
    o.workdir = dir;
    auto spawned = Child::spawn(o);
    if (!spawned) {
        std::fprintf(stderr, "bench: %s\n", spawned.error().message.c_str());
        return false;
    }
    child.emplace(std::move(*spawned));
    if (vexa::test::wait_for_health(port, {.limit = 10s, .pause = 50ms, .gone = {}, .pid = child->pid()})) return true;
    std::fprintf(stderr, "bench: vexa-backend did not answer GET /health within 10 s\n");
    return false;
}

}  // namespace bench
