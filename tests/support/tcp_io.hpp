// The loopback TCP calls under the test client and the fake peers' server,
// each with a deadline kept inside poll so a silent peer cannot hold a test.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::test::tcp {

using Deadline = std::chrono::steady_clock::time_point;

Result<UniqueFd> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout);
// A listening socket on a free loopback port; its number in `port`.
Result<UniqueFd> listen_loopback(std::uint16_t& port);
Result<void> send_all(int fd, std::string_view bytes, Deadline deadline);
// Bytes received (0: the peer closed), TimedOut at the deadline.
Result<std::size_t> receive_some(int fd, char* buf, std::size_t size, Deadline deadline);
// Waits until fd is readable (or `wake` is); false when woken or at the deadline.
bool wait_readable(int fd, int wake, Deadline deadline);
// True when the peer has closed a kept connection (or sent bytes nobody asked for).
bool gone_or_talking(int fd);

}  // namespace vexa::test::tcp
