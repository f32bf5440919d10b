#include "provider_limits/limits_validation.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app_state/app_mode.hpp"
#include "provider_limits/canonical_json.hpp"
#include "support/unique_fd.hpp"

namespace vexa::provider_limits {

namespace {

constexpr std::size_t kMaxAnswerBytes = 65536;

// A blocked send or receive that hit its time-out reports EAGAIN; name it as
// the time-out it is.
Error socket_error(const char* call, int err) {
    if (err == EAGAIN || err == EWOULDBLOCK) err = ETIMEDOUT;
    Error e = os_error(call, err);
    if (err == ETIMEDOUT) e.kind = ErrorKind::TimedOut;
    return e;
}

Result<UniqueFd> connect_loopback(std::uint16_t port, int timeout_ms) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fail(os_error("socket", errno));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) return fail(socket_error("connect", errno));
        pollfd p{fd.get(), POLLOUT, 0};
        int n;
        do {
            n = ::poll(&p, 1, timeout_ms);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return fail(os_error("poll", errno));
        if (n == 0) return fail(socket_error("connect", ETIMEDOUT));
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return fail(os_error("getsockopt", errno));
        if (err != 0) return fail(socket_error("connect", err));
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(os_error("fcntl", errno));
    return fd;
}

Result<void> set_timeout(int fd, int option, int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) return fail(os_error("setsockopt", errno));
    return ok();
}

Result<void> send_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(socket_error("send", errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return ok();
}

Result<std::string> read_answer(int fd) {
    std::string answer;
    char buf[8192];
    while (answer.size() < kMaxAnswerBytes) {
        const std::size_t want = std::min(sizeof buf, kMaxAnswerBytes - answer.size());
        const ssize_t n = ::recv(fd, buf, want, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(socket_error("recv", errno));
        }
        if (n == 0) break;
        answer.append(buf, static_cast<std::size_t>(n));
    }
    return answer;
}

}  // namespace

std::string validation_request_body(const Json& stored, const Json& incoming) {
    return "{\"before\":" + canonical_text(canonical_json(limit_subset(stored))) +
           ",\"next\":" + canonical_text(canonical_json(limit_subset(incoming))) + "}";
}

std::string validation_request(std::uint16_t port, std::string_view mode, std::string_view token,
                               std::string_view body) {
    std::string out;
    out += "POST /limits/validate-provider-state HTTP/1.1\r\n";
    out += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    out += "X-Vexa-Mode: ";
    out += mode;
    out += "\r\nX-Vexa-Local-Token: ";
    out += token;
    out += "\r\nContent-Type: application/json\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

bool is_accepted_answer(std::string_view answer) {
    return answer.size() >= 13 && (answer.starts_with("HTTP/1.1 200 ") || answer.starts_with("HTTP/1.0 200 "));
}

Result<void> validate_limits_with_backend(std::uint16_t port, std::string_view mode, std::string_view token,
                                          const Json& stored, const Json& incoming,
                                          const std::function<bool(std::uint16_t port)>& backend_still_running,
                                          const ValidationTimeouts& timeouts) {
    const Json before = limit_subset(stored);
    const Json next = limit_subset(incoming);
    if (canonical_text(before) == canonical_text(next)) return ok();
    if (!app_state::is_exact_mode_word(mode)) return fail(ErrorKind::InvalidInput, "Invalid settings mode");
    const std::string body = validation_request_body(stored, incoming);

    VEXA_ASSIGN_OR_RETURN(UniqueFd fd, connect_loopback(port, timeouts.connect_ms));
    VEXA_TRY(set_timeout(fd.get(), SO_RCVTIMEO, timeouts.read_ms));
    VEXA_TRY(set_timeout(fd.get(), SO_SNDTIMEO, timeouts.write_ms));
    if (!backend_still_running || !backend_still_running(port)) {
        return fail(ErrorKind::Other, std::string(kValidationRefused));
    }
    VEXA_TRY(send_all(fd.get(), validation_request(port, mode, token, body)));
    VEXA_ASSIGN_OR_RETURN(std::string answer, read_answer(fd.get()));
    fd.reset();
    if (!is_accepted_answer(answer)) return fail(ErrorKind::Other, std::string(kValidationRefused));
    return ok();
}

}  // namespace vexa::provider_limits
