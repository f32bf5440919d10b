// Who listens on a local TCP port, and the proof that a listener is the
// backend this shell started. The table comes from the kernel's sock_diag
// answer (else /proc/net/tcp and /proc/net/tcp6); socket inodes are mapped to
// processes through /proc/*/fd.
// Several processes holding one socket (a fork that inherited it) count as
// their root process. A socket whose holder cannot be found counts as an
// unknown owner (id 0), so the proof fails closed and an inspection fails.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"
#include "windows_runtime/backend_process.hpp"

namespace vexa::windows_runtime {

// Rows of one listener table, as read from /proc/net/tcp{,6}.
struct ListenerRow {
    bool listening = false;
    bool loopback_or_wildcard = false;  // can accept a connection to 127.0.0.1
    std::uint16_t port = 0;
    std::uint64_t inode = 0;
};
// Parses the text of /proc/net/tcp (ipv6 false) or /proc/net/tcp6; malformed lines are skipped.
std::vector<ListenerRow> parse_tcp_table(std::string_view text, bool ipv6);

// The distinct owners of the listeners on 127.0.0.1 / 0.0.0.0 (and the IPv6
// wildcard or mapped forms that also take IPv4 loopback connections) at the
// port, in table order. Host must be exactly "127.0.0.1" or "localhost".
Result<std::vector<std::uint32_t>> read_local_listener_pids(std::string_view host, std::uint16_t port);

// True only when the one listener is the expected process, in the record's
// job, running, with the record's executable, and still the one listener.
Result<bool> listener_is_owned_by_backend(const BackendProcess& backend, std::string_view host, std::uint16_t port,
                                          std::uint32_t expected_pid);

// readlink /proc/PID/exe.
Result<std::string> process_image_path_by_pid(pid_t pid);

struct ListenerProcess {
    std::string pid;
    std::string process_name;            // last component of the image path
    std::vector<std::string> arguments;  // always empty here
    std::string image_path;
};

// Every listener described, or the text of the first failure (one
// unreadable listener fails the whole inspection).
struct ListenerInspection {
    std::vector<ListenerProcess> listeners;
    std::string error;  // non-empty when the inspection failed
    bool ok() const { return error.empty(); }
};
ListenerInspection inspect_port_listeners(std::string_view host, std::uint16_t port);

}  // namespace vexa::windows_runtime
