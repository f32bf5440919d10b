#include "isolation/test_identity.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "context/identity.hpp"
#include "support/unique_fd.hpp"

namespace vexa::test {

namespace {

// Holds the lock file of a port for the process's lifetime; a test process
// that ends (even killed) lets go of it.
UniqueFd claim_port_lock(std::uint16_t port) {
    const std::string path = "/tmp/vexa-test-sentinel-" + std::to_string(port) + ".lock";
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return UniqueFd();
    return fd;
}

// The sentinel ports lie inside the kernel's ephemeral range, so any
// process's outgoing connection (or a listener on a port picked free) could
// take this one while the tests still need it. A socket bound to it with
// SO_REUSEADDR and never listening keeps it out of that choice: connect()
// and bind to port 0 pass over an explicitly bound port, while the shell's
// own SO_REUSEADDR bind and listen still succeed, and a second listener
// still fails. A bound socket that does not listen is not in /proc/net/tcp,
// so loopback_port_held does not see it.
UniqueFd reserve_port(std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int one = 1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!fd || ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return UniqueFd();
    return fd;
}

TestIdentity choose_test_identity() {
    const std::uint16_t plain = context::sentinel_port_for(context::kIsolatedTestIdentifier);
    static UniqueFd held;      // kept until the process ends
    static UniqueFd reserved;  // likewise
    for (int n = 0; n < 5000; ++n) {
        TestIdentity id;
        id.suffix = "t" + std::to_string(n);
        id.identifier = context::isolated_test_identifier(id.suffix);
        id.sentinel_port = context::sentinel_port_for(id.identifier);
        if (id.sentinel_port == plain) continue;
        UniqueFd lock = claim_port_lock(id.sentinel_port);
        if (!lock || loopback_port_held(id.sentinel_port)) continue;
        UniqueFd reservation = reserve_port(id.sentinel_port);
        if (!reservation) continue;  // an outgoing connection has it now
        held = std::move(lock);
        reserved = std::move(reservation);
        return id;
    }
    std::fprintf(stderr, "no free sentinel port for a test identity\n");
    std::abort();
}

}  // namespace

const TestIdentity& test_identity() {
    static const TestIdentity chosen = choose_test_identity();
    return chosen;
}

bool loopback_port_held(std::uint16_t port) {
    char loopback[32], any[32];
    std::snprintf(loopback, sizeof loopback, "0100007F:%04X", static_cast<unsigned>(port));
    std::snprintf(any, sizeof any, "00000000:%04X", static_cast<unsigned>(port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if ((local == loopback || local == any) && state != "06") return true;
    }
    return false;
}

}  // namespace vexa::test
