// Plain loopback sockets for tests and benchmarks that hold many
// connections at once (slow heads, idle kept-alive connections), where an
// HTTP client library would hide what each connection does.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/unique_fd.hpp"

namespace vexa::test {

inline UniqueFd connect_loopback(std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
    return fd;
}

// A listening socket on a free loopback port (its number in `port`); empty on failure.
inline UniqueFd listen_loopback(std::uint16_t& port, int backlog = 4) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd.get(), backlog) != 0 || ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return {};
    port = ntohs(addr.sin_port);
    return fd;
}

inline bool send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One answer with a Content-Length on a kept-alive connection: its status,
// or 0 when none came within the limit.
inline int read_answer_status(int fd, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    std::string raw;
    auto deadline = Clock::now() + limit;
    char buf[4096];
    while (true) {
        auto head_end = raw.find("\r\n\r\n");
        if (head_end != std::string::npos) {
            auto at = raw.find("Content-Length: ");
            std::size_t length = at == std::string::npos ? 0 : std::strtoul(raw.c_str() + at + 16, nullptr, 10);
            if (raw.size() >= head_end + 4 + length) return std::atoi(raw.c_str() + 9);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return 0;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return 0;
        raw.append(buf, static_cast<std::size_t>(n));
    }
}

// True once the peer has closed (or reset) the connection within the wait.
inline bool closed_by_peer(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(wait.count(), 0))) <= 0) return false;
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
}

// Raises this process's open-file limit to the hard limit; the limit now.
inline std::size_t raise_open_file_limit() {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::getrlimit(RLIMIT_NOFILE, &files);
    return static_cast<std::size_t>(files.rlim_cur);
}

}  // namespace vexa::test
