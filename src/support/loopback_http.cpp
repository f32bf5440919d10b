#include "support/loopback_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <cerrno>

#include "support/unique_fd.hpp"

namespace vexa {

namespace {

using Clock = std::chrono::steady_clock;

Error timed_out(const char* call) {
    Error e = os_error(call, ETIMEDOUT);
    e.kind = ErrorKind::TimedOut;
    return e;
}

// Waits until the socket is ready for `events` or the deadline passes.
Result<void> wait_ready(int fd, short events, Clock::time_point until, const char* call) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error("poll", errno));
        if (n == 0) return fail(timed_out(call));
        return ok();
    }
}

Result<UniqueFd> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fail(os_error("socket", errno));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (errno != EINPROGRESS) return fail(os_error("connect", errno));
    VEXA_TRY(wait_ready(fd.get(), POLLOUT, Clock::now() + timeout, "connect"));
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return fail(os_error("getsockopt", errno));
    if (err != 0) return fail(os_error("connect", err));
    return fd;
}

Result<void> send_all(int fd, std::string_view bytes, Clock::time_point until) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        VEXA_TRY(wait_ready(fd, POLLOUT, until, "send"));
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) return fail(os_error("send", errno));
        sent += static_cast<std::size_t>(n);
    }
    return ok();
}

Result<std::string> read_until_closed(int fd, Clock::time_point until, std::size_t limit, LongAnswer long_answer) {
    std::string answer;
    char buf[8192];
    for (;;) {
        VEXA_TRY(wait_ready(fd, POLLIN, until, "recv"));
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) return fail(os_error("recv", errno));
        if (n == 0) return answer;
        answer.append(buf, static_cast<std::size_t>(n));
        if (answer.size() > limit) {
            if (long_answer == LongAnswer::Refuse) return fail(ErrorKind::InvalidInput, "answer is too long");
            answer.resize(limit);
            return answer;
        }
    }
}

}  // namespace

Result<std::string> loopback_http_exchange(const LoopbackRequest& request) {
    VEXA_ASSIGN_OR_RETURN(UniqueFd fd, connect_loopback(request.port, request.deadlines.connect));
    if (request.before_send) VEXA_TRY(request.before_send());
    VEXA_TRY(send_all(fd.get(), request.bytes, Clock::now() + request.deadlines.write));
    return read_until_closed(fd.get(), Clock::now() + request.deadlines.read, request.max_answer_bytes,
                             request.long_answer);
}

}  // namespace vexa
