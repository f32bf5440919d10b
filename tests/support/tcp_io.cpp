/*
 * Opens loopback TCP sockets and moves bytes over them under deadlines. Sending and receiving try
 * the system call first, without blocking, and turn to poll() only when it would block. Deadlines
 * are points in time, not spans, so retries after a signal or a partial send do not extend them. A
 * missed deadline becomes a TimedOut failure, except in wait_readable(), which folds it into
 * false.
 */
#include "support/tcp_io.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "support/http_wire.hpp"

namespace vexa::test::tcp {

namespace {

// A deadline already past gives 0, so poll() looks once and returns; a negative number would make
// it wait forever. The cap of 24 hours, 86,400,000 ms, fits an int.
int millis_left(Deadline deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 24LL * 3600 * 1000));
}

// Waits for the events on fd; false at the deadline.
Result<bool> wait_for(int fd, short events, Deadline deadline) {
    while (true) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, millis_left(deadline));
        // Errors and hang-ups count as ready too; the caller's next call on the socket finds out
        // which it was.
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return fail(os_error("poll", errno));
    }
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

}  // namespace

Result<UniqueFd> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fail(os_error("socket", errno));
    sockaddr_in addr = loopback(port);
    // On a non-blocking socket connect() usually returns EINPROGRESS, and the socket turns
    // writable once the attempt has ended either way. SO_ERROR then holds the outcome, so a
    // refusal can show up only there.
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) return fail(os_error("connect", errno));
        VEXA_ASSIGN_OR_RETURN(bool ready, wait_for(fd.get(), POLLOUT, std::chrono::steady_clock::now() + timeout));
        if (!ready) return fail(ErrorKind::TimedOut, kTimedOut);
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) return fail(os_error("connect", err));
    }
    // Sends small writes at once instead of holding them back until earlier data is acknowledged.
    int one = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

Result<UniqueFd> listen_loopback(std::uint16_t& port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fail(os_error("socket", errno));
    // Port 0 asks the kernel for a free one, which getsockname() reads back below. The caller's
    // port is written only on success.
    sockaddr_in addr = loopback(0);
    socklen_t len = sizeof addr;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail(os_error("bind", errno));
    if (::listen(fd.get(), SOMAXCONN) != 0) return fail(os_error("listen", errno));
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return fail(os_error("getsockname", errno));
    port = ntohs(addr.sin_port);
    return fd;
}

Result<void> send_all(int fd, std::string_view bytes, Deadline deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_DONTWAIT keeps a blocking socket from outlasting the deadline, and MSG_NOSIGNAL
        // turns a closed peer into an error instead of SIGPIPE. On failure part of the bytes may
        // already be out.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            VEXA_ASSIGN_OR_RETURN(bool ready, wait_for(fd, POLLOUT, deadline));
            if (!ready) return fail(ErrorKind::TimedOut, kTimedOut);
            continue;
        }
        return fail(os_error("send", errno));
    }
    return ok();
}

Result<std::size_t> receive_some(int fd, char* buf, std::size_t size, Deadline deadline) {
    while (true) {
        // Receiving comes before any look at the clock, so bytes already waiting are returned even
        // after the deadline.
        ssize_t n = ::recv(fd, buf, size, MSG_DONTWAIT);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(os_error("recv", errno));
        VEXA_ASSIGN_OR_RETURN(bool ready, wait_for(fd, POLLIN, deadline));
        if (!ready) return fail(ErrorKind::TimedOut, kTimedOut);
    }
}

bool wait_readable(int fd, int wake, Deadline deadline) {
    while (true) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        int n = ::poll(p, wake >= 0 ? 2 : 1, millis_left(deadline));
        if (n < 0 && errno == EINTR) continue;
        // The wake descriptor wins when both are ready. A negative wake is left out of the poll,
        // and its slot is not consulted.
        if (n <= 0 || (wake >= 0 && p[1].revents != 0)) return false;
        return true;
    }
}

// Peeks, so a byte that is there stays for the next read. Zero means the peer closed and one that
// it sent something; only "would block" gives false, an open and quiet connection.
bool gone_or_talking(int fd) {
    char c;
    ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK);
    return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace vexa::test::tcp
