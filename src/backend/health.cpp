#include "backend/health.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/unique_fd.hpp"
#include "windows_runtime/listeners.hpp"
#include "windows_runtime/terminate.hpp"

namespace vexa::backend {

namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the event until the deadline; false on time-out or error.
bool wait_for(int fd, short events, Clock::time_point until) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, remaining_ms(until));
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (p.revents & (events | POLLHUP)) != 0 && (p.revents & POLLNVAL) == 0;
    }
}

UniqueFd connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fd;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (errno != EINPROGRESS) return UniqueFd();
    if (!wait_for(fd.get(), POLLOUT, Clock::now() + timeout)) return UniqueFd();
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return UniqueFd();
    return fd;
}

bool valid_utf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n\f\v";
    auto a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return {};
    auto b = s.find_last_not_of(blanks);
    return s.substr(a, b - a + 1);
}

std::optional<std::uint64_t> unsigned_member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    auto v = it->get<std::int64_t>();
    if (v < 0) return std::nullopt;
    return static_cast<std::uint64_t>(v);
}

struct ReportedOwner {
    std::optional<std::uint64_t> owner_pid;
    std::optional<std::uint64_t> pid;
};
ReportedOwner reported_owner(const std::optional<nlohmann::json>& answer) {
    ReportedOwner out;
    if (!answer || !answer->is_object()) return out;
    auto instance = answer->find("instance");
    if (instance == answer->end() || !instance->is_object()) return out;
    out.owner_pid = unsigned_member(*instance, "owner_pid");
    out.pid = unsigned_member(*instance, "pid");
    return out;
}

std::string host_port(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

}  // namespace

std::string health_request(std::uint16_t port) {
    return "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
}

std::optional<std::string> fetch_health_answer(std::uint16_t port, const HttpTimeouts& timeouts) {
    UniqueFd fd = connect_loopback(port, timeouts.connect);
    if (!fd) return std::nullopt;
    const std::string request = health_request(port);
    auto write_until = Clock::now() + timeouts.write;
    std::size_t sent = 0;
    while (sent < request.size()) {
        if (!wait_for(fd.get(), POLLOUT, write_until)) return std::nullopt;
        ssize_t n = ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;
        sent += static_cast<std::size_t>(n);
    }
    // One deadline for the whole answer: a trickle of bytes cannot extend it.
    auto read_until = Clock::now() + timeouts.read;
    std::string answer;
    char buf[4096];
    for (;;) {
        if (!wait_for(fd.get(), POLLIN, read_until)) return std::nullopt;
        ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        answer.append(buf, static_cast<std::size_t>(n));
        if (answer.size() > kHealthAnswerLimit) return std::nullopt;
    }
    if (!valid_utf8(answer)) return std::nullopt;
    return answer;
}

bool is_status_200(const std::string& answer) {
    std::string line = answer.substr(0, answer.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "HTTP/1.x 200 ..." only: a body or reason phrase holding 200 is no status.
    auto sp = line.find(' ');
    if (sp == std::string::npos || !line.starts_with("HTTP/")) return false;
    return line.compare(sp + 1, 3, "200") == 0 && (line.size() == sp + 4 || line[sp + 4] == ' ');
}

std::optional<nlohmann::json> health_body(const std::string& answer) {
    auto split = answer.find("\r\n\r\n");
    if (split == std::string::npos) return std::nullopt;
    std::string body = trim(answer.substr(split + 4));
    auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::optional<nlohmann::json> probe_backend_health(std::uint16_t port) {
    auto answer = fetch_health_answer(port, kProbeTimeouts);
    if (!answer) return std::nullopt;
    return health_body(*answer);
}

std::string render_exit_status(std::uint32_t code) {
    if ((code & 0x80000000u) != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", code);
        return std::string("exit code: 0x") + hex;
    }
    return "exit code: " + std::to_string(code);
}

Result<BackendExitState> poll_backend_exit(app_state::BackendState& state) {
    std::lock_guard lock(state.mutex);
    if (!state.process) return BackendExitState{BackendExitKind::NoChild, 0};
    VEXA_ASSIGN_OR_RETURN(auto check, windows_runtime::try_wait_backend(*state.process));
    if (!check.exited) return BackendExitState{};
    return BackendExitState{BackendExitKind::Exited, check.exit_code};
}

Result<void> wait_for_backend_health(app_state::BackendState& state, std::uint16_t port, std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    const auto own_pid = static_cast<std::uint64_t>(::getpid());
    const std::string where = host_port(port);
    for (;;) {
        if (Clock::now() - start >= limit)
            return fail(ErrorKind::Other, "Vexa backend did not report healthy on " + where + " within " +
                                              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " seconds.");
        auto answer = fetch_health_answer(port, kWaitTimeouts);
        if (answer && is_status_200(*answer)) {
            auto probe = probe_backend_health(port);
            auto owner = reported_owner(probe);
            if (owner.owner_pid == own_pid && owner.pid && *owner.pid < (1ull << 32)) {
                std::lock_guard lock(state.mutex);
                if (state.process) {
                    auto owned = windows_runtime::listener_is_owned_by_backend(*state.process, "127.0.0.1", port,
                                                                                static_cast<std::uint32_t>(*owner.pid));
                    if (!owned) return fail(ErrorKind::Other, "Native backend ownership could not be corroborated: " + owned.error().message);
                    if (*owned) return ok();
                }
            }
            VEXA_ASSIGN_OR_RETURN(auto exit, poll_backend_exit(state));
            if (exit.kind == BackendExitKind::Exited) {
                std::string owner_text = owner.owner_pid ? "Some(" + std::to_string(*owner.owner_pid) + ")" : "None";
                return fail(ErrorKind::Other, "Vexa backend exited (" + render_exit_status(exit.exit_code) + ") and port " + where +
                                                  " is answered by a different backend (owner pid " + owner_text + ").");
            }
        }
        VEXA_ASSIGN_OR_RETURN(auto exit, poll_backend_exit(state));
        if (exit.kind == BackendExitKind::Exited)
            return fail(ErrorKind::Other, "Vexa backend exited before becoming healthy on " + where + " (status: " +
                                              render_exit_status(exit.exit_code) + ").");
        if (exit.kind == BackendExitKind::NoChild)
            return fail(ErrorKind::Other, "Vexa backend process was stopped before it became healthy on " + where + ".");
        std::this_thread::sleep_for(kHealthPollPause);
    }
}

}  // namespace vexa::backend
