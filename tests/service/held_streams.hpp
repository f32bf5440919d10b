// A provider stand-in that opens an event stream for every request and then
// holds it: the head and one event go out, and nothing more until the
// stand-in is destroyed, which closes every stream. It serves thousands of
// such streams from one thread (poll), so a test can keep more streamed
// calls open than any thread-per-call fake could, and counts how many it
// holds.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service/raw_socket.hpp"
#include "support/http_wire.hpp"

namespace vexa::test {

class HeldStreams {
public:
    HeldStreams() {
        listener_ = listen_loopback(port_, SOMAXCONN);
        ::fcntl(listener_.get(), F_SETFL, O_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }
    ~HeldStreams() {
        stop_ = true;
        thread_.join();
    }
    HeldStreams(const HeldStreams&) = delete;
    HeldStreams& operator=(const HeldStreams&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Requests that arrived whole and whose stream is now held open.
    std::size_t holding() const { return holding_.load(); }

private:
    struct Peer {
        UniqueFd fd;
        std::string in;
        bool answered = false;
        bool closed = false;
    };

    // The head read by the framing every test peer shares; its body is as
    // long as its Content-Length says (none: no body).
    static bool request_is_whole(const std::string& in) {
        auto head_end = in.find("\r\n\r\n");
        if (head_end == std::string::npos) return false;
        auto head = parse_head(std::string_view(in).substr(0, head_end + 4));
        if (!head) return false;
        std::size_t length = std::strtoul(header_value(head->headers, "Content-Length").c_str(), nullptr, 10);
        return in.size() >= head_end + 4 + length;
    }

    void answer(Peer& p) {
        static const std::string kEvent =
            R"(data: {"id":"c1","object":"chat.completion.chunk","model":"gpt-4o","choices":[{"index":0,"delta":{"content":"tok"}}]})"
            "\n\n";
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", kEvent.size());
        std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n" +
                          std::string(size) + kEvent + "\r\n";
        send_all(p.fd.get(), out);
        p.answered = true;
        ++holding_;
    }

    void run() {
        std::vector<Peer> peers;
        std::vector<pollfd> polls;
        while (!stop_) {
            polls.assign(1, pollfd{listener_.get(), POLLIN, 0});
            // poll() passes over a negative descriptor: a closed peer stays
            // listed (its stream counted) but is no longer watched.
            for (const Peer& p : peers) polls.push_back(pollfd{p.closed ? -1 : p.fd.get(), POLLIN, 0});
            if (::poll(polls.data(), polls.size(), 50) <= 0) continue;
            if (polls[0].revents) {
                while (true) {
                    int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
                    if (fd < 0) break;
                    peers.push_back(Peer{UniqueFd(fd), {}, false, false});
                }
            }
            for (std::size_t i = 1; i < polls.size(); ++i) {
                if (!polls[i].revents) continue;
                Peer& p = peers[i - 1];
                char buf[4096];
                ssize_t n = ::recv(p.fd.get(), buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) {
                    p.closed = n == 0 || (errno != EAGAIN && errno != EINTR);
                    continue;
                }
                if (p.answered) continue;
                p.in.append(buf, static_cast<std::size_t>(n));
                if (request_is_whole(p.in)) answer(p);
            }
        }
    }

    std::uint16_t port_ = 0;
    UniqueFd listener_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> holding_{0};
    std::thread thread_;
};

}  // namespace vexa::test
