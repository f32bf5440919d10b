// Test-side isolation shared by the desktop tests and the benchmarks that
// start the real test shell: this process's own variant of the isolated
// identity, chosen on first use, and a look at whether a loopback port is
// held.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::test {

// A suffix whose sentinel port no other test process holds (claimed by a lock
// file under /tmp for as long as this process lives, and not listening now)
// and no outgoing connection takes meanwhile (this process keeps it bound,
// without listening), never the plain isolated identity's port. Every shell this process starts
// gets the suffix (VEXA_TEST_IDENTITY_SUFFIX), so tests and benchmarks of
// other processes and build folders run beside it without meeting its
// sentinel port or data folder.
struct TestIdentity {
    std::string suffix;
    std::string identifier;
    std::uint16_t sentinel_port = 0;
};
const TestIdentity& test_identity();

// Whether a socket holds 127.0.0.1:port or *:port (listening, or bound by a
// test that keeps the port busy), read from /proc/net/tcp so that asking
// never touches the holder. Connections waiting out TIME_WAIT do not count.
bool loopback_port_held(std::uint16_t port);

}  // namespace vexa::test
