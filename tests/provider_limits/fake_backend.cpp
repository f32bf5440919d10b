/*
 * Runs a one-thread TCP server on the loopback interface for tests. The constructor binds, listens
 * and starts serve, which accepts connections one at a time and gives each to handle; the
 * destructor wakes that thread through a pipe and joins it. The recorded requests are shared
 * between threads under mutex_.
 */
#include "provider_limits/fake_backend.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <stdexcept>

namespace vexa::provider_limits::testing {

namespace {

// The port is left at 0 for bind, so the kernel picks a free one and getsockname reads back which.
UniqueFd bound_loopback_socket(std::uint16_t& port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
    socklen_t len = sizeof addr;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) throw std::runtime_error("getsockname");
    port = ntohs(addr.sin_port);
    return fd;
}

// Waits for fd to become readable; false when the stop pipe fired first.
bool wait_readable(int fd, int stop_fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
        if (errno != EINTR) return false;
    }
    // Looks at the stop pipe alone, so stop wins when both are ready, and a hang-up on fd counts
    // as readable and shows up in the next call on it.
    return (fds[1].revents & POLLIN) == 0;
}

// The request head and as much body as Content-Length names.
bool request_complete(const std::string& bytes) {
    const auto head_end = bytes.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    const auto at = bytes.find("Content-Length: ");
    if (at == std::string::npos || at > head_end) return true;
    // 16 is the length of the search text, colon and space included; stoul stops at the line end.
    // With the head ending at 60 and a length of 10, the request is complete at 74 bytes.
    const std::size_t length = std::stoul(bytes.substr(at + 16));
    return bytes.size() >= head_end + 4 + length;
}

}  // namespace

FakeBackend::FakeBackend(std::optional<std::string> answer) : answer_(std::move(answer)) {
    listener_ = bound_loopback_socket(port_);
    if (::listen(listener_.get(), 16) != 0) throw std::runtime_error("listen");
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    stop_read_ = UniqueFd(pipe_fds[0]);
    stop_write_ = UniqueFd(pipe_fds[1]);
    // Started last, since serve uses the listener and the pipe at once.
    thread_ = std::thread([this] { serve(); });
}

// The byte is never read back, so the pipe stays readable and each later wait in the thread sees
// it too. The join has to finish before the members that serve uses are destroyed.
FakeBackend::~FakeBackend() {
    (void)!::write(stop_write_.get(), "x", 1);
    thread_.join();
}

std::vector<std::string> FakeBackend::requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

void FakeBackend::serve() {
    while (wait_readable(listener_.get(), stop_read_.get())) {
        UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection) handle(std::move(connection));
    }
}

void FakeBackend::handle(UniqueFd connection) {
    std::string request;
    char buf[4096];
    while (!request_complete(request) && wait_readable(connection.get(), stop_read_.get())) {
        const ssize_t n = ::recv(connection.get(), buf, sizeof buf, 0);
        // A closed or failed connection ends the loop, and what arrived so far is still recorded.
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
    }
    {
        // Recorded before the answer goes out, so a client that has its answer will find its
        // request in requests().
        std::lock_guard guard(mutex_);
        requests_.push_back(request);
    }
    if (!answer_) {
        // Hold the connection until the test ends.
        pollfd stop{stop_read_.get(), POLLIN, 0};
        while (::poll(&stop, 1, -1) < 0 && errno == EINTR) {}
        return;
    }
    (void)!::send(connection.get(), answer_->data(), answer_->size(), MSG_NOSIGNAL);
}

std::uint16_t unused_loopback_port() {
    std::uint16_t port = 0;
    UniqueFd fd = bound_loopback_socket(port);  // bound, never listening, then closed
    return port;
}

}  // namespace vexa::provider_limits::testing
