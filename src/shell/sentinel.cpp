/*
 * Uses a loopback TCP port as the single-instance lock and as the channel for focus requests. The
 * first process binds the port and runs the listener loop; a later one, finding it held, connects
 * and sends the focus line. The listener reads once from each connection and calls back if the
 * text asks for focus. Time-outs on both sides keep a silent peer from holding either process
 * indefinitely.
 */
#include "shell/sentinel.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <cerrno>
#include <thread>

namespace vexa::shell {

namespace {

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

timeval to_timeval(std::chrono::milliseconds ms) {
    // The remainder becomes microseconds: 1500 ms gives 1 s and 500000 µs. Zero would mean no
    // time-out at all to the socket options.
    return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

void set_timeout(int fd, int option, std::chrono::milliseconds ms) {
    const timeval tv = to_timeval(ms);
    (void)::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);  // a failure only loses the time-out
}

// The socket must be non-blocking; on a blocking one, connect itself would wait and the time-out
// would not apply.
Result<void> connect_with_timeout(int fd, const sockaddr_in& addr, std::chrono::milliseconds timeout) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return ok();
    if (errno != EINPROGRESS) return fail(os_error("connect", errno));
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return fail(os_error("poll", errno));
    if (ready == 0) return fail(ErrorKind::TimedOut, "connect timed out");
    int err = 0;
    socklen_t len = sizeof err;
    // Writability only says that the attempt has ended; the socket's pending error tells whether
    // it succeeded.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return fail(os_error("getsockopt", errno));
    if (err != 0) return fail(os_error("connect", err));
    return ok();
}

}  // namespace

// The returned descriptor is the lock: the port stays claimed while it is open. It is
// close-on-exec, so programs the shell starts cannot keep the port held after the shell has gone.
Result<UniqueFd> bind_sentinel(std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fail(os_error("socket", errno));
    const int one = 1;
    // Lets a new run bind while connections of the previous one are still in TIME_WAIT. On Linux
    // it does not let two listening sockets share the port.
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return fail(os_error("setsockopt", errno));
    const sockaddr_in addr = loopback_address(port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return fail(os_error("bind", errno));
    if (::listen(fd.get(), SOMAXCONN) != 0) return fail(os_error("listen", errno));
    return fd;
}

// The full line may appear anywhere in the data, but the prefix counts only at the start.
bool message_requests_focus(std::string_view first_read) {
    if (first_read.find(kFocusLine) != std::string_view::npos) return true;
    return first_read.starts_with(kFocusPrefix);
}

Result<void> hand_off_focus(std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fail(os_error("socket", errno));
    VEXA_TRY(connect_with_timeout(fd.get(), loopback_address(port), kSentinelConnectTimeout));
    // Back to blocking, so the write time-out below is what bounds the send.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    set_timeout(fd.get(), SO_SNDTIMEO, kSentinelWriteTimeout);
    std::size_t sent = 0;
    while (sent < kFocusLine.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // process. A short send resumes at the unsent part.
        const ssize_t n = ::send(fd.get(), kFocusLine.data() + sent, kFocusLine.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // On a blocking socket, this error means the send time-out ran out.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return fail(ErrorKind::TimedOut, "write timed out");
            return fail(os_error("send", errno));
        }
        sent += static_cast<std::size_t>(n);
    }
    return ok();
}

std::string hand_off_report(std::uint16_t port, const Result<void>& outcome) {
    if (outcome) return "[vexa-desktop] Vexa is already running; the focus was handed to the running instance.\n";
    return "[vexa-desktop] the single-instance port 127.0.0.1:" + std::to_string(port) +
           " is held, but the focus hand-off failed: " + outcome.error().message + "\n";
}

bool read_focus_request(int connection) {
    set_timeout(connection, SO_RCVTIMEO, kSentinelReadTimeout);
    char buf[kSentinelReadLimit];
    ssize_t n;
    do {
        // Only this one read is examined; text arriving later, or beyond the buffer, is ignored.
        n = ::recv(connection, buf, sizeof buf, 0);
    } while (n < 0 && errno == EINTR);
    // Covers a peer that closed without sending, a time-out and a read error, none of which is a
    // focus request.
    if (n <= 0) return false;
    return message_requests_focus(std::string_view(buf, static_cast<std::size_t>(n)));
}

// Never returns, so it needs a thread of its own. Connections are served one at a time and the
// callback runs here, so a slow callback leaves later launches waiting in the listen queue.
void instance_listener_loop(UniqueFd listener, const std::function<void()>& on_focus) {
    for (;;) {
        UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection) {
            // A lasting error (no descriptors left) would otherwise spin this thread.
            if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (read_focus_request(connection.get())) on_focus();
    }
}

}  // namespace vexa::shell
