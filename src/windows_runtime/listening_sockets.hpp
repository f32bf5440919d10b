// The kernel's own list of listening TCP sockets on one port, asked over a
// sock_diag netlink socket. Unlike /proc/net/tcp, whose reading walks every
// connection of the machine (milliseconds each time, more on a busy host),
// a question about listeners only walks the listening table.
#pragma once

#include <cstdint>
#include <vector>

#include "support/result.hpp"
#include "windows_runtime/listeners.hpp"

namespace vexa::windows_runtime {

// IPv4 and IPv6 listeners on `port`, as rows of the listener table (all with
// `listening` set). An error when the kernel does not answer the question.
Result<std::vector<ListenerRow>> read_listening_sockets(std::uint16_t port);

}  // namespace vexa::windows_runtime
