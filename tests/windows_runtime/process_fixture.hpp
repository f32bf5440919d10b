// Helpers for the process tests: a temporary folder, the fake sidecar's
// path, a loopback port nobody holds, and waiting for processes to vanish.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/unique_fd.hpp"
#include "windows_runtime/proc_stat.hpp"

namespace vexa::testing {

inline std::filesystem::path make_temp_dir() { return vexa::test::make_temp_folder("vexa-process"); }

// A port the system just handed out and released again.
inline std::uint16_t free_port() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// A listener owned by this test process: a foreign listener to the backend.
// A listening socket on host:port (an IPv6 host when it holds ':'; `v6only`
// then says whether it also takes IPv4 connections), or an invalid one.
inline UniqueFd listen_on(std::uint16_t port, const char* host = "127.0.0.1", bool v6only = true) {
    const bool ipv6 = std::string_view(host).find(':') != std::string_view::npos;
    UniqueFd fd(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int one = 1, only = v6only ? 1 : 0;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage addr{};
    socklen_t length = sizeof(sockaddr_in);
    if (ipv6) {
        ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        auto& a6 = reinterpret_cast<sockaddr_in6&>(addr);
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(port);
        ::inet_pton(AF_INET6, host, &a6.sin6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        auto& a4 = reinterpret_cast<sockaddr_in&>(addr);
        a4.sin_family = AF_INET;
        a4.sin_port = htons(port);
        ::inet_pton(AF_INET, host, &a4.sin_addr);
    }
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), length) != 0 || ::listen(fd.get(), 4) != 0)
        return UniqueFd();
    return fd;
}

inline std::vector<pid_t> live_session_members(pid_t session) {
    struct Ctx {
        pid_t session;
        std::vector<pid_t> found;
    } ctx{session, {}};
    windows_runtime::for_each_proc_pid(
        [](pid_t pid, void* c) {
            auto* state = static_cast<Ctx*>(c);
            windows_runtime::ProcStat st;
            if (windows_runtime::read_proc_stat(pid, st) && st.session == state->session &&
                !windows_runtime::has_ended(st))
                state->found.push_back(pid);
            return true;
        },
        &ctx);
    return ctx.found;
}

// Polls until the condition holds or the limit passes; answers the last check.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace vexa::testing
